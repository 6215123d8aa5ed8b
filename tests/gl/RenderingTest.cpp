// Drawing through the renderer with real GL: squares and text where the camera puts them, cached state, colours.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "EngineWindow.h"
#include "Rendering/CCModelBase.h"
#include "Rendering/CCModelText.h"
#include "Rendering/CCTextureFontPage.h"
#include "Rendering/CCTextureManager.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCCameraAppUI.h"

#include <QImage>

#include <cmath>
#include <string>

namespace
{
// A scene drawing a few models with its own full-screen camera, and optionally a second
// camera rendering into a frame buffer whose texture a square on screen shows.
struct ModelScene : CCSceneBase
{
    void setup() override
    {
        camera = new CCCameraAppUI();
        gEngine->cameras.add(camera);
        camera->setViewport(0, 0, 1, 1, -1);
        camera->setCameraWidth(100, false);
    }

    void addFrameBufferCamera(int frameBuffer)
    {
        frameBufferCamera = new CCCameraAppUI();
        gEngine->cameras.add(frameBufferCamera);
        frameBufferCamera->setViewport(0, 0, 1, 1, frameBuffer);
        frameBufferCamera->setCameraWidth(100, false);
        frameBufferIndex = frameBuffer;
    }

    void destruct() override
    {
        CCDestructList(opaque);
        CCDestructList(transparent);
        CCDestructList(offscreen);
        gEngine->cameras.remove(camera);
        delete camera;
        if (frameBufferCamera != nullptr)
        {
            gEngine->cameras.remove(frameBufferCamera);
            delete frameBufferCamera;
        }
        CCSceneBase::destruct();
    }

    bool render(CCCameraBase *drawing, int pass, bool alpha) override
    {
        if (drawing == frameBufferCamera)
        {
            if (pass == 0 && !alpha)
            {
                for (CCModelBase *model : offscreen)
                {
                    model->render(false);
                }
            }
            return true;
        }
        if (drawing != camera)
        {
            return false;
        }
        if (pass == 0 && !alpha)
        {
            // Off-screen first, as a frame-buffer tile does while it is drawn.
            if (frameBufferCamera != nullptr)
            {
                gEngine->renderFrameBuffer(frameBufferIndex);
                offscreenRenders++;
            }
            for (CCModelBase *model : opaque)
            {
                model->render(false);
            }
        }
        if (pass == 1 && alpha)
        {
            for (CCModelBase *model : transparent)
            {
                model->render(true);
            }
        }
        return true;
    }

    CCCameraAppUI *camera = nullptr;
    CCCameraAppUI *frameBufferCamera = nullptr;
    int frameBufferIndex = -1;
    int offscreenRenders = 0;
    CCList<CCModelBase *> opaque, transparent, offscreen;
};

CCModelBase *square(float x, float y, float size, const CCColour &colour)
{
    CCModelBase *model = new CCModelBase();
    CCPrimitiveSquare *primitive = new CCPrimitiveSquare();
    primitive->setup(size, size);
    model->addPrimitive(primitive);
    model->setColour(colour);
    model->setPosition(x, y, 0);
    return model;
}

CCModelText *text(const char *words, const char *font, float y, float height)
{
    CCModelText *model = new CCModelText();
    model->setText(words, height, font);
    model->setColour(CCColour(1, 1, 1, 1), false);
    model->setPosition(0, y, 0.01f);
    return model;
}

class RenderingTest : public EngineWindow
{
protected:
    // The world is 100 units wide at z = 0, centred on the origin, y up.
    QPoint toPixel(float x, float y) const
    {
        const double perUnit = frame.width() / 100.0;
        return QPoint(static_cast<int>(std::lround((x + 50.0) * perUnit)),
                      static_cast<int>(std::lround(frame.height() / 2.0 - y * perUnit)));
    }
    QRgb at(float x, float y) const { return frame.pixel(toPixel(x, y)); }

    // Share of pixels in a world rectangle brighter than mid grey (or another grey level).
    double coverage(float left, float bottom, float right, float top, int grey = 128) const
    {
        const QPoint a = toPixel(left, top), b = toPixel(right, bottom);
        int lit = 0, all = 0;
        for (int y = a.y(); y < b.y(); ++y)
        {
            for (int x = a.x(); x < b.x(); ++x)
            {
                all++;
                lit += qGray(frame.pixel(x, y)) > grey ? 1 : 0;
            }
        }
        return all > 0 ? double(lit) / all : 0.0;
    }

    void grab()
    {
        frame = gView->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(frame.isNull());
    }

    QImage frame;
};

void expectColour(QRgb expected, QRgb actual, int tolerance, const char *what)
{
    EXPECT_NEAR(qRed(expected), qRed(actual), tolerance) << what;
    EXPECT_NEAR(qGreen(expected), qGreen(actual), tolerance) << what;
    EXPECT_NEAR(qBlue(expected), qBlue(actual), tolerance) << what;
}
} // namespace

