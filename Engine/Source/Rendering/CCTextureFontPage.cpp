#include "CCTextureFontPage.h"

#include "CCEngine.h"
#include "CCOpenGL.h"
#include "CCRenderer.h"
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

void CCTextureFontPage::renderText3D(const char *text, int length, float x, float y, float z, float size, bool centred)
{
    // Names and titles come from outside: over-long text is cut, never refused.
    length = ClampTextLength(text, length);
    if (length == 0)
    {
        return;
    }

    // The glyph quads wind the other way round from squares.
    glCullFace(GL_FRONT);
    bindTexturePage();

    float widths[MaxLines], heights[MaxLines];
    const int lines = measureLines(text, length, size, widths, heights);
    float totalHeight = 0.0f;
    for (int i = 0; i < lines; ++i)
    {
        totalHeight += heights[i];
    }

    static float texCoords[8];
    int line = 0;
    float lineTop = y + totalHeight * 0.5f;
    float cx = centred ? x - widths[0] * 0.5f : x;
    for (int i = 0; i < length; ++i)
    {
        const unsigned char character = static_cast<unsigned char>(text[i]);
        if (character == 0)
        {
            break;
        }
        if (character == '\n')
        {
            if (line + 1 >= lines)
            {
                break;
            }
            lineTop -= heights[line];
            line++;
            cx = centred ? x - widths[line] * 0.5f : x;
            continue;
        }
        const Letter *letter = getLetter(character);
        if (letter == nullptr)
        {
            continue;
        }
        const float w = letter->size[0] * size;
        const float h = letter->size[1] * size;
        useGlyphTexCoords(*letter, texCoords);
        CCRenderSquare(CCVector3(cx, lineTop, -z), CCVector3(cx + w, lineTop - h, z));
        cx += w;
    }

    glCullFace(GL_BACK);
}

void CCTextureFontPage::renderText2D(const char *text, int length, float x, float y, bool centred, float size)
{
    length = ClampTextLength(text, length);
    if (length == 0)
    {
        return;
    }
    bindTexturePage();

    float widths[MaxLines], heights[MaxLines];
    const int lines = measureLines(text, length, size, widths, heights);
    float widest = 0.0f;
    for (int i = 0; i < lines; ++i)
    {
        widest = widths[i] > widest ? widths[i] : widest;
    }

    // Later lines go below the first, each starting at the same x.
    static float texCoords[8];
    const float startX = centred ? x - widest * 0.5f : x;
    float cx = startX;
    float cy = y;
    int line = 0;
    for (int i = 0; i < length; ++i)
    {
        const unsigned char character = static_cast<unsigned char>(text[i]);
        if (character == 0)
        {
            break;
        }
        if (character == '\n')
        {
            if (line + 1 >= lines)
            {
                break;
            }
            cy += heights[line];
            line++;
            cx = startX;
            continue;
        }
        const Letter *letter = getLetter(character);
        if (letter == nullptr)
        {
            continue;
        }
        const float w = letter->size[0] * size;
        const float h = letter->size[1] * size;
        useGlyphTexCoords(*letter, texCoords);
        CCRenderRectangle(cx, cy, cx + w, cy + h, false);
        cx += w;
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
