/*
 * Finds or makes the picture of a glyph in a shared texture and says where to draw it. A lookup
 * goes to the cache first; on a miss the shaper draws the glyph, the cache gives out a cell, and
 * the picture is uploaded to that cell at every mipmap level while its quad is worked out. The
 * cell number ties the parts together: it indexes the cache's arrays, the quad records and the
 * position in the texture. Glyphs that yield no picture are remembered separately and take no
 * cell.
 */
#include "CCGlyphAtlas.h"

#include "CCEngine.h"
#include "CCOpenGL.h"
#include "CCTextureManager.h"

#include <algorithm>

// older and newer take their size from keys, which works because keys is declared before them.
CCGlyphCache::CCGlyphCache(int cells) : keys(static_cast<size_t>(cells), 0), older(keys.size(), -1), newer(keys.size(), -1)
{
}

// Takes a cell out of the list in constant time. The cell must be in the list: a missing neighbour
// is read as being at that end, so newest or oldest is moved instead.
void CCGlyphCache::unlink(int cell)
{
    const int before = newer[cell], after = older[cell];
    (before >= 0 ? older[before] : newest) = after;
    (after >= 0 ? newer[after] : oldest) = before;
    older[cell] = newer[cell] = -1;
}

// The cell must not be in the list already; use and add unlink it first or pass one that was not
// yet in use.
void CCGlyphCache::pushNewest(int cell)
{
    older[cell] = newest;
    newer[cell] = -1;
    if (newest >= 0)
    {
        newer[newest] = cell;
    }
    newest = cell;
    if (oldest < 0)
    {
        oldest = cell;
    }
}

int CCGlyphCache::use(uint64_t key)
{
    const auto found = cellOf.find(key);
    if (found == cellOf.end())
    {
        return -1;
    }
    const int cell = found->second;
    if (cell != newest)
    {
        unlink(cell);
        pushNewest(cell);
    }
    return cell;
}

// The key must not have a cell yet, or two cells would claim it. Example with three cells holding
// A, B and C, added in that order: after use(A) the oldest is B, so add(D) takes cell 1 and B is
// forgotten.
int CCGlyphCache::add(uint64_t key)
{
    if (keys.empty())
    {
        return -1;
    }
    int cell;
    if (filled < cells())
    {
        cell = filled++;
    }
    else
    {
        cell = oldest;
        unlink(cell);
        cellOf.erase(keys[cell]);
    }
    keys[cell] = key;
    cellOf[key] = cell;
    pushNewest(cell);
    return cell;
}

// keys keeps its old values; with filled at 0 each one is overwritten before it is read again.
void CCGlyphCache::clear()
{
    cellOf.clear();
    std::fill(older.begin(), older.end(), -1);
    std::fill(newer.begin(), newer.end(), -1);
    newest = oldest = -1;
    filled = 0;
}

// The number of halvings down to one texel, counting the full size: 64 gives 7 levels (64, 32, 16,
// 8, 4, 2, 1).
static int levelsOf(int cellSize)
{
    int levels = 1;
    while ((cellSize >> levels) > 0)
    {
        levels++;
    }
    return levels;
}

// Makes no GL calls; the texture waits for the first bind. The default sizes give 32 columns by 16
// rows, 512 cells.
CCGlyphAtlas::CCGlyphAtlas(int atlasWidth, int atlasHeight, int cell)
    : cache((atlasWidth / cell) * (atlasHeight / cell)), width(atlasWidth), height(atlasHeight), cellSize(cell),
      columns(atlasWidth / cell), levels(levelsOf(cell)), generation(CCTextShaper::Generation()),
      glyphs(static_cast<size_t>(cache.cells()))
{
}

CCGlyphAtlas::~CCGlyphAtlas()
{
    if (glName != 0)
    {
        if (gEngine != nullptr && gEngine->textureManager != nullptr)
        {
            gEngine->textureManager->forgetGLTexture(glName);
        }
        glDeleteTextures(1, &glName);
    }
}