TEST_F(RenderingTest, SquaresAndTextInBothFontsLandWhereTheCameraPutsThem)
{
    // Red, green / blue, yellow quadrants: the first picture row must come out on top.
    QImage quadrants(64, 64, QImage::Format_RGB32);
    quadrants.fill(Qt::red);
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            const bool right = x >= 32, lower = y >= 32;
            quadrants.setPixel(x, y, !lower ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) : (right ? qRgb(255, 255, 0) : qRgb(0, 0, 255)));
        }
    }
    const QString picture = writePicture("quadrants.png", quadrants);

    gView->makeCurrent();
    const int frameBuffer = engine->renderer->frameBufferManager.newFrameBuffer("offscreen", 128, true, false);
    EXPECT_EQ(frameBuffer, engine->renderer->frameBufferManager.findFrameBuffer("offscreen"));
    EXPECT_EQ(-1, engine->renderer->frameBufferManager.findFrameBuffer("nothing"));

    ModelScene *scene = new ModelScene();
    engine->addScene(scene);
    scene->addFrameBufferCamera(frameBuffer);

    CCModelBase *textured = square(-25, 40, 30, CCColour(1, 1, 1, 1));
    static_cast<CCPrimitiveBase *>(textured->primitives.items[0])
        ->setTexture(qPrintable(picture), Resource_Cached, false, true, false);
    scene->opaque.add(textured);
    scene->opaque.add(square(25, 40, 30, CCColour(0.2f, 0.6f, 1.0f, 1.0f)));
    // The frame buffer's picture: an orange square filling its camera's view.
    scene->offscreen.add(square(0, 0, 200, CCColour(1.0f, 0.5f, 0.0f, 1.0f)));
    CCModelBase *showsBuffer = square(0, -55, 16, CCColour(1, 1, 1, 1));
    static_cast<CCPrimitiveBase *>(showsBuffer->primitives.items[0])->frameBufferId = frameBuffer;
    scene->opaque.add(showsBuffer);

    CCModelText *light = text("Glimmer Box", "HelveticaNeueLight", 2, 14);
    CCModelText *bold = text("Glimmer Box", "HelveticaNeueBold", -22, 14);
    scene->transparent.add(light);
    scene->transparent.add(bold);
    gView->doneCurrent();

    grab();
    EXPECT_GT(scene->offscreenRenders, 0);
    // Kept for a person to look at; the scaled run names its own.
    const QByteArray frameName = qgetenv("GLIMMERBOX_TEST_FRAME_NAME");
    frame.save(QString(GLIMMERBOX_BUILD_DIR) + "/" + (frameName.isEmpty() ? "rendering-test" : QString(frameName)) + ".png");

    // Drawn in device pixels: the frame fills the whole view whatever the display scale.
    EXPECT_EQ(frame.width(), static_cast<int>(engine->renderer->screenWidth));
    EXPECT_EQ(frame.height(), static_cast<int>(engine->renderer->screenHeight));
    EXPECT_EQ(frame.width(), scene->camera->viewportWidth);
    EXPECT_EQ(frame.height(), scene->camera->viewportHeight);

    expectColour(qRgb(255, 0, 0), at(-32, 47), 8, "top left of the picture");
    expectColour(qRgb(0, 255, 0), at(-18, 47), 8, "top right");
    expectColour(qRgb(0, 0, 255), at(-32, 33), 8, "bottom left");
    expectColour(qRgb(255, 255, 0), at(-18, 33), 8, "bottom right");
    expectColour(qRgb(51, 153, 255), at(25, 40), 3, "the coloured square");
    expectColour(qRgb(255, 128, 0), at(0, -55), 8, "the frame buffer's picture on screen");
    expectColour(qRgb(0, 0, 0), at(0, 40), 0, "between the squares");
    expectColour(qRgb(0, 0, 0), at(0, -40), 0, "below the text");

    // Text: glyph coverage inside each line's box, nothing around it.
    for (CCModelText *line : {light, bold})
    {
        const float halfWidth = line->getWidth() / 2;
        const float halfHeight = line->getHeight() / 2;
        const float y = line->getPosition().y;
        EXPECT_GT(halfWidth, 20.0f);
        EXPECT_FLOAT_EQ(7.0f, halfHeight);
        EXPECT_GT(coverage(-halfWidth, y - halfHeight, halfWidth, y + halfHeight), line == bold ? 0.12 : 0.02)
            << line->getText();
        EXPECT_EQ(0.0, coverage(-50, y + halfHeight + 1, 50, y + halfHeight + 3)) << "above the line";
        EXPECT_EQ(0.0, coverage(halfWidth + 1, y - halfHeight, 50, y + halfHeight)) << "right of the line";
    }
    EXPECT_GT(coverage(-20, -29, 20, -15), coverage(-20, -5, 20, 9) * 2) << "bold covers more than light";
}

