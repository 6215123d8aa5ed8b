// The glyph table of a font page and the measuring of text: everything of a font page that
// needs no GL, kept apart from the drawing.
#include "CCTextureFontPage.h"

#include <string.h>

#include <charconv>

CCTextureFontPage::CCTextureFontPage(const char *fontName) : name(fontName)
{
}

const CCTextureFontPage::Letter *CCTextureFontPage::getLetter(unsigned char character) const
{
    if (character == '\n')
    {
        return nullptr;
    }
    if (character < 128)
    {
        return &letters[character];
    }
    // The lead byte of the two-byte characters U+0080 to U+00BF; their second byte is skipped.
    if (character == 0xC2)
    {
        return &letters[0];
    }
    return nullptr;
}

float CCTextureFontPage::getCharacterWidth(unsigned char character, float size) const
{
    const Letter *letter = getLetter(character);
    return letter != nullptr ? letter->size[0] * size : 0.0f;
}

float CCTextureFontPage::getWidth(const char *text, int length, float size) const
{
    float width = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const unsigned char character = static_cast<unsigned char>(text[i]);
        if (character == '\n' || character == 0)
        {
            break;
        }
        width += getCharacterWidth(character, size);
    }
    return width;
}

int CCTextureFontPage::measureLines(const char *text, int length, float size, float *widths, float *heights) const
{
    int line = 0;
    widths[0] = 0.0f;
    heights[0] = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const unsigned char character = static_cast<unsigned char>(text[i]);
        if (character == 0)
        {
            break;
        }
        if (character == '\n')
        {
            if (line + 1 >= MaxLines)
            {
                break;
            }
            line++;
            widths[line] = 0.0f;
            heights[line] = 0.0f;
            continue;
        }
        const Letter *letter = getLetter(character);
        if (letter == nullptr)
        {
            continue;
        }
        widths[line] += letter->size[0] * size;
        const float height = letter->size[1] * size;
        if (height > heights[line])
        {
            heights[line] = height;
        }
    }
    return line + 1;
}

float CCTextureFontPage::getHeight(const char *text, int length, float size) const
{
    float widths[MaxLines], heights[MaxLines];
    const int lines = measureLines(text, length, size, widths, heights);
    float total = 0.0f;
    for (int i = 0; i < lines; ++i)
    {
        total += heights[i];
    }
    return total;
}

int CCTextureFontPage::ClampTextLength(const char *text, int length)
{
    if (text == nullptr || length <= 0)
    {
        return 0;
    }
    if (length >= MaxTextLength)
    {
        length = MaxTextLength - 1;
        // Cut before the character the cut would split, not inside it.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        {
            length--;
        }
    }
    int newlines = 0;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] == '\n' && ++newlines == MaxLines)
        {
            return i;
        }
    }
    return length;
}

// A decimal number as the glyph tables write it, whatever the process's locale.
static float parseNumber(const char *&cursor, const char *end)
{
    while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
    {
        cursor++;
    }
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(cursor, end, value);
    if (result.ec != std::errc())
    {
        value = 0.0f;
    }
    cursor = result.ptr;
    while (cursor < end && *cursor != ',')
    {
        cursor++;
    }
    if (cursor < end)
    {
        cursor++;
    }
    return value;
}

void CCTextureFontPage::parseLetters(const char *data)
{
    if (data == nullptr)
    {
        return;
    }
    const char *lineStart = data;
    for (int glyph = 0; glyph < 256 && *lineStart != '\0'; ++glyph)
    {
        const char *lineEnd = strchr(lineStart, '\n');
        if (lineEnd == nullptr)
        {
            lineEnd = lineStart + strlen(lineStart);
        }
        const char *cursor = lineStart;
        Letter &letter = letters[glyph];
        letter.start[0] = parseNumber(cursor, lineEnd);
        letter.start[1] = parseNumber(cursor, lineEnd);
        letter.end[0] = parseNumber(cursor, lineEnd);
        letter.end[1] = parseNumber(cursor, lineEnd);
        letter.size[0] = (letter.end[0] - letter.start[0]) * 16.0f;
        letter.size[1] = (letter.end[1] - letter.start[1]) * 16.0f;
        lineStart = *lineEnd == '\n' ? lineEnd + 1 : lineEnd;
    }
}
