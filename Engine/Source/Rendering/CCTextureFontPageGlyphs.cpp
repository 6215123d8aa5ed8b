// The glyph table of a font page and the measuring of text: everything of a font page that
// needs no GL, kept apart from the drawing.
#include "CCTextureFontPage.h"

#include "CCHostServices.h"

#include <string.h>

#include <charconv>

CCTextureFontPage::CCTextureFontPage(const char *fontName) : name(fontName)
{
}

// Newline and bytes from 128 up have no entry here and give null, so callers test the result
// before reading a size. Any other byte, control characters included, yields a pointer into the
// page's own table.
const CCTextureFontPage::Letter *CCTextureFontPage::getLetter(unsigned char character) const
{
    if (character == '\n' || character >= 128)
    {
        return nullptr;
    }
    return &letters[character];
}

// For text that could not be shaped: a UTF-8 lead byte becomes '?', while continuation bytes (0x80
// to 0xBF) fall through to getLetter and give null. A character of several bytes thus shows one
// '?': 0xC3 0xA9 gives '?' and then nothing.
const CCTextureFontPage::Letter *CCTextureFontPage::pageGlyph(unsigned char character) const
{
    if (character >= 0xC0)
    {
        return &letters[static_cast<unsigned char>('?')];
    }
    return getLetter(character);
}

float CCTextureFontPage::getCharacterWidth(unsigned char character, float size) const
{
    const Letter *letter = getLetter(character);
    return letter != nullptr ? letter->size[0] * size : 0.0f;
}

// A hash of a line's bytes (FNV-1a), so that a line is found again without copying it.
static uint64_t hashLine(const char *font, const char *text, int length)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char *at = font; *at != 0; ++at)
    {
        hash = (hash ^ static_cast<unsigned char>(*at)) * 1099511628211ull;
    }
    // A separator UTF-8 never uses, so that font "ab" with text "c" does not hash the same bytes
    // as font "a" with text "bc".
    hash = (hash ^ 0xFFu) * 1099511628211ull;
    for (int i = 0; i < length; ++i)
    {
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    }
    return hash;
}

// Null means the caller must fall back to the page's own glyphs. The line is shared, so one still
// held by a caller outlives its eviction from the cache.
std::shared_ptr<const CCShapedLine> CCShapedLineCache::get(const char *font, const char *text, int length)
{
    CCTextShaper *shaper = CCTextShaper::GetShaper();
    if (shaper == nullptr || font == nullptr)
    {
        return nullptr;
    }
    // Lines shaped under an earlier generation of the shaper are all dropped before the lookup, so
    // none of them can be returned.
    if (generation != CCTextShaper::Generation())
    {
        entries.clear();
        generation = CCTextShaper::Generation();
    }
    const uint64_t hash = hashLine(font, text, length);
    const auto found = entries.find(hash);
    // Equal hashes do not prove equal texts, so the length and bytes are compared as well before
    // the stored line is used.
    if (found != entries.end() && found->second.text.size() == static_cast<size_t>(length) &&
        memcmp(found->second.text.data(), text, static_cast<size_t>(length)) == 0)
    {
        found->second.lastUse = ++uses;
        return found->second.line;
    }

    std::shared_ptr<CCShapedLine> line = std::make_shared<CCShapedLine>();
    if (!shaper->shapeLine(font, text, length, *line))
    {
        // A failed shaping is stored as a null line, so the same text is not shaped again on each
        // call.
        line.reset();
    }
    // Only a new key needs a free place. When the hash was found with a different text, that entry
    // is overwritten below and the map does not grow.
    if (found == entries.end() && entries.size() >= Capacity)
    {
        auto oldest = entries.begin();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        {
            if (entry->second.lastUse < oldest->second.lastUse)
            {
                oldest = entry;
            }
        }
        entries.erase(oldest);
    }
    Entry &entry = entries[hash];
    entry.text.assign(text, static_cast<size_t>(length));
    entry.line = line;
    entry.lastUse = ++uses;
    return line;
}

// The caller provides room for MaxLines entries. At least one line is returned, even for empty
// text, and a trailing newline opens an empty last line: "ab\n" gives the ranges 0 to 2 and 3 to
// 3.
int CCTextureFontPage::layoutLines(const char *text, int length, float size, Line *lines) const
{
    length = ClampTextLength(text, length);
    int count = 0;
    int start = 0;
    while (true)
    {
        Line &line = lines[count++];
        // Width and height are built up from zero below, so whatever the caller's array held must
        // be cleared first.
        line = Line();
        line.start = start;
        int end = start;
        bool ascii = true;
        while (end < length && text[end] != '\n' && text[end] != 0)
        {
            ascii = ascii && static_cast<unsigned char>(text[end]) < 128;
            end++;
        }
        line.end = end;
        // A line of pure ASCII is measured from the page's table and never reaches the shaper or
        // its cache.
        if (!ascii)
        {
            line.shaped = shapedLines.get(name.get(), text + start, end - start);
        }
        if (line.shaped != nullptr)
        {
            line.width = line.shaped->width * size;
            // A shaped line takes the page's common line height whatever its glyphs are; the
            // unshaped branch takes the tallest glyph actually in the line.
            line.height = line.shaped->glyphs.empty() ? 0.0f : lineHeight * size;
        }
        else
        {
            for (int i = start; i < end; ++i)
            {
                const Letter *letter = pageGlyph(static_cast<unsigned char>(text[i]));
                if (letter == nullptr)
                {
                    continue;
                }
                line.width += letter->size[0] * size;
                const float height = letter->size[1] * size;
                if (height > line.height)
                {
                    line.height = height;
                }
            }
        }
        // ClampTextLength has already kept the text to MaxLines lines.
        if (end >= length || text[end] != '\n' || count == MaxLines)
        {
            return count;
        }
        start = end + 1;
    }
}

// Gives the width of the first line, not of the widest one.
float CCTextureFontPage::getWidth(const char *text, int length, float size) const
{
    Line lines[MaxLines];
    layoutLines(text, length, size, lines);
    return lines[0].width;
}

float CCTextureFontPage::getHeight(const char *text, int length, float size) const
{
    Line lines[MaxLines];
    const int count = layoutLines(text, length, size, lines);
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        total += lines[i].height;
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
        // Leaves the length below MaxTextLength. text[length] is now the first byte left out; if
        // it is a continuation byte, its character began earlier and has to go as a whole.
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
        // Cutting at newline number MaxLines leaves one newline fewer, which makes exactly
        // MaxLines lines.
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
    // A missing or malformed field counts as 0, and the cursor still moves past the next comma, so
    // the fields after it keep their places.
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

// The line's position is the character code: the first line describes glyph 0. An empty line still
// uses up a glyph and sets it to zeros; glyphs beyond the last line keep what they had.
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
        // Scaled so that a sixteenth of the page is size 1: from 0.25 to 0.3125 is 0.0625, times
        // 16 gives 1.0.
        letter.size[0] = (letter.end[0] - letter.start[0]) * 16.0f;
        letter.size[1] = (letter.end[1] - letter.start[1]) * 16.0f;
        // Without a final newline this stays on the terminating zero, which ends the loop.
        lineStart = *lineEnd == '\n' ? lineEnd + 1 : lineEnd;
    }
    lineHeight = 0.0f;
    // The tallest printable ASCII glyph, 32 to 126, sets the height layoutLines gives to shaped
    // lines.
    for (int glyph = 32; glyph < 127; ++glyph)
    {
        lineHeight = letters[glyph].size[1] > lineHeight ? letters[glyph].size[1] : lineHeight;
    }
}
