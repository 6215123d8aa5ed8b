/*
 * Implements owned text and byte buffers, and the stepwise approach of values to a target.
 * Assigning, appending and most cutting of text end in set or append, which keep the length and
 * the closing zero in step. Both accept characters from the very buffer they write to, so a text
 * can be cut in place. Given a null pointer, they leave the old value alone.
 */
#include "CCBaseTypes.h"

#include <stdio.h>

static bool pointsInto(const char *text, const char *buffer, int bufferSize)
{
    return buffer != nullptr && text >= buffer && text < buffer + bufferSize;
}

CCText::CCText(const char *text)
{
    set(text);
}

CCText::CCText(const CCText &other)
{
    if (other.buffer != nullptr)
    {
        set(other.buffer, other.length);
    }
}

CCText::~CCText()
{
    free(buffer);
}

CCText &CCText::operator=(const CCText &other)
{
    // Assigning a text without a buffer clears this one, whereas assigning a null char pointer
    // changes nothing. Self-assignment takes neither branch.
    if (this != &other && other.buffer != nullptr)
    {
        set(other.buffer, other.length);
    }
    else if (other.buffer == nullptr && buffer != nullptr)
    {
        clear();
    }
    return *this;
}

CCText &CCText::operator=(const char *text)
{
    set(text);
    return *this;
}

void CCText::set(const char *text)
{
    if (text == nullptr)
    {
        return;
    }
    set(text, static_cast<int>(strlen(text)));
}

void CCText::set(const char *text, int count)
{
    if (text == nullptr)
    {
        return;
    }
    // Asks for room for at least 31 characters and the zero: 5 characters need 32 bytes, 40 need
    // 41. A larger buffer is kept and reused.
    const int needed = (count > 31 ? count : 31) + 1;
    if (bufferSize < needed)
    {
        // Allocate first: the new value may be a piece of the old buffer.
        char *grown = static_cast<char *>(malloc(static_cast<size_t>(needed)));
        CCASSERT(grown != nullptr);
        memcpy(grown, text, static_cast<size_t>(count));
        free(buffer);
        buffer = grown;
        bufferSize = needed;
    }
    else
    {
        // The ranges may overlap, as when splitAfter keeps the tail of this same text, so memcpy
        // would not do.
        memmove(buffer, text, static_cast<size_t>(count));
    }
    buffer[count] = 0;
    length = count;
}

void CCText::append(const char *text, int count)
{
    if (text == nullptr)
    {
        return;
    }
    if (length == 0)
    {
        set(text, count);
        return;
    }
    const int needed = length + count + 1;
    if (bufferSize < needed)
    {
        char *grown = static_cast<char *>(malloc(static_cast<size_t>(needed)));
        CCASSERT(grown != nullptr);
        memcpy(grown, buffer, static_cast<size_t>(length));
        // The appended text may be this text itself; copy it before the old buffer goes.
        memcpy(grown + length, text, static_cast<size_t>(count));
        free(buffer);
        buffer = grown;
        bufferSize = needed;
    }
    else
    {
        memmove(buffer + length, text, static_cast<size_t>(count));
    }
    length += count;
    buffer[length] = 0;
}

CCText &CCText::operator+=(const char *text)
{
    if (text != nullptr)
    {
        append(text, static_cast<int>(strlen(text)));
    }
    return *this;
}

CCText &CCText::operator+=(const CCText &other)
{
    if (other.buffer != nullptr)
    {
        append(other.buffer, other.length);
    }
    return *this;
}

CCText &CCText::operator+=(int value)
{
    char formatted[32];
    snprintf(formatted, sizeof(formatted), "%i", value);
    return *this += formatted;
}

CCText &CCText::operator+=(float value)
{
    char formatted[64];
    snprintf(formatted, sizeof(formatted), "%f", static_cast<double>(value));
    return *this += formatted;
}

CCText &CCText::operator+=(char value)
{
    char formatted[2] = {value, 0};
    append(formatted, 1);
    return *this;
}

