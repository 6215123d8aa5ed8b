// Font pages: text measured from their tables or by the shaper, the glyph cache, long text cut, bad files.
#include "CCHostServices.h"
#include "Rendering/CCGlyphAtlas.h"
#include "Rendering/CCTextureFontPage.h"
#include "TestSupport.h"
#include "Tools/CCFileManager.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace
{
struct TablePage : CCTextureFontPage
{
    TablePage() : CCTextureFontPage("table") {}
    void bindTexturePage() override {}
};

// Glyph i of a line "sx,sy,ex,ey" is (ex - sx) x 16 wide and (ey - sy) x 16 high.
std::string glyphLine(float width, float height)
{
    // Dividing by 16 undoes the reader's scale: a width of 0.5 is written as 0.031250 and comes
    // back as 0.5. Six decimals leave an error of up to 0.0000005 x 16, hence the tolerance of
    // 1e-4 in the tests on SetUp's table.
    return "0.0,0.0," + std::to_string(width / 16.0f) + "," + std::to_string(height / 16.0f);
}

class FontPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string table;
        // A line's position is the code of its glyph, so all 256 are written, those without a
        // glyph as zero sizes that add nothing to a sum.
        for (int i = 0; i < 256; ++i)
        {
            float width = 0, height = 0;
            switch (i)
            {
            // Glyph 0 and '?' have different widths, 0.25 and 0.4, so a character that falls back
            // to the wrong one changes the sum.
            case 0: width = 0.25f, height = 1.0f; break;
            case 'a': width = 0.5f, height = 0.75f; break;
            case 'b': width = 0.625f, height = 1.0f; break;
            case 'c': width = 0.375f, height = 0.5f; break;
            case 'd': width = 0.75f, height = 0.625f; break;
            case '?': width = 0.4f, height = 0.875f; break;
            case 0xC3: width = 9, height = 9; break; // never used: bytes of 128 and up have no glyph
            default: break;
            }
            table += glyphLine(width, height) + "\n";
        }
        page.parseLetters(table.c_str());
    }
    float width(const std::string &text, float size = 2.0f) const
    {
        return page.getWidth(text.c_str(), static_cast<int>(text.size()), size);
    }
    float height(const std::string &text, float size = 2.0f) const
    {
        return page.getHeight(text.c_str(), static_cast<int>(text.size()), size);
    }
    TablePage page;
};
} // namespace

TEST_F(FontPageTest, WidthIsTheFirstLineAndHeightSumsTheTallestOfEachLine)
{
    EXPECT_NEAR((0.5f + 0.625f) * 2, width("ab\ncd"), 1e-4f);
    EXPECT_NEAR((1.0f + 0.625f) * 2, height("ab\ncd"), 1e-4f);
    EXPECT_NEAR(0.75f * 3, height("a", 3.0f), 1e-4f);
    EXPECT_NEAR(0.0f, width(""), 1e-4f);
    EXPECT_NEAR(0.0f, height(""), 1e-4f);
    // An empty line between counts as a line without glyphs.
    EXPECT_NEAR((0.75f + 0 + 0.5f) * 2, height("a\n\nc"), 1e-4f);
}

TEST_F(FontPageTest, WithoutAShaperEachCharacterOutsideAsciiIsTheQuestionMark)
{
    // The shaper is shared by the whole program; one left installed by another test would measure
    // these lines in place of the fallback.
    ASSERT_EQ(nullptr, CCTextShaper::GetShaper());
    // "¡a": the lead byte 0xC2 no longer draws glyph 0.
    EXPECT_NEAR((0.4f + 0.5f) * 2, width("\xC2\xA1"
                                         "a"),
                1e-4f);
    // "é", "€" and an emoji: one "?" each, whatever their length in bytes and whatever the table
    // holds for their lead bytes.
    EXPECT_NEAR((0.4f * 3 + 0.5f) * 2, width("\xC3\xA9"
                                             "\xE2\x82\xAC"
                                             "\xF0\x9F\x98\x80"
                                             "a"),
                1e-4f);
    // A byte that continues no character is nothing.
    EXPECT_NEAR(0.5f * 2, width("\x80"
                                "a"),
                1e-4f);
    EXPECT_NEAR((0.75f + 0.875f) * 2, height("a\n\xC3\xA9"), 1e-4f);
    EXPECT_NEAR(0.0f, page.getCharacterWidth(0xFF, 1.0f), 1e-4f);
    EXPECT_NEAR(0.0f, page.getCharacterWidth('\n', 1.0f), 1e-4f);
    EXPECT_NEAR(0.5f, page.getCharacterWidth('a', 1.0f), 1e-4f);
    // 0xC2 has an empty row and 0xC3 one of 9 x 9, yet both give null: the byte's range decides,
    // not the table.
    EXPECT_EQ(nullptr, page.getLetter(0xC2));
    EXPECT_EQ(nullptr, page.getLetter(0xC3));
}