// The name is dropped without deleting it, as it means nothing in another context. The cache has
// to go too, or it would vouch for cells whose pixels are lost.
void CCGlyphAtlas::forgetTexture()
{
    glName = 0;
    cache.clear();
    blank.clear();
}

void CCGlyphAtlas::bind()
{
    CCTextureManager *manager = gEngine != nullptr ? gEngine->textureManager : nullptr;
    if (glName == 0)
    {
        glGenTextures(1, &glName);
        manager != nullptr ? manager->bindGLTexture(glName) : glBindTexture(GL_TEXTURE_2D, glName);
        // Every level down to one texel a cell: each cell carries its own smaller levels, so a
        // glyph drawn small never takes in its neighbours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // One block of zeros the size of the largest level serves the smaller ones as well.
        const std::vector<unsigned char> empty(static_cast<size_t>(width) * height, 0);
        // Rows are packed bytes, and small levels have widths that are not multiples of 4, so GL's
        // default row alignment of 4 would misread them.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int level = 0; level < levels; ++level)
        {
            glTexImage2D(GL_TEXTURE_2D, level, GL_ALPHA, std::max(1, width >> level), std::max(1, height >> level), 0,
                         GL_ALPHA, GL_UNSIGNED_BYTE, empty.data());
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        return;
    }
    manager != nullptr ? manager->bindGLTexture(glName) : glBindTexture(GL_TEXTURE_2D, glName);
}

// Face in the high 32 bits, glyph in the low: face 2, glyph 5 gives 0x0000000200000005.
static uint64_t glyphKey(int face, unsigned glyph)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(face)) << 32) | glyph;
}

// The returned record stays at its address, but its contents change once the cell is given to
// another glyph by a later call.
const CCGlyphAtlas::Glyph *CCGlyphAtlas::use(int face, unsigned glyph)
{
    if (generation != CCTextShaper::Generation())
    {
        // Face numbers belong to the shaper that gave them out.
        generation = CCTextShaper::Generation();
        cache.clear();
        blank.clear();
    }
    const uint64_t key = glyphKey(face, glyph);
    const int cell = cache.use(key);
    if (cell >= 0)
    {
        return &glyphs[static_cast<size_t>(cell)];
    }
    // A glyph without ink is asked for once; the set of them stays small (spaces and marks
    // that draw nothing), but it is bounded all the same.
    if (blank.count(key) > 0 || CCTextShaper::GetShaper() == nullptr)
    {
        // A missing shaper is not recorded in blank, so the glyph is tried again when there is
        // one.
        return nullptr;
    }
    CCGlyphImage image;
    float pixelSize = 0.0f;
    if (!drawGlyph(face, glyph, image, pixelSize))
    {
        if (blank.size() >= 4096)
        {
            blank.clear();
        }
        blank.insert(key);
        return nullptr;
    }
    // The upload in placeInCell writes to the bound texture, so the atlas must be bound by then.
    bind();
    const int added = cache.add(key);
    if (added < 0)
    {
        return nullptr;
    }
    placeInCell(added, image, pixelSize);
    return &glyphs[static_cast<size_t>(added)];
}

bool CCGlyphAtlas::drawGlyph(int face, unsigned glyph, CCGlyphImage &image, float &pixelSize) const
{
    CCTextShaper *shaper = CCTextShaper::GetShaper();
    // Leaves one blank texel on each side: a cell of 64 has room for 62.
    const int room = cellSize - 2;
    pixelSize = CCTextShaper::FontPixelSize;
    // A glyph too big for a cell at the fonts' size (a tall conjunct, a wide ligature) is drawn
    // smaller and stretched back: it loses sharpness, never its size on screen.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        image = CCGlyphImage();
        // placeInCell reads width x height bytes of coverage, so a shorter buffer is turned down
        // here.
        if (!shaper->drawGlyph(face, glyph, pixelSize, image) || image.width <= 0 || image.height <= 0 ||
            image.coverage.size() < static_cast<size_t>(image.width) * image.height)
        {
            return false;
        }
        const int largest = std::max(image.width, image.height);
        if (largest <= room)
        {
            break;
        }
        // A glyph 100 texels wide in a room of 62 is redrawn at 0.62 x 0.98, about 0.61 of the
        // size. The 0.98 leaves slack for rounding in the shaper.
        pixelSize *= static_cast<float>(room) / static_cast<float>(largest) * 0.98f;
    }
    return true;
}