bool CCText::operator==(const char *other) const
{
    // A text without characters equals nothing, not even an empty string.
    if (length == 0 || buffer == nullptr || other == nullptr)
    {
        return false;
    }
    return strcmp(buffer, other) == 0;
}

void CCText::replaceChars(char from, char to)
{
    for (int i = 0; i < length; ++i)
    {
        if (buffer[i] == from)
        {
            buffer[i] = to;
        }
    }
}

// Cuts the text in place: the first character of each match becomes zero and the pieces point into
// this buffer, so they last only while it is unchanged. The caller deletes just the list.
// Splitting a,b,,c at commas gives a, b, an empty piece and c; with firstOnly, a and b,,c.
CCList<char *> *CCText::split(const char *pattern, bool firstOnly)
{
    CCList<char *> *pieces = new CCList<char *>();
    if (buffer == nullptr)
    {
        return pieces;
    }
    pieces->allocate(16);
    pieces->add(buffer);
    if (pattern == nullptr || pattern[0] == 0)
    {
        return pieces;
    }
    const size_t patternLength = strlen(pattern);
    char *current = buffer;
    while (true)
    {
        char *found = strstr(current, pattern);
        if (found == nullptr)
        {
            break;
        }
        *found = 0;
        current = found + patternLength;
        pieces->add(current);
        if (firstOnly)
        {
            break;
        }
    }
    return pieces;
}

void CCText::splitBefore(const CCText &source, const char *pattern)
{
    CCASSERT(source.buffer != nullptr);
    if (source.buffer == nullptr)
    {
        return;
    }
    // Without a match the whole source is taken. In key=value the equals sign is 3 characters in,
    // so key is copied.
    const char *found = (pattern != nullptr && pattern[0] != 0) ? strstr(source.buffer, pattern) : nullptr;
    const int count = found != nullptr ? static_cast<int>(found - source.buffer) : source.length;
    set(source.buffer, count);
}

void CCText::splitAfter(const CCText &source, const char *pattern)
{
    if (source.buffer == nullptr || pattern == nullptr || pattern[0] == 0)
    {
        return;
    }
    const char *found = strstr(source.buffer, pattern);
    // Unlike in splitBefore, a missing pattern leaves the destination as it was.
    if (found == nullptr)
    {
        return;
    }
    const char *after = found + strlen(pattern);
    set(after, source.length - static_cast<int>(after - source.buffer));
}

void CCText::splitBetween(CCText &source, const char *start, const char *end)
{
    // The source is cut down too: a[b]c between the brackets becomes b]c, then b, and both texts
    // end as b. Without the start mark, the piece begins at the start of the source.
    source.splitAfter(source, start);
    source.splitBefore(source, end);
    set(source.buffer, source.length);
}

void CCText::clearBetween(const char *start, const char *end)
{
    if (buffer == nullptr || start == nullptr || end == nullptr || start[0] == 0)
    {
        return;
    }
    const char *startAt = strstr(buffer, start);
    if (startAt == nullptr)
    {
        return;
    }
    // The value runs from the start mark to the first end mark after it (to the end of the
    // text when there is none), so a mark earlier in the text cannot cut the wrong piece.
    const char *valueAt = startAt + strlen(start);
    const char *endAt = end[0] != 0 ? strstr(valueAt, end) : nullptr;
    CCText result;
    // Both marks stay: id=42;x between id= and ; becomes id=;x.
    result.set(buffer, static_cast<int>(valueAt - buffer));
    if (endAt != nullptr)
    {
        result += endAt;
    }
    *this = result;
}

void CCText::removeBetween(const char *start, const char *end)
{
    if (buffer == nullptr)
    {
        return;
    }
    // split writes zeros into the text it cuts, so a copy is cut and this text stays whole if the
    // start mark is missing.
    CCText copy(*this);
    CCList<char *> *pieces = copy.split(start);
    if (pieces->length >= 2)
    {
        CCText first(pieces->items[0]);
        CCText second(pieces->items[1]);
        CCText rest;
        // Here the marks go too: a<b>c becomes ac. Without an end mark, rest stays empty and only
        // the part before the start mark is kept.
        rest.splitAfter(second, end);
        first += rest;
        *this = first;
    }
    delete pieces;
}

