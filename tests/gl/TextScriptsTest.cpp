// Text in any script on screen: lines outside ASCII are laid out by the host's shaper and drawn
// from the glyph atlas; what the engine measures must be what Qt measures and what is drawn.
#include "Rendering/CCOpenGL.h"

#include "EngineWindow.h"
#include "Rendering/CCDeviceTextShaper.h"
#include "Rendering/CCGlyphAtlas.h"
#include "Rendering/CCModelText.h"
#include "Rendering/CCTextureManager.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCCameraAppUI.h"

#include <QFontMetricsF>
#include <QImage>

#include <cmath>

namespace
{
// Text models drawn in the transparent pass of a full-screen camera 100 units wide.
struct TextScene : CCSceneBase
{
    void setup() override
    {
        camera = new CCCameraAppUI();
        gEngine->cameras.add(camera);
        camera->setViewport(0, 0, 1, 1, -1);
        camera->setCameraWidth(100, false);
    }
    void destruct() override
    {
        CCDestructList(texts);
        gEngine->cameras.remove(camera);
        delete camera;
        CCSceneBase::destruct();
    }
    bool render(CCCameraBase *drawing, int pass, bool alpha) override
    {
        if (drawing == camera && pass == 1 && alpha)
        {
            for (CCModelText *text : texts)
            {
                text->render(true);
            }
        }
        return drawing == camera;
    }
    // A white line centred on y.
    CCModelText *add(const char *words, float y, float height)
    {
        CCModelText *model = new CCModelText();
        model->setText(words, height, "HelveticaNeueLight");
        model->setColour(CCColour(1, 1, 1, 1), false);
        model->setPosition(0.0f, y, 0.01f);
        texts.add(model);
        return model;
    }
    CCCameraAppUI *camera = nullptr;
    CCList<CCModelText *> texts;
};

class TextScriptsTest : public EngineWindow
{
protected:
    void SetUp() override
    {
        EngineWindow::SetUp();
        gView->makeCurrent();
        scene = new TextScene();
        engine->addScene(scene);
        gView->doneCurrent();
    }
    double perUnit() const { return frame.width() / 100.0; }
    QPoint toPixel(float x, float y) const
    {
        return QPoint(static_cast<int>(std::lround((x + 50.0) * perUnit())),
                      static_cast<int>(std::lround(frame.height() / 2.0 - y * perUnit())));
    }
    // Share of pixels in a world rectangle brighter than a quarter grey.
    double coverage(float left, float bottom, float right, float top) const
    {
        const QPoint a = toPixel(left, top), b = toPixel(right, bottom);
        int lit = 0, all = 0;
        for (int y = std::max(0, a.y()); y < std::min(frame.height(), b.y()); ++y)
        {
            for (int x = std::max(0, a.x()); x < std::min(frame.width(), b.x()); ++x)
            {
                all++;
                lit += qGray(frame.pixel(x, y)) > 64 ? 1 : 0;
            }
        }
        return all > 0 ? double(lit) / all : 0.0;
    }
    void grab()
    {
        frame = gView->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(frame.isNull());
    }

