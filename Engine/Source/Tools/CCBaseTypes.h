// The engine's own value types: owned text, a growable list, a byte buffer, vectors,
// colours, and the roots of the object and callback hierarchies.
#ifndef CCBASETYPES_H
#define CCBASETYPES_H

#include "CCBaseTools.h"

#include <stdlib.h>
#include <string.h>

// Where the list's own invariants are checked; callers rely on these positions in reports.
#define CCLIST_ASSERT_FILE "../../Engine/Source/Tools/CCBaseTypes.h"

// A growable array. Elements are plain values (pointers or ints); the list never deletes
// what its pointers point to. Owners destruct and delete the elements themselves.
template <typename T> class CCList
{
public:
    T *items = nullptr;
    int length = 0;
    int allocated = 0;

    CCList() = default;
    explicit CCList(int capacity) { allocate(capacity); }
    ~CCList() { clear(); }

    CCList(const CCList &) = delete;
    CCList &operator=(const CCList &) = delete;

    // Makes room for at least n elements, keeping what is stored.
    void allocate(int n)
    {
        if (n > allocated)
        {
            resize(n, 105);
        }
    }

    void add(T item)
    {
        if (length == allocated)
        {
            resize(length + 16, 116);
        }
        items[length++] = item;
    }

    // Inserts at index (-1 appends), shifting the elements from index on up by one.
    void add(T item, int index)
    {
        add(item);
        if (index != -1)
        {
            CCAssert(items[length - 1] == item, CCLIST_ASSERT_FILE, 221);
            CCAssert(index >= 0 && index < length, CCLIST_ASSERT_FILE, 221);
            for (int i = length - 1; i > index; --i)
            {
                items[i] = items[i - 1];
            }
            items[index] = item;
        }
    }

    // Removes the first occurrence, keeping the order of the rest.
    bool remove(T item)
    {
        const int index = find(item);
        if (index == -1)
        {
            return false;
        }
        removeAt(index);
        return true;
    }

    void removeAt(int index)
    {
        for (int i = index; i < length - 1; ++i)
        {
            items[i] = items[i + 1];
        }
        length--;
    }

    // Takes the first element out.
    T pop()
    {
        CCAssert(length > 0, CCLIST_ASSERT_FILE, 212);
        T item = items[0];
        removeAt(0);
        return item;
    }

    int find(T item) const
    {
        for (int i = 0; i < length; ++i)
        {
            if (items[i] == item)
            {
                return i;
            }
        }
        return -1;
    }

    bool contains(T item) const { return find(item) != -1; }

    T &operator[](int index) { return items[index]; }
    const T &operator[](int index) const { return items[index]; }
    T &last() { return items[length - 1]; }

    void clear()
    {
        free(items);
        items = nullptr;
        length = 0;
        allocated = 0;
    }

    // Moves the contents into another list, leaving this one empty.
    void moveTo(CCList &other)
    {
        other.clear();
        other.items = items;
        other.length = length;
        other.allocated = allocated;
        items = nullptr;
        length = 0;
        allocated = 0;
    }

    T *begin() { return items; }
    T *end() { return items + length; }
    const T *begin() const { return items; }
    const T *end() const { return items + length; }

private:
    void resize(int capacity, int assertLine)
    {
        T *grown = static_cast<T *>(malloc(sizeof(T) * static_cast<size_t>(capacity)));
        CCAssert(grown != nullptr, CCLIST_ASSERT_FILE, assertLine);
        if (items != nullptr)
        {
            memcpy(static_cast<void *>(grown), static_cast<const void *>(items), sizeof(T) * static_cast<size_t>(length));
            free(items);
        }
        items = grown;
        allocated = capacity;
    }
};

// Deletes every element of a list of owned CCBaseType-like pointers (destruct first) and
// empties it. The list is taken from the end so that elements which unlink themselves from
// the same list on the way out never make the walk skip or repeat one.
template <typename T> void CCDestructList(CCList<T *> &list)
{
    while (list.length > 0)
    {
        T *item = list.items[list.length - 1];
        list.length--;
        item->destruct();
        delete item;
    }
    list.clear();
}

// Deletes every element of a list of owned plain pointers and empties it.
template <typename T> void CCDeleteList(CCList<T *> &list)
{
    while (list.length > 0)
    {
        T *item = list.items[list.length - 1];
        list.length--;
        delete item;
    }
    list.clear();
}