namespace
{
// Lays a line out as one glyph a tenth of a unit wide per character, and counts its calls.
struct CountingShaper : CCTextShaper
{
    bool shapeLine(const char *, const char *text, int length, CCShapedLine &line) override
    {
        shaped.push_back(std::string(text, static_cast<size_t>(length)));
        // Starts the caller's line afresh, because the loop adds to line.width and appends to
        // line.glyphs.
        line = CCShapedLine();
        for (int i = 0; i < length; ++i)
        {
            // Bytes of the form 10xxxxxx continue a character and get no glyph. "Zo\xC3\xAB" has
            // four bytes but three glyphs, at x of 0, 0.1 and 0.2.
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            {
                CCShapedGlyph glyph;
                glyph.x = line.width;
                line.glyphs.push_back(glyph);
                line.width += 0.1f;
            }
        }
        return true;
    }
    bool drawGlyph(int, unsigned, float, CCGlyphImage &) override { return false; }
    std::vector<std::string> shaped;
};

class ShapedFontPageTest : public FontPageTest
{
protected:
    void SetUp() override
    {
        FontPageTest::SetUp();
        CCTextShaper::SetShaper(&shaper);
    }
    // SetShaper was given a pointer to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed; later tests would otherwise measure through a dead object.
    void TearDown() override { CCTextShaper::SetShaper(nullptr); }
    CountingShaper shaper;
};
} // namespace

TEST_F(ShapedFontPageTest, LinesOutsideAsciiAreMeasuredAsTheShaperLaysThemOutAsciiLinesAsThePageDoes)
{
    // The ASCII line from the page, the other whole from the shaper, ASCII letters included;
    // it is as high as the page's tallest ASCII glyph.
    EXPECT_NEAR((0.5f + 0.625f) * 2, width("ab\nZo\xC3\xAB"), 1e-4f);
    // Z and o have zero size in the table, so 0.3 can come only from the shaper's three glyphs of
    // 0.1.
    EXPECT_NEAR(0.3f * 2, width("Zo\xC3\xAB\nab"), 1e-4f);
    EXPECT_NEAR((1.0f + 1.0f) * 2, height("ab\nZo\xC3\xAB"), 1e-4f);
    EXPECT_EQ(std::vector<std::string>{"Zo\xC3\xAB"}, shaper.shaped) << "ASCII never reaches the shaper, and a "
                                                                        "line is laid out once however often "
                                                                        "it is measured";

    // Measured as drawn: cut before 2048 bytes, at a character boundary.
    std::string accents;
    for (int i = 0; i < 1500; ++i)
    {
        accents += "\xC3\xA9";
    }
    // 1500 é are 3000 bytes. The limit of 2047 falls inside the 1024th, so 1023 remain: 2046
    // bytes, 102.3 x 2 = 204.6 wide. The tolerance is wider because 0.1 is added 1023 times in
    // float.
    EXPECT_NEAR(1023 * 0.1f * 2, width(accents), 1e-2f);
    EXPECT_EQ(2046u, shaper.shaped.back().size());
}

TEST_F(ShapedFontPageTest, TheLayoutsKeptAreBoundedAndTheOneUsedLongestAgoGoesFirst)
{
    // The é makes it a line for the shaper, and the number makes it a different line for each i,
    // with a layout of its own.
    const auto line = [](size_t i) { return "\xC3\xA9" + std::to_string(i); };
    for (size_t i = 0; i <= CCShapedLineCache::Capacity; ++i)
    {
        width(line(i));
    }
    ASSERT_EQ(CCShapedLineCache::Capacity + 1, shaper.shaped.size());
    width(line(CCShapedLineCache::Capacity));
    EXPECT_EQ(CCShapedLineCache::Capacity + 1, shaper.shaped.size()) << "the newest is still kept";
    width(line(0));
    EXPECT_EQ(CCShapedLineCache::Capacity + 2, shaper.shaped.size()) << "the oldest had gone";
}

TEST(GlyphCache, TheGlyphDrawnLongestAgoGivesUpItsCell)
{
    CCGlyphCache cache(3);
    EXPECT_EQ(-1, cache.use(1));
    EXPECT_EQ(0, cache.add(1));
    EXPECT_EQ(1, cache.add(2));
    EXPECT_EQ(2, cache.add(3));
    EXPECT_EQ(0, cache.use(1)) << "drawn again: now 2 is the one drawn longest ago";
    EXPECT_EQ(1, cache.add(4));
    EXPECT_EQ(-1, cache.use(2));
    // Before this hit the glyphs stand, longest ago first, as 3, 1, 4; the hit turns that into 1,
    // 4, 3. The miss on 2 above changed nothing, so the next add takes cell 0 from 1.
    EXPECT_EQ(2, cache.use(3));
    EXPECT_EQ(0, cache.add(5)) << "1 had waited longest since 3 and 4 were drawn";
    EXPECT_EQ(-1, cache.use(1));
    EXPECT_EQ(1, cache.use(4));
    EXPECT_EQ(3, cache.used());
    cache.clear();
    EXPECT_EQ(0, cache.used());
    EXPECT_EQ(-1, cache.use(4));
    EXPECT_EQ(0, cache.add(4));
}

