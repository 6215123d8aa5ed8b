#include "CCTextureFontPage.h"

#include "CCEngine.h"
#include "CCGlyphAtlas.h"
#include "CCOpenGL.h"
#include "CCRenderer.h"
#include "CCHostServices.h"
#include "CCTextureManager.h"

// Points the texture coordinates of the next square at a glyph's rectangle in the page.
static void useGlyphTexCoords(const CCTextureFontPage::Letter &letter, float *texCoords)
{
    texCoords[0] = letter.start[0];
    texCoords[1] = letter.start[1];
    texCoords[2] = letter.end[0];
    texCoords[3] = letter.start[1];
    texCoords[4] = letter.start[0];
    texCoords[5] = letter.end[1];
    texCoords[6] = letter.end[0];
    texCoords[7] = letter.end[1];
    GLTexCoordPointer(texCoords);
}

static void useAtlasTexCoords(const CCGlyphAtlas::Glyph &glyph, float *texCoords)
{
    texCoords[0] = glyph.start[0];
    texCoords[1] = glyph.start[1];
    texCoords[2] = glyph.end[0];
    texCoords[3] = glyph.start[1];
    texCoords[4] = glyph.start[0];
    texCoords[5] = glyph.end[1];
    texCoords[6] = glyph.end[0];
    texCoords[7] = glyph.end[1];
    GLTexCoordPointer(texCoords);
}

static CCGlyphAtlas *glyphAtlas()
{
    return gEngine != nullptr && gEngine->textureManager != nullptr ? gEngine->textureManager->getGlyphAtlas()
                                                                   : nullptr;
}

// Where each glyph of a line goes: the page's glyphs one after the other, the shaper's at
// their own positions. Calls place(x, y, width, height) in line-box terms (x right, y down from
// the top of the line, at the text's size) with the glyph's texture coordinates set and its
// texture bound.
template <typename Place>
void CCTextureFontPage::placeGlyphs(const char *text, const Line &line, float size, bool &pageBound,
                                    Place place)
{
    static float texCoords[8];
    if (line.shaped != nullptr)
    {
        CCGlyphAtlas *atlas = glyphAtlas();
        if (atlas == nullptr)
        {
            return;
        }
        atlas->bind();
        pageBound = false;
        for (const CCShapedGlyph &shaped : line.shaped->glyphs)
        {
            const CCGlyphAtlas::Glyph *glyph = atlas->use(shaped.face, shaped.glyph);
            if (glyph == nullptr)
            {
                continue;
            }
            useAtlasTexCoords(*glyph, texCoords);
            place((shaped.x + glyph->left) * size, (line.shaped->baseline + shaped.y + glyph->top) * size,
                  glyph->width * size, glyph->height * size);
        }
        return;
    }
    if (!pageBound)
    {
        bindTexturePage();
        pageBound = true;
    }
    float x = 0.0f;
    for (int i = line.start; i < line.end; ++i)
    {
        const Letter *letter = pageGlyph(static_cast<unsigned char>(text[i]));
        if (letter == nullptr)
        {
            continue;
        }
        const float w = letter->size[0] * size;
        useGlyphTexCoords(*letter, texCoords);
        place(x, 0.0f, w, letter->size[1] * size);
        x += w;
    }
}

void CCTextureFontPage::renderText3D(const char *text, int length, float x, float y, float z, float size, bool centred)
{
    // Names and titles come from outside: over-long text is cut, never refused.
    if (ClampTextLength(text, length) == 0)
    {
        return;
    }
    Line lines[MaxLines];
    const int count = layoutLines(text, length, size, lines);

    // The glyph quads wind the other way round from squares.
    glCullFace(GL_FRONT);
    float totalHeight = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        totalHeight += lines[i].height;
    }

    bool pageBound = false;
    float lineTop = y + totalHeight * 0.5f;
    for (int i = 0; i < count; ++i)
    {
        const float left = centred ? x - lines[i].width * 0.5f : x;
        placeGlyphs(text, lines[i], size, pageBound,
                    [&](float gx, float gy, float w, float h)
                    {
                        CCRenderSquare(CCVector3(left + gx, lineTop - gy, -z), CCVector3(left + gx + w, lineTop - gy - h, z));
                    });
        lineTop -= lines[i].height;
    }

    glCullFace(GL_BACK);
}

void CCTextureFontPage::renderText2D(const char *text, int length, float x, float y, bool centred, float size)
{
    if (ClampTextLength(text, length) == 0)
    {
        return;
    }
    Line lines[MaxLines];
    const int count = layoutLines(text, length, size, lines);
    float widest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        widest = lines[i].width > widest ? lines[i].width : widest;
    }

    // Later lines go below the first, each starting at the same x.
    bool pageBound = false;
    const float startX = centred ? x - widest * 0.5f : x;
    float cy = y;
    for (int i = 0; i < count; ++i)
    {
        placeGlyphs(text, lines[i], size, pageBound,
                    [&](float gx, float gy, float w, float h)
                    { CCRenderRectangle(startX + gx, cy + gy, startX + gx + w, cy + gy + h, false); });
        cy += lines[i].height;
    }
}

void CCTextureFontPageFile::bindTexturePage()
{
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        gEngine->textureManager->bindTexture(textureIndex);
    }
}

bool CCTextureFontPageFile::load(const char *path, CCResourceType resourceType, bool mipmap)
{
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        CCText picture(path);
        picture += ".png";
        textureIndex = gEngine->textureManager->assignTextureIndex(picture.get(), resourceType, mipmap, true, true);
    }

    CCText table(path);
    table += ".data";
    CCData data;
    // Without its glyph table a page draws no text at all: a missing one stops the program with
    // the file's name rather than leaving every label blank.
    const int size = resourceType == Resource_Packaged ? CCFileManager::GetPackagedFile(table.get(), data, true)
                                                       : CCFileManager::GetCachedFile(table.get(), data, true);
    if (size > 0)
    {
        parseLetters(data.buffer);
    }
    return true;
}