// Owned, zero-terminated text. Pieces returned by split point into the text's own buffer.
class CCText
{
public:
    int length = 0;
    char *buffer = nullptr;
    int bufferSize = 0;

    CCText() = default;
    CCText(const char *text);
    CCText(const CCText &other);
    ~CCText();

    CCText &operator=(const CCText &other);
    CCText &operator=(const char *text);

    void set(const char *text);
    // Sets the text to the first count bytes at text (which may lie in this text's own buffer).
    void set(const char *text, int count);
    void clear() { set(""); }

    CCText &operator+=(const char *text);
    CCText &operator+=(const CCText &other);
    CCText &operator+=(int value);
    CCText &operator+=(float value);
    CCText &operator+=(char value);

    bool operator==(const char *other) const;
    bool operator!=(const char *other) const { return !(*this == other); }

    // The text or "" when it was never set, so it can always be handed to C string calls.
    const char *get() const { return buffer != nullptr ? buffer : ""; }
    bool isEmpty() const { return length == 0; }

    void replaceChars(char from, char to);

    // Cuts the text in place at every occurrence of pattern (or only the first). The
    // returned list belongs to the caller; its pieces live only while the text is unchanged.
    CCList<char *> *split(const char *pattern, bool firstOnly = false);

    void splitBefore(const CCText &source, const char *pattern);
    void splitAfter(const CCText &source, const char *pattern);
    void splitBetween(CCText &source, const char *start, const char *end);
    void clearBetween(const char *start, const char *end);
    void removeBetween(const char *start, const char *end);

    // The last blank-separated word of text; empty when text is empty or null.
    static void lastWord(const char *text, CCText &out);

    static bool Equals(const char *a, const char *b);
    static bool Contains(const char *text, const char *pattern);
    static bool StartsWith(const char *text, const char *pattern);

private:
    void append(const char *text, int count);
};

// A byte buffer that always keeps a zero byte after the stored bytes, so text bodies can be
// parsed in place. length counts that zero byte.
class CCData
{
public:
    int length = 0;
    char *buffer = nullptr;
    int allocated = 0;

    CCData() = default;
    ~CCData();
    CCData(const CCData &) = delete;
    CCData &operator=(const CCData &) = delete;

    void setSize(int size);
    void set(const char *bytes, int size);
    // Frees the buffer; the data is then absent (length 0), not an empty body.
    void release();

    // Number of stored bytes, without the terminating zero.
    int size() const { return length > 0 ? length - 1 : 0; }
    bool isEmpty() const { return length <= 1; }
};

struct CCVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    CCVector3() = default;
    CCVector3(float x, float y, float z) : x(x), y(y), z(z) {}
    explicit CCVector3(float value) : x(value), y(value), z(value) {}

    CCVector3 operator+(const CCVector3 &o) const { return CCVector3(x + o.x, y + o.y, z + o.z); }
    CCVector3 operator-(const CCVector3 &o) const { return CCVector3(x - o.x, y - o.y, z - o.z); }
    CCVector3 operator*(float s) const { return CCVector3(x * s, y * s, z * s); }
    CCVector3 operator/(float s) const { return CCVector3(x / s, y / s, z / s); }
    CCVector3 &operator+=(const CCVector3 &o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    CCVector3 &operator-=(const CCVector3 &o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    CCVector3 &operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const CCVector3 &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CCVector3 &o) const { return !(*this == o); }
    void set(float nx, float ny, float nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }
};

struct CCColour
{
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;

    CCColour() = default;
    CCColour(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

    bool operator==(const CCColour &o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CCColour &o) const { return !(*this == o); }
};

// Steps every channel toward its target by at most amount; true while some channel was
// still away from its target before the step.
bool CCToTarget(CCColour &current, const CCColour &target, float amount);
bool CCToTarget(CCVector3 &current, const CCVector3 &target, float amount);
bool CCToTarget(float &current, float target, float amount);

// Root of scenes, renderables, updaters and widgets: owners call destruct() and then delete.
class CCBaseType
{
public:
    virtual ~CCBaseType() = default;
    virtual void destruct() = 0;
};

// One piece of deferred work. The queue or list holding it owns it.
class CCLambdaCallback
{
public:
    virtual ~CCLambdaCallback() = default;
    virtual void run() = 0;
    // Whether running it may change what is drawn. A queued engine job that cannot (a cached
    // reply for a person scrolled out of view) runs in a frame that is not drawn.
    virtual bool changesView() const { return true; }
};

#endif
