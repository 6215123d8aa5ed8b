// Bitmap fonts: one texture of up to 256 glyphs and each glyph's rectangle in it. A page
// measures text and draws it as one textured quad per glyph, in 3D or flat in 2D.
//
// Text is UTF-8. A line made of ASCII alone is measured and drawn from the page. A line with any
// character outside ASCII is laid out whole by the text shaper (so that joining, conjuncts and
// right-to-left order come out right across the line), and its glyphs, ASCII ones included,
// are drawn from the glyph atlas; measuring uses that same layout. Without a shaper such
// characters show as the page's "?".
#ifndef CCTEXTUREFONTPAGE_H
#define CCTEXTUREFONTPAGE_H

#include "Tools/CCBaseTypes.h"
#include "Tools/CCFileManager.h"

#include <stdint.h>

#include <memory>
#include <string>
#include <unordered_map>

struct CCShapedLine;

// The shaper's layouts of recent lines of one font, so that measuring and drawing a line again
// costs a look-up. Bounded: the layout used longest ago goes first.
class CCShapedLineCache
{
public:
    static const size_t Capacity = 1024;

    // The layout of a line, shaping it first if needed; null without a shaper or when it cannot
    // be laid out.
    std::shared_ptr<const CCShapedLine> get(const char *font, const char *text, int length);
    size_t size() const { return entries.size(); }

private:
    struct Entry
    {
        std::string text;
        std::shared_ptr<const CCShapedLine> line;
        uint64_t lastUse = 0;
    };
    std::unordered_map<uint64_t, Entry> entries;
    uint64_t uses = 0;
    unsigned generation = 0;
};

class CCTextureFontPage
{
public:
    // Drawn text is cut to fewer than this many bytes and at most this many lines.
    static constexpr int MaxTextLength = 2048;
    static constexpr int MaxLines = 64;

    struct Letter
    {
        // Texture coordinates, 0 to 1, y down the picture.
        float start[2] = {0.0f, 0.0f};
        float end[2] = {0.0f, 0.0f};
        // (end - start) x 16: a glyph a sixteenth of the page wide is 1 unit wide.
        float size[2] = {0.0f, 0.0f};
    };

    explicit CCTextureFontPage(const char *name);
    virtual ~CCTextureFontPage() = default;
    CCTextureFontPage(const CCTextureFontPage &) = delete;
    CCTextureFontPage &operator=(const CCTextureFontPage &) = delete;

    virtual void bindTexturePage() = 0;

    const char *getName() const { return name.get(); }

    // One line of a text as it is measured and drawn: its bytes, its size, and its layout when
    // the shaper laid it out.
    struct Line
    {
        int start = 0;
        int end = 0;
        float width = 0.0f;
        float height = 0.0f;
        std::shared_ptr<const CCShapedLine> shaped;
    };

    // The page's glyph for an ASCII byte, or null: newline and bytes of 128 and up have none.
    const Letter *getLetter(unsigned char character) const;
    float getCharacterWidth(unsigned char character, float size) const;
    // Width of the first line.
    float getWidth(const char *text, int length, float size) const;
    // Sum over the lines (at most 64) of each line's tallest glyph.
    float getHeight(const char *text, int length, float size) const;

    void renderText3D(const char *text, int length, float x, float y, float z, float size, bool centred);
    void renderText2D(const char *text, int length, float x, float y, bool centred, float size);

    // How much of a text is drawn: fewer than 2048 bytes, at most 64 lines, cut before a
    // UTF-8 character rather than inside one.
    static int ClampTextLength(const char *text, int length);

    // Reads a glyph table: line i holds start x, start y, end x, end y of glyph i.
    void parseLetters(const char *data);

    // The lines of a text, clamped as drawing clamps it, each measured at size; returns how many
    // (at least one).
    int layoutLines(const char *text, int length, float size, Line *lines) const;

    Letter letters[256];
    // The height of a line laid out by the shaper: the tallest of the page's ASCII glyphs.
    float lineHeight = 0.0f;

protected:
    CCText name;

private:
    // The glyph a byte of a line that the page draws shows: its own for ASCII, "?" for the lead
    // byte of any other character, none for the bytes that continue one.
    const Letter *pageGlyph(unsigned char character) const;
    template <typename Place>
    void placeGlyphs(const char *text, const Line &line, float size, bool &pageBound, Place place);

    mutable CCShapedLineCache shapedLines;
};

// A font page read from "<path>.png" and "<path>.data".
class CCTextureFontPageFile : public CCTextureFontPage
{
public:
    explicit CCTextureFontPageFile(const char *name) : CCTextureFontPage(name) {}

    void bindTexturePage() override;
    virtual bool load(const char *path, CCResourceType resourceType, bool mipmap);

    int textureIndex = 0;
};

#endif