TEST_F(RenderingTest, OverLongTextIsDrawnCutInsteadOfStoppingTheProgram)
{
    gView->makeCurrent();
    ModelScene *scene = new ModelScene();
    engine->addScene(scene);
    std::string longName;
    while (longName.size() < 5000)
    {
        longName += "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1" "ez ";
    }
    std::string manyLines;
    for (int i = 0; i < 100; ++i)
    {
        manyLines += "line\n";
    }
    scene->transparent.add(text(longName.c_str(), "HelveticaNeueLight", 30, 4));
    scene->transparent.add(text(manyLines.c_str(), "HelveticaNeueBold", -30, 1));
    gView->doneCurrent();

    grab();
    // The name has accents, so the shaper lays it out and its glyphs come from the atlas, whose
    // smaller levels draw the light strokes at this small size fainter than the page does.
    EXPECT_GT(coverage(-50, 28, 50, 32, 48), 0.05) << "the long name is drawn";
    EXPECT_GT(coverage(-5, -60, 5, 0), 0.01) << "the many lines are drawn";
}

TEST_F(RenderingTest, ShaderSwitchesCarryTheCachedStateAndSkipWhatIsUnchanged)
{
    gView->makeCurrent();
    CCRenderer *renderer = engine->renderer;
    ASSERT_TRUE(renderer->currentShader != nullptr);
    ASSERT_EQ(5, renderer->shaders.length);
    EXPECT_STREQ("basic", renderer->shaders.items[0]->name);

    renderer->setShader("basic");
    EXPECT_FALSE(renderer->setShader("basic")) << "already bound: nothing is re-uploaded";

    const auto uniform = [&](const CCShader *shader, int slot, int count) {
        std::vector<float> values(16, 0.0f);
        glGetUniformfv(shader->programId, shader->uniforms[slot], values.data());
        values.resize(static_cast<size_t>(count));
        return values;
    };

    GLColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    ASSERT_TRUE(renderer->setShader("phong"));
    const CCShader *phong = renderer->currentShader;
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}), uniform(phong, UNIFORM_MODELCOLOUR, 4));
    EXPECT_EQ((std::vector<float>{0, 0, 1}), uniform(phong, UNIFORM_LIGHTPOSITION, 3));
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), uniform(phong, UNIFORM_LIGHTDIFFUSE, 4));

    // The same colour again sends nothing: a value put behind the cache's back survives.
    glUniform4f(phong->uniforms[UNIFORM_MODELCOLOUR], 0, 0, 0, 0);
    GLColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), uniform(phong, UNIFORM_MODELCOLOUR, 4));
    GLColor4f(1, 1, 1, 1);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), uniform(phong, UNIFORM_MODELCOLOUR, 4));

    // Matrices: model-view alone without the projection, times it with.
    CCCameraAppUI camera;
    camera.setViewport(0, 0, 1, 1, -1);
    camera.setCameraWidth(100, false);
    CCCameraBase::SetCurrentCamera(&camera);
    camera.update();
    GLPushMatrix();
    GLTranslatef(3, 4, 5);
    GLRotatef(30, 0, 1, 0);
    const CCMatrix &modelView = camera.pushedMatrix[camera.currentPush];
    GLSetProjectionEnabled(false);
    GLUpdateMatrices();
    const std::vector<float> mv(modelView.data(), modelView.data() + 16);
    EXPECT_EQ(mv, uniform(phong, UNIFORM_MODELVIEWPROJECTIONMATRIX, 16));
    EXPECT_EQ(mv, uniform(phong, UNIFORM_MODELVIEWMATRIX, 16));

    GLSetProjectionEnabled(true);
    GLUpdateMatrices();
    CCMatrix mvp, inverse, normal;
    CCMatrixMultiply(mvp, modelView, camera.getProjectionMatrix());
    EXPECT_EQ(std::vector<float>(mvp.data(), mvp.data() + 16), uniform(phong, UNIFORM_MODELVIEWPROJECTIONMATRIX, 16));
    CCMatrixInverse(inverse, modelView);
    CCMatrixTranspose(normal, inverse);
    EXPECT_EQ(std::vector<float>(normal.data(), normal.data() + 16), uniform(phong, UNIFORM_MODELNORMALMATRIX, 16));
    GLPopMatrix();
    GLSetProjectionEnabled(false);
    CCCameraBase::SetCurrentCamera(nullptr);

    ASSERT_TRUE(renderer->setShader("alphacolour"));
    EXPECT_EQ(-1, renderer->currentShader->uniforms[UNIFORM_MODELNORMALMATRIX]) << "text needs no normals";
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), uniform(renderer->currentShader, UNIFORM_MODELCOLOUR, 4));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

