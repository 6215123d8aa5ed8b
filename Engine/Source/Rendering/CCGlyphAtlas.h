// The glyphs of text outside ASCII, drawn by the text shaper on first use into the cells of one
// texture of bounded size. When every cell is taken, the glyph drawn longest ago gives up its
// cell.
#ifndef CCGLYPHATLAS_H
#define CCGLYPHATLAS_H

#include <stdint.h>

#include "CCHostServices.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

// Which glyph sits in which cell, and which cell goes next: the one whose glyph was drawn
// longest ago. Knows nothing of GL.
class CCGlyphCache
{
public:
    explicit CCGlyphCache(int cells);

    int cells() const { return static_cast<int>(keys.size()); }
    int used() const { return filled; }
    // The cell holding key, marked as drawn just now; -1 when key has none.
    int use(uint64_t key);
    // A cell for a key that has none, marked as drawn just now: a free one while there is one,
    // else the cell drawn longest ago, whose key loses it.
    int add(uint64_t key);
    void clear();

private:
    void unlink(int cell);
    void pushNewest(int cell);

    std::unordered_map<uint64_t, int> cellOf;
    std::vector<uint64_t> keys;
    // A list of the cells in use from the one drawn last to the one drawn longest ago.
    std::vector<int> older;
    std::vector<int> newer;
    int newest = -1;
    int oldest = -1;
    int filled = 0;
};

class CCGlyphAtlas
{
public:
    // Where a glyph is and how it is drawn: its quad in line units from the glyph's origin on
    // the baseline (y down), and the quad's texture coordinates.
    struct Glyph
    {
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float start[2] = {0.0f, 0.0f};
        float end[2] = {0.0f, 0.0f};
    };

    // A texture of width x height 8-bit texels (plus its smaller levels) in square cells of
    // cellSize, all powers of two.
    explicit CCGlyphAtlas(int width = 2048, int height = 1024, int cellSize = 64);
    ~CCGlyphAtlas();
    CCGlyphAtlas(const CCGlyphAtlas &) = delete;
    CCGlyphAtlas &operator=(const CCGlyphAtlas &) = delete;

    // Binds the texture, making it first.
    void bind();
    // The glyph of a face of the text shaper, drawn into a cell first if it has none; null for
    // a glyph without ink or when there is no shaper. Leaves the atlas bound.
    const Glyph *use(int face, unsigned glyph);
    // The texture went with its GL context: start again empty in the next one.
    void forgetTexture();

    unsigned glName = 0;
    // Glyphs drawn into cells since the atlas was made.
    int glyphsDrawn = 0;
    CCGlyphCache cache;

private:
    // The shaper's picture of the glyph, small enough for a cell; false for one without ink.
    bool drawGlyph(int face, unsigned glyph, CCGlyphImage &image, float &pixelSize) const;
    void placeInCell(int cell, const CCGlyphImage &image, float pixelSize);
    void uploadCell(int cell, std::vector<unsigned char> &pixels);

    int width;
    int height;
    int cellSize;
    int columns;
    int levels;
    unsigned generation;
    std::vector<Glyph> glyphs;
    // Glyphs the shaper drew without ink: they need no cell.
    std::unordered_set<uint64_t> blank;
};

#endif