void CCGlyphAtlas::placeInCell(int cell, const CCGlyphImage &image, float pixelSize)
{
    const int room = cellSize - 2;
    // These limits keep the copy inside the cell and its blank border.
    const int drawnWidth = std::min(image.width, room);
    const int drawnHeight = std::min(image.height, room);
    std::vector<unsigned char> pixels(static_cast<size_t>(cellSize) * cellSize, 0);
    for (int y = 0; y < drawnHeight; ++y)
    {
        std::copy_n(&image.coverage[static_cast<size_t>(y) * image.width], drawnWidth,
                    &pixels[static_cast<size_t>(y + 1) * cellSize + 1]);
    }
    uploadCell(cell, pixels);
    glyphsDrawn++;

    // The quad takes the glyph and the blank texel around it, so that its edges fade to nothing.
    const float unit = CCTextShaper::FontPixelSize / pixelSize / CCTextShaper::PixelsPerUnit;
    // With 32 columns of 64 texels, cell 33 is column 1, row 1, so its corner is at (64, 64).
    const int cellX = (cell % columns) * cellSize;
    const int cellY = (cell / columns) * cellSize;
    Glyph &placed = glyphs[static_cast<size_t>(cell)];
    placed.left = static_cast<float>(image.left - 1) * unit;
    placed.top = static_cast<float>(image.top - 1) * unit;
    // The two border texels count in both the quad and its texture coordinates, so the scale stays
    // the same: a glyph 20 texels wide gets a quad of 22.
    placed.width = static_cast<float>(drawnWidth + 2) * unit;
    placed.height = static_cast<float>(drawnHeight + 2) * unit;
    placed.start[0] = static_cast<float>(cellX) / static_cast<float>(width);
    placed.start[1] = static_cast<float>(cellY) / static_cast<float>(height);
    placed.end[0] = static_cast<float>(cellX + drawnWidth + 2) / static_cast<float>(width);
    placed.end[1] = static_cast<float>(cellY + drawnHeight + 2) / static_cast<float>(height);
}

// Uses pixels as its workspace: the caller's full-size picture is destroyed. The atlas must be
// bound.
void CCGlyphAtlas::uploadCell(int cell, std::vector<unsigned char> &pixels)
{
    const int cellX = (cell % columns) * cellSize;
    const int cellY = (cell / columns) * cellSize;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int size = cellSize;
    for (int level = 0; level < levels; ++level)
    {
        glTexSubImage2D(GL_TEXTURE_2D, level, cellX >> level, cellY >> level, size, size, GL_ALPHA, GL_UNSIGNED_BYTE,
                        pixels.data());
        // The next level: each texel the mean of four, in place.
        const int half = size / 2;
        // Halving in place works because each mean is written at or before the first texel it was
        // read from, and later reads lie beyond it.
        for (int y = 0; y < half; ++y)
        {
            for (int x = 0; x < half; ++x)
            {
                const int sum = pixels[static_cast<size_t>(2 * y) * size + 2 * x] +
                                pixels[static_cast<size_t>(2 * y) * size + 2 * x + 1] +
                                pixels[static_cast<size_t>(2 * y + 1) * size + 2 * x] +
                                pixels[static_cast<size_t>(2 * y + 1) * size + 2 * x + 1];
                // Adding 2 rounds to nearest: 255, 255, 0, 0 gives 512 / 4 = 128.
                pixels[static_cast<size_t>(y) * half + x] = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
        size = half;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