TEST_F(FontPageTest, MeasuringStopsAfterSixtyFourLines)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
    {
        text += "b\n";
    }
    EXPECT_NEAR(64 * 1.0f * 2, height(text), 1e-4f);
}

TEST(FontPageClamp, LongTextIsCutAtACharacterBoundaryAndAtSixtyFourLines)
{
    struct Case
    {
        const char *name;
        std::string text;
        int expected;
    };
    const std::string a2046(2046, 'a');
    // 70 lines are 140 bytes, far below the byte limit, so the number of lines is what cuts.
    std::string lines;
    for (int i = 0; i < 70; ++i)
    {
        lines += "x\n";
    }
    // expected is the number of bytes kept. For 70 lines it is 63 x 2 + 1 = 127: the 64th line
    // keeps its x but not its line break. Three bytes after 2045 would make 2048 and go together;
    // two make 2047 and stay.
    const Case cases[] = {
        {"short", "hello", 5},
        {"2047 bytes fit", std::string(2047, 'a'), 2047},
        {"2048 bytes are cut", std::string(2048, 'a'), 2047},
        {"a two-byte character across the cut", a2046 + "\xC3\xA9" + "zz", 2046},
        {"a three-byte character across the cut", std::string(2045, 'a') + "\xE2\x82\xAC" + "zz", 2045},
        {"a character ending at the cut", std::string(2045, 'a') + "\xC3\xA9" + "zz", 2047},
        {"63 line breaks fit", lines.substr(0, 63 * 2) + "x", 63 * 2 + 1},
        {"the 64th line break ends the text", lines, 63 * 2 + 1},
        {"empty", "", 0},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.expected, CCTextureFontPage::ClampTextLength(c.text.c_str(), static_cast<int>(c.text.size())))
            << c.name;
    }
}

TEST(FontPageFiles, TheGeneratedTablesDescribeEveryPrintableCharacter)
{
    for (const char *name : {"HelveticaNeueLight", "HelveticaNeueBold"})
    {
        QFile file(QString(GLIMMERBOX_BUILD_DIR) + "/Resources/Fonts/" + name + ".data");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray data = file.readAll();
        EXPECT_EQ(256, data.count('\n')) << name;

        TablePage page;
        page.parseLetters(data.constData());
        for (int c = 33; c < 127; ++c)
        {
            EXPECT_FLOAT_EQ(1.0f, page.letters[c].size[1]) << name << " " << char(c) << ": a full line high";
            EXPECT_GT(page.letters[c].size[0], 0.05f) << name << " " << char(c);
            EXPECT_LT(page.letters[c].size[0], 1.0f) << name << " " << char(c) << ": within its cell";
            // The page is a grid of 16 x 16 cells in the order of the codes: 'A', 65, is in column
            // 1 and row 4, so its start is at least 0.0625 and 0.25.
            EXPECT_GE(page.letters[c].start[0], (c % 16) / 16.0f) << name << " " << char(c);
            EXPECT_GE(page.letters[c].start[1], (c / 16) / 16.0f) << name << " " << char(c);
        }
        EXPECT_GT(page.letters[' '].size[0], 0.1f) << "a space has width";
        EXPECT_FLOAT_EQ(page.letters[' '].size[0], page.letters[0].size[0]) << "glyph 0 is a blank";
        EXPECT_GT(page.letters['M'].size[0], page.letters['i'].size[0]) << name;
        EXPECT_FLOAT_EQ(0.0f, page.letters['\n'].size[0]);
        EXPECT_FLOAT_EQ(0.0f, page.letters[200].size[0]);
    }
}

TEST(FontPageFileDeathTest, AMissingGlyphTableStopsTheProgramNamingTheFile)
{
    ScratchFolder scratch;
    // A table of one line describes glyph 0, so character 0 is the one measured below. 0.5 / 16 is
    // exact in six decimals, which allows the strict comparison there.
    ASSERT_TRUE(scratch.write("Resources/Fonts/Present.data", QByteArray::fromStdString(glyphLine(0.5f, 1.0f))));
    CCFileManager::SetRootOverride(qPrintable(scratch.path() + "/"));
    // The override is static and would outlive this test; ScopeExit clears it even when an
    // assertion returns early.
    ScopeExit reset([] { CCFileManager::SetRootOverride(nullptr); });

    // Loading a file that exists first shows that the root and the arguments are right, so the
    // death below is down to the missing file.
    CCTextureFontPageFile present("Present");
    EXPECT_TRUE(present.load("Resources/Fonts/Present", Resource_Packaged, true));
    EXPECT_FLOAT_EQ(0.5f, present.getCharacterWidth(0, 1.0f));

    // The statement of a death test runs in a child process, so sending its standard output to
    // standard error leaves this process's output as it was.
    CCTextureFontPageFile missing("Missing");
    // The file is named on standard output; send it where the death test looks.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            missing.load("Resources/Fonts/Missing", Resource_Packaged, true);
        },
        "Resources/Fonts/Missing\\.data");
}