void CCText::lastWord(const char *text, CCText &out)
{
    CCText copy(text != nullptr ? text : "");
    CCList<char *> *pieces = copy.split(" ");
    if (pieces->length > 0)
    {
        out = pieces->items[pieces->length - 1];
    }
    else
    {
        out = "";
    }
    delete pieces;
}

bool CCText::Equals(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
    {
        return false;
    }
    return strcmp(a, b) == 0;
}

bool CCText::Contains(const char *text, const char *pattern)
{
    if (text == nullptr || pattern == nullptr)
    {
        return false;
    }
    return strstr(text, pattern) != nullptr;
}

bool CCText::StartsWith(const char *text, const char *pattern)
{
    if (text == nullptr || pattern == nullptr)
    {
        return false;
    }
    // strstr finds the first match, so it returns text itself exactly when the pattern stands at
    // the start. An empty pattern matches.
    return strstr(text, pattern) == text;
}

CCData::~CCData()
{
    free(buffer);
}

// length counts the closing zero, so 5 bytes give 6. Storage comes in steps of 32: size 10
// allocates 32 bytes, size 31 allocates 64. Growing discards the old content, so callers write
// theirs afterwards.
void CCData::setSize(int size)
{
    if (size < 0)
    {
        size = 0;
    }
    length = size + 1;
    if (length > allocated)
    {
        free(buffer);
        allocated = ((size + 1) / 32 + 1) * 32;
        buffer = static_cast<char *>(malloc(static_cast<size_t>(allocated)));
        CCASSERT(buffer != nullptr);
    }
    buffer[size] = 0;
}

void CCData::set(const char *bytes, int size)
{
    if (bytes == nullptr)
    {
        return;
    }
    if (pointsInto(bytes, buffer, allocated))
    {
        // Keep a piece of ourselves: copy it aside before the buffer may be replaced.
        CCData copy;
        // The nested call goes no deeper: copy has no buffer yet that bytes could lie in.
        copy.set(bytes, size);
        set(copy.buffer, size);
        return;
    }
    setSize(size);
    if (size > 0)
    {
        memcpy(buffer, bytes, static_cast<size_t>(size));
    }
}

void CCData::release()
{
    free(buffer);
    buffer = nullptr;
    length = 0;
    allocated = 0;
}

// The last step assigns target itself, so the equality test is exact. From 0 to 1 by 0.4 the
// values are 0.4, 0.8 and 1, each returning true; the fourth call returns false. With an amount of
// zero the value never arrives and the result stays true.
bool CCToTarget(float &current, float target, float amount)
{
    if (current == target)
    {
        return false;
    }
    if (current > target)
    {
        current = current - amount > target ? current - amount : target;
    }
    else
    {
        current = current + amount < target ? current + amount : target;
    }
    return true;
}

bool CCToTarget(CCColour &current, const CCColour &target, float amount)
{
    bool moving = false;
    moving |= CCToTarget(current.red, target.red, amount);
    moving |= CCToTarget(current.green, target.green, amount);
    moving |= CCToTarget(current.blue, target.blue, amount);
    moving |= CCToTarget(current.alpha, target.alpha, amount);
    return moving;
}

// The axes step separately, not along a straight line: from 0,0,0 to 1,4,0 by 1, x arrives after
// one call and y after four.
bool CCToTarget(CCVector3 &current, const CCVector3 &target, float amount)
{
    bool moving = false;
    moving |= CCToTarget(current.x, target.x, amount);
    moving |= CCToTarget(current.y, target.y, amount);
    moving |= CCToTarget(current.z, target.z, amount);
    return moving;
}