namespace
{
// A square that notes the colour and blending in force each time it draws its face or outline.
struct NotingSquare : CCPrimitiveSquare
{
    struct Drawn
    {
        std::string what;
        CCColour colour;
        bool blended;
    };
    NotingSquare(std::vector<Drawn> &drawn, std::string name) : drawn(drawn), name(std::move(name)) { setup(10, 10); }
    void renderVertices(bool textured) override
    {
        drawn.push_back({name, GLCurrentColour(), GLIsBlendEnabled()});
        CCPrimitiveSquare::renderVertices(textured);
    }
    void renderOutline() override
    {
        drawn.push_back({name + " outline", GLCurrentColour(), GLIsBlendEnabled()});
        CCPrimitiveSquare::renderOutline();
    }
    std::vector<Drawn> &drawn;
    std::string name;
};

// A model with one noting square, and its colour when given.
CCModelBase *notedModel(std::vector<NotingSquare::Drawn> &drawn, const char *name, const CCColour *colour)
{
    CCModelBase *model = new CCModelBase();
    model->addPrimitive(new NotingSquare(drawn, name));
    if (colour != nullptr)
    {
        model->setColour(*colour);
    }
    return model;
}
} // namespace

TEST_F(RenderingTest, AModelDrawsInItsColourOrItsParentsAndItsOutlineInItsOwn)
{
    gView->makeCurrent();
    CCCameraAppUI camera;
    camera.setViewport(0, 0, 1, 1, -1);
    camera.setCameraWidth(100, false);
    CCCameraBase::SetCurrentCamera(&camera);
    camera.update();
    ScopeExit noCamera([] { CCCameraBase::SetCurrentCamera(nullptr); });

    std::vector<NotingSquare::Drawn> drawn;
    const auto colours = [&]
    {
        std::vector<std::pair<std::string, CCColour>> seen;
        for (const NotingSquare::Drawn &d : drawn)
        {
            seen.emplace_back(d.what, d.colour);
        }
        drawn.clear();
        return seen;
    };
    using Seen = std::vector<std::pair<std::string, CCColour>>;
    const CCColour red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), clear(1, 1, 1, 0);

    // Children without a colour of their own take the parent's, also after a sibling that had one.
    CCModelBase *parent = notedModel(drawn, "parent", &red);
    parent->addModel(notedModel(drawn, "plain", nullptr));
    parent->addModel(notedModel(drawn, "green", &green));
    parent->addModel(notedModel(drawn, "after green", nullptr));
    GLColor4f(blue);
    parent->render(false);
    EXPECT_EQ((Seen{{"parent", red}, {"plain", red}, {"green", green}, {"after green", red}}), colours());
    // A model without any colour draws in whatever is current.
    CCModelBase *loose = notedModel(drawn, "loose", nullptr);
    GLColor4f(blue);
    loose->render(false);
    EXPECT_EQ((Seen{{"loose", blue}}), colours());

    // The outline goes first, in its own colour, blended in the opaque half when it is
    // translucent; the face follows in the model's colour, and blending is off again after.
    const CCColour pale(0.8f, 0.85f, 0.9f, 0.5f);
    CCModelBase *outlined = notedModel(drawn, "tile", &green);
    outlined->setOutlineColour(pale);
    GLDisableBlend();
    outlined->render(false);
    ASSERT_EQ(2u, drawn.size());
    EXPECT_TRUE(drawn[0].blended);
    EXPECT_FALSE(drawn[1].blended);
    EXPECT_EQ((Seen{{"tile outline", pale}, {"tile", green}}), colours());
    EXPECT_FALSE(GLIsBlendEnabled());
    outlined->setOutlineColour(CCColour(0.8f, 0.85f, 0.9f, 0.0f));
    outlined->render(false);
    ASSERT_EQ(2u, drawn.size());
    EXPECT_FALSE(drawn[0].blended) << "a clear outline needs no blending";
    drawn.clear();

    // Alpha 0: in the transparent half the model's own squares are skipped, its children drawn;
    // in the opaque half everything is drawn.
    CCModelBase *invisible = notedModel(drawn, "invisible", &clear);
    invisible->addModel(notedModel(drawn, "child", &red));
    invisible->addModel(notedModel(drawn, "uncoloured child", nullptr));
    GLEnableBlend();
    invisible->render(true);
    EXPECT_EQ((Seen{{"child", red}}), colours()) << "an uncoloured child inherits the alpha of 0 and is skipped too";
    GLDisableBlend();
    invisible->render(false);
    EXPECT_EQ((Seen{{"invisible", clear}, {"child", red}, {"uncoloured child", clear}}), colours());

    for (CCModelBase *model : {parent, loose, outlined, invisible})
    {
        model->destruct();
        delete model;
    }
    GLColor4f(1, 1, 1, 1);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
