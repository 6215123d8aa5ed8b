// Bitmap fonts: one texture of up to 256 glyphs and each glyph's rectangle in it. A page
// measures text and draws it as one textured quad per glyph, in 3D or flat in 2D.
#ifndef CCTEXTUREFONTPAGE_H
#define CCTEXTUREFONTPAGE_H

#include "Tools/CCBaseTypes.h"
#include "Tools/CCFileManager.h"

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

    // The glyph drawn for a byte, or null: newline and bytes of 128 and up other than 0xC2
    // (which draws glyph 0) have none.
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

    Letter letters[256];

protected:
    CCText name;

private:
    // Width and height of each line (at most 64); returns the number of lines.
    int measureLines(const char *text, int length, float size, float *widths, float *heights) const;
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
