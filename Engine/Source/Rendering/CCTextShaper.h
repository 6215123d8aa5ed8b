// Text outside ASCII: the font pages hold ASCII only, so every other line is laid out (shaped)
// by the host from the system's fonts and its glyphs are drawn into the glyph atlas on demand.
// The engine declares what it needs here; the host installs an implementation at start-up,
// the way it installs the engine clock. Without one (tests without a display), characters
// outside ASCII show as the font page's "?".
#ifndef CCTEXTSHAPER_H
#define CCTEXTSHAPER_H

#include <vector>

// Lengths of a shaped line are in line units, the font pages' own: one unit is the height of a
// line box, which the pages draw 64 pixels high with the font at 46 pixels to the em.
struct CCShapedGlyph
{
    // The host's number for the font face the glyph comes from, and its index in that face.
    int face = 0;
    unsigned glyph = 0;
    // The glyph's origin: x from the line's left edge, y down from the baseline.
    float x = 0.0f;
    float y = 0.0f;
};

struct CCShapedLine
{
    // In the order they stand on screen, left to right, whatever the writing direction.
    std::vector<CCShapedGlyph> glyphs;
    // The advance of the whole line.
    float width = 0.0f;
    // From the top of the line box down to the baseline; the same as the font page's, so that a
    // shaped line stands on the same baseline as one drawn from the page.
    float baseline = 0.0f;
};

// A glyph drawn at some size: 8-bit coverage, rows top down.
struct CCGlyphImage
{
    int width = 0;
    int height = 0;
    // Pixel offset of the image's top-left corner from the glyph's origin, y down.
    int left = 0;
    int top = 0;
    std::vector<unsigned char> coverage;
};

class CCTextShaper
{
public:
    // Line boxes are this many pixels high when the font is drawn at FontPixelSize.
    static constexpr float PixelsPerUnit = 64.0f;
    static constexpr float FontPixelSize = 46.0f;

    virtual ~CCTextShaper() = default;

    // Lays out one line of UTF-8 text (without line breaks) in the font of the font page named
    // font: glyph choice and positions from the system's fonts with fallback for characters
    // the font lacks, joining, ligatures and conjuncts, right-to-left runs in display order.
    // False when the text cannot be laid out at all.
    virtual bool shapeLine(const char *font, const char *text, int length, CCShapedLine &line) = 0;

    // Draws one glyph of a shaped line with the em pixelSize pixels high. A glyph the face does
    // not have (the face's glyph 0) is drawn as a visible replacement. An empty image is a glyph
    // without ink, such as a space.
    virtual bool drawGlyph(int face, unsigned glyph, float pixelSize, CCGlyphImage &image) = 0;

    // The shaper in use, or null.
    static void SetShaper(CCTextShaper *shaper);
    static CCTextShaper *GetShaper();
    // Changes with every SetShaper: what was laid out or drawn by another shaper is stale.
    static unsigned Generation();
};

#endif