    TextScene *scene = nullptr;
    QImage frame;
};

struct Sample
{
    const char *script;
    const char *text;
    // The light face lacks the script: its lines use the family's regular face instead.
    bool regularFace;
};

const Sample samples[] = {
    {"Latin with diacritics", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m \xC3\x98" "berg \xC5\x81ukasz", false},
    {"Greek", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF\x82", false},
    {"Cyrillic", "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2", false},
    {"Arabic", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xA7\xD9\x84\xD8\xB9\xD9\x84\xD9\x8A", true},
    {"Hebrew", "\xD7\xA0\xD7\x95\xD7\xA2\xD7\x94 \xD7\x9C\xD7\x95\xD7\x99", true},
    {"Devanagari", "\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE \xE0\xA4\xB6\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA4\xBE", false},
    {"CJK", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \xE5\xB1\xB1\xE7\x94\xB0 \xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80", false},
};
} // namespace

TEST_F(TextScriptsTest, NamesInEveryScriptCoverTheBoxTheEngineMeasuresAsQtMeasuresThem)
{
    const float height = 9.0f;
    std::vector<CCModelText *> lines;
    gView->makeCurrent();
    for (size_t i = 0; i < std::size(samples); ++i)
    {
        lines.push_back(scene->add(samples[i].text, 60.0f - 16.0f * static_cast<float>(i), height));
    }
    gView->doneCurrent();
    grab();
    frame.save(QString(GLIMMERBOX_BUILD_DIR) + "/text-scripts-test.png");

    for (size_t i = 0; i < std::size(samples); ++i)
    {
        const Sample &sample = samples[i];
        SCOPED_TRACE(sample.script);
        const CCModelText *line = lines[i];
        const float half = line->getWidth() / 2;
        const float y = line->getPosition().y;
        EXPECT_FLOAT_EQ(height, line->getHeight());

        // Qt's own measurement of the same text in the font its glyphs come from, in pixels on
        // this screen.
        const QFont font = sample.regularFace ? CCDeviceTextShaper::FallbackFont("HelveticaNeueLight")
                                              : CCDeviceTextShaper::PageFont("HelveticaNeueLight");
        const double qtWidth = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(sample.text)) /
                               CCTextShaper::PixelsPerUnit * height;
        EXPECT_NEAR(qtWidth * perUnit(), line->getWidth() * perUnit(), 1.5);
        EXPECT_GT(half, 10.0f);

        // Ink over the whole measured box, none beside it.
        const float top = y + height / 2, bottom = y - height / 2;
        EXPECT_GT(coverage(-half, bottom, -half / 2, top), 0.02) << "its left quarter";
        EXPECT_GT(coverage(half / 2, bottom, half, top), 0.02) << "its right quarter";
        EXPECT_EQ(0.0, coverage(half + 1, bottom, 50, top)) << "right of the line";
        EXPECT_EQ(0.0, coverage(-50, bottom, -half - 1, top)) << "left of the line";
    }
}

TEST_F(TextScriptsTest, ShapingJoinsArabicOrdersRightToLeftAndFormsConjuncts)
{
    CCDeviceTextShaper shaper;
    const auto shape = [&](const char *text)
    {
        CCShapedLine line;
        EXPECT_TRUE(shaper.shapeLine("HelveticaNeueLight", text, static_cast<int>(strlen(text)), line)) << text;
        return line;
    };
    const auto glyphIDs = [](const CCShapedLine &line)
    {
        std::vector<unsigned> ids;
        for (const CCShapedGlyph &glyph : line.glyphs)
        {
            ids.push_back(glyph.glyph);
        }
        return ids;
    };

    // "محمد": inside a word the letters take their joined forms, which differ from the forms
    // they have alone.
    const std::vector<unsigned> joined = glyphIDs(shape("\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"));
    std::vector<unsigned> alone;
    for (const char *letter : {"\xD8\xAF", "\xD9\x85", "\xD8\xAD", "\xD9\x85"})
    {
        alone.push_back(glyphIDs(shape(letter)).at(0));
    }
    ASSERT_EQ(4u, joined.size());
    EXPECT_NE(alone, joined) << "left to right on screen, the letters of the word in their joined forms";

    // "אב": alef is read first, so it stands right of bet.
    const unsigned alef = glyphIDs(shape("\xD7\x90")).at(0);
    const CCShapedLine hebrew = shape("\xD7\x90\xD7\x91");
    ASSERT_EQ(2u, hebrew.glyphs.size());
    EXPECT_EQ(alef, hebrew.glyphs[1].glyph);
    EXPECT_GT(hebrew.glyphs[1].x, hebrew.glyphs[0].x);

    // "क्ष": three characters, one conjunct.
    EXPECT_LT(shape("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7").glyphs.size(), 3u);

    // A character no font has is a glyph the shaper draws as a replacement.
    const CCShapedLine unknown = shape("\xEE\x80\x80");
    ASSERT_EQ(1u, unknown.glyphs.size());
    CCGlyphImage image;
    ASSERT_TRUE(shaper.drawGlyph(unknown.glyphs[0].face, unknown.glyphs[0].glyph, CCTextShaper::FontPixelSize, image));
    EXPECT_GT(image.width, 10);
    EXPECT_GT(image.height, 20);
    EXPECT_GT(unknown.width, 0.2f);
}

TEST_F(TextScriptsTest, AnUnknownCharacterAndAnEmojiShowSomething)
{
    gView->makeCurrent();
    const CCModelText *unknown = scene->add("\xEE\x80\x80", 20, 12);
    const CCModelText *emoji = scene->add("\xF0\x9F\x98\x80", -20, 12);
    gView->doneCurrent();
    grab();
    for (const CCModelText *line : {unknown, emoji})
    {
        const float half = line->getWidth() / 2;
        const float y = line->getPosition().y;
        EXPECT_GT(half, 1.0f) << line->getText();
        EXPECT_GT(coverage(-half, y - 6, half, y + 6), 0.03) << line->getText();
    }
}

TEST_F(TextScriptsTest, AnAtlasOfFewerCellsThanGlyphsStillDrawsEveryGlyph)
{
    gView->makeCurrent();
    // Two cells for five glyphs: each glyph drawn evicts the one drawn longest ago.
    delete engine->textureManager->glyphAtlas;
    CCGlyphAtlas *atlas = engine->textureManager->glyphAtlas = new CCGlyphAtlas(128, 64, 64);
    const CCModelText *line = scene->add("\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C", 0, 20);
    gView->doneCurrent();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        grab();
        const float width = line->getWidth();
        ASSERT_GT(width, 40.0f);
        for (int glyph = 0; glyph < 5; ++glyph)
        {
            const float left = -width / 2 + width * static_cast<float>(glyph) / 5;
            EXPECT_GT(coverage(left, -10, left + width / 5, 10), 0.03) << glyph;
        }
        EXPECT_EQ(2, atlas->cache.used());
        EXPECT_GE(atlas->glyphsDrawn, 5 * (round + 1));
    }
}
