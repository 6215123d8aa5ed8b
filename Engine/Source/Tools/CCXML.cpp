/*
 * Turns a text buffer into a tree of elements without copying: nodes hold a pointer and offsets
 * into the document's buffer, and zero bytes written there make C strings of names and values.
 * Loading fills the buffer, then parseData() blanks control characters, replaces the old tree and
 * starts the root node, which parses its children recursively. Nodes share the document's cursor,
 * end and failed flag, so an error deep down also stops the loops above it. Lookups rely on the
 * cuts splitTag() made during parsing. Another load frees the nodes, so node pointers kept from
 * before are then stale.
 */
#include "CCXML.h"

#include "Tools/CCFileManager.h"

#include <stdio.h>

// Assertions here report this name with fixed positions: the numbers are the positions the
// program has always reported, not lines of this file.
static const char *xmlFile = "../../Engine/Source/Tools/CCXML.cpp";

// Nesting beyond this is not a data file of ours; it would only exhaust the stack.
static const int maximumDepth = 256;

// Handed out by value() for an element without an end tag, so callers get an empty string instead
// of null.
static char emptyText[1] = {0};

// Frees the subtree and the siblings after this node. Recursion follows depth alone, which parse()
// limits, so deleting the root releases the whole tree.
XMLNode::~XMLNode()
{
    delete firstChild;
    // Siblings are freed in a loop: a long list must not recurse once per element.
    XMLNode *sibling = nextSibling;
    while (sibling != nullptr)
    {
        // The link is read and cleared before the delete; otherwise the sibling's own destructor
        // would free the rest of the list and this loop would go on with a freed node.
        XMLNode *next = sibling->nextSibling;
        sibling->nextSibling = nullptr;
        delete sibling;
        sibling = next;
    }
}

// Writes the terminator over the '>' at text[textLength]. Blanks outside strings are zero since
// splitTag(), so the result stops after the name and leaves the attributes out.
const char *XMLNode::name()
{
    CCAssert(text != nullptr, xmlFile, 231, "XMLNode not valid");
    text[textLength] = 0;
    return text;
}

// Cuts the content at the '<' of the end tag. For "<a>hi</a>", text starts at the 'a', textLength
// is 1 and closed is 4, so text[4] becomes zero and text + 2 reads "hi". The content also stops at
// an earlier zero, such as one that a child's name() has written into it.
const char *XMLNode::value()
{
    CCAssert(text != nullptr, xmlFile, 239, "XMLNode not valid");
    if (closed == 0)
    {
        return emptyText;
    }
    text[closed] = 0;
    return text + textLength + 1;
}

bool XMLNode::isName(const char *expected)
{
    return CCText::Equals(name(), expected);
}

bool XMLNode::nameContains(const char *part)
{
    return CCText::Contains(name(), part);
}

// Searches the cut-up tag for name=" and returns the byte after the quote; the value ends at its
// closing quote, which splitTag() zeroed. In b id="7" the pattern matches at offset 2 and the
// result is text + 6, "7".
const char *XMLNode::findAttribute(const char *attributeName)
{
    if (text == nullptr || attributeName == nullptr)
    {
        return nullptr;
    }
    char pattern[128];
    const int patternLength = snprintf(pattern, sizeof(pattern), "%s=\"", attributeName);
    // snprintf returns the length it would have needed, so the clamp keeps the comparison inside
    // the pattern buffer.
    const int length = patternLength < static_cast<int>(sizeof(pattern)) ? patternLength : static_cast<int>(sizeof(pattern)) - 1;
    for (int i = 1; i + length <= textLength; ++i)
    {
        // The zero in front marks the start of an attribute; without this test, looking for "id"
        // would also match the end of "grid".
        if (text[i - 1] == 0 && memcmp(text + i, pattern, static_cast<size_t>(length)) == 0)
        {
            return text + i + length;
        }
    }
    return nullptr;
}

// A found value points into the document's buffer; the fallback is passed back as given. The typed
// readers below call this with warn off and print their own message.
const char *XMLNode::attribute(const char *attributeName, const char *fallback, bool warn)
{
    const char *found = findAttribute(attributeName);
    if (found != nullptr)
    {
        return found;
    }
    if (warn)
    {
        printf("XMLNode::Attribute(\"%s\") : WARNING! Attribute doesn't exist\n", attributeName);
    }
    return fallback;
}

bool XMLNode::AttributeIs(const char *attributeName, const char *expected)
{
    const char *found = attribute(attributeName, nullptr, false);
    if (found == nullptr)
    {
        printf("XMLNode::AttributeIs(...) : WARNING! Attribute \"%s\" is missing\n", attributeName);
        return false;
    }
    return CCText::Equals(found, expected);
}

// The fallback stands for a missing attribute; one that is present but not "true" gives false,
// whatever the fallback.
bool XMLNode::AttributeBool(const char *attributeName, bool fallback, bool warn)
{
    const char *found = attribute(attributeName, nullptr, false);
    if (found == nullptr)
    {
        if (warn)
        {
            printf("XMLNode::AttributeBool(...) : WARNING! Attribute \"%s\" is missing\n", attributeName);
        }
        return fallback;
    }
    return CCText::Equals(found, "true");
}

float XMLNode::AttributeFloat(const char *attributeName, float fallback, bool warn)
{
    const char *found = attribute(attributeName, nullptr, false);
    if (found == nullptr)
    {
        if (warn)
        {
            printf("XMLNode::AttributeFloat(...) : WARNING! Attribute \"%s\" is missing\n", attributeName);
        }
        return fallback;
    }
    return static_cast<float>(atof(found));
}

// The fallback covers a missing attribute alone: atoi gives 0 for text that doesn't start with a
// number, as atof does in the float readers.
int XMLNode::AttributeInt(const char *attributeName, int fallback, bool warn)
{
    const char *found = attribute(attributeName, nullptr, false);
    if (found == nullptr)
    {
        if (warn)
        {
            printf("XMLNode::AttributeInt(...) : WARNING! Attribute \"%s\" is missing\n", attributeName);
        }
        return fallback;
    }
    return atoi(found);
}

// Leaves out untouched and prints nothing when the attribute is missing, so the caller sets its
// default beforehand.
void XMLNode::AttributeFloat(const char *attributeName, float &out)
{
    const char *found = attribute(attributeName, nullptr, false);
    if (found != nullptr)
    {
        out = static_cast<float>(atof(found));
    }
}

// Zeroes separators in place once the tag's length is known. The tag img src="a b" keeps the blank
// inside the quotes and loses the one after img and the closing quote.
void XMLNode::splitTag()
{
    bool inString = false;
    for (int i = 0; i < textLength; ++i)
    {
        char &c = text[i];
        if (inString)
        {
            if (c == '\\')
            {
                ++i;
            }
            else if (c == '"')
            {
                c = 0;
                inString = false;
            }
        }
        else if (c == '"')
        {
            // The opening quote stays, because findAttribute() matches it as part of its pattern.
            inString = true;
        }
        else if (c == ' ')
        {
            c = 0;
        }
        else if (c == '/' && i == textLength - 1)
        {
            // The slash of a self-closing element is not part of its name.
            c = 0;
        }
    }
}

// Length of a name that ends at a blank, a zero or (for end tags) a '>', within limit bytes.
static int nameLength(const char *start, const char *limit, bool endTag)
{
    const char *c = start;
    while (c < limit && *c != ' ' && *c != 0 && !(endTag && *c == '>'))
    {
        ++c;
    }
    return static_cast<int>(c - start);
}

// Reads one element from the shared cursor. A null text means its '<' has not come yet, a zero
// textLength that the start tag is still open, and a nonzero closed that the end tag has begun.
// After a declaration the loop goes on, so the declaration becomes the root and the top element
// its child.
bool XMLNode::parse(XMLDocument &document, int depth)
{
    if (depth > maximumDepth)
    {
        document.fail("XMLNode::Parse(...) : ERROR! Elements are nested too deeply!\n\n--> %s\n", document.cursor);
        return false;
    }
    bool inString = false;
    bool inComment = false;
    XMLNode *lastChild = nullptr;
    while (document.cursor < document.end && !document.failed)
    {
        char *c = document.cursor;
        const char next = c + 1 < document.end ? c[1] : 0;
        if (inComment)
        {
            if (document.end - c >= 3 && c[0] == '-' && c[1] == '-' && c[2] == '>')
            {
                inComment = false;
                document.cursor = c + 3;
            }
            else
            {
                document.cursor++;
            }
            continue;
        }
        if (*c == '<' && !inString)
        {
            if (text == nullptr)
            {
                if (next == '/')
                {
                    document.fail("XMLNode::Parse(...) : ERROR! Found end tag without a starting tag!\n\n--> %s\n", c);
                    return false;
                }
                if (next == '!')
                {
                    // Whatever starts with "<!" is skipped as a comment up to the next "-->".
                    inComment = true;
                    document.cursor = c + 2;
                    continue;
                }
                text = c + 1;
                document.cursor = c + 1;
                continue;
            }
            if (next == '/')
            {
                if (textLength > 0)
                {
                    const int ownLength = nameLength(text, text + textLength, false);
                    const int endLength = nameLength(c + 2, document.end, true);
                    // Comparing the lengths first keeps memcmp inside the data, and stops "item"
                    // from matching "items".
                    if (ownLength != endLength || memcmp(text, c + 2, static_cast<size_t>(ownLength)) != 0)
                    {
                        char open[128];
                        snprintf(open, sizeof(open), "%.*s", ownLength < 127 ? ownLength : 127, text);
                        document.fail("XMLNode::Parse(...) : ERROR! Found end tag that didn't match our starting tag!\n\nOpen  = <%s>\nClose = %s\n\n",
                                      open, c);
                        return false;
                    }
                }
                // Marks where the content ends. The loop then steps over the slash and the name,
                // and the '>' that follows finishes the element.
                closed = static_cast<int>(c - text);
                document.cursor = c + 1;
                continue;
            }
            if (next == '!')
            {
                inComment = true;
                document.cursor = c + 2;
                continue;
            }
            // The child is linked before it parses, so a failed parse leaves it in the tree to be
            // freed with the rest.
            XMLNode *child = new XMLNode();
            if (lastChild == nullptr)
            {
                firstChild = child;
            }
            else
            {
                lastChild->nextSibling = child;
            }
            lastChild = child;
            document.cursor = c;
            // The cursor still stands on the '<', which the child takes as its own start. Its
            // result can be ignored, since a failure sets the flag this loop tests.
            child->parse(document, depth + 1);
            continue;
        }
        if (*c == '>' && !inString)
        {
            if (closed != 0)
            {
                document.cursor = c + 1;
                return true;
            }
            if (text == nullptr)
            {
                document.fail("XMLNode::Parse(...) : ERROR! Found '>' that didn't belong!\n\n--> %s\n", c);
                return false;
            }
            // The start tag already has its '>', so a bare one in the content is refused.
            if (textLength != 0)
            {
                document.fail("XMLNode::Parse(...) : ERROR! Already finished parsing the tag!\n\n--> %s\n", c);
                return false;
            }
            textLength = static_cast<int>(c - text);
            if (textLength == 0)
            {
                document.fail("XMLNode::Parse(...) : ERROR! Empty tag!\n\n--> %s\n", c);
                return false;
            }
            // Has to be read before splitTag(), which zeroes the slash. With "<a/>" textLength is
            // 2, the name becomes "a" and closed stays 0, so value() is empty.
            const bool selfClosing = c[-1] == '/';
            splitTag();
            document.cursor = c + 1;
            if (selfClosing)
            {
                return true;
            }
            continue;
        }
        if (*c == '\\' && next == '"' && !inString)
        {
            document.fail("XMLNode::Parse(...) : ERROR! Found invalid syntax inside tag but not in string!\n\n--> %s\n", c);
            return false;
        }
        // Quotes count in content as well as in tags: between a pair, '<' and '>' are plain text.
        if (*c == '"')
        {
            inString = !inString;
        }
        document.cursor++;
    }
    // The data ran out inside an element, a tag, a string or a comment: it was cut short. A
    // declaration ("<?xml ...?>") has no end tag; what follows it counts as its content.
    const bool declaration = text != nullptr && text < document.end && *text == '?' && textLength > 0 && !inString;
    // Data without an element gets through here: the parse succeeds and leaves a root whose text
    // is null, which name() asserts against.
    if (!document.failed && ((text != nullptr && !declaration) || inComment))
    {
        document.fail("XMLNode::Parse(...) : ERROR! The data ended inside an element!\n\n--> %s\n", text != nullptr ? text : "<!--");
        return false;
    }
    return !document.failed;
}

XMLDocument::~XMLDocument()
{
    delete root;
}

// The format needs one %s, or two when more is given. The flag stays set until parseData() starts
// again.
void XMLDocument::fail(const char *format, const char *detail, const char *more)
{
    if (more != nullptr)
    {
        printf(format, detail, more);
    }
    else
    {
        printf(format, detail);
    }
    failed = true;
}

bool XMLDocument::parseData()
{
    // Control characters that separate words become blanks; bytes no text should hold end it.
    for (int i = 0; i < data.size(); ++i)
    {
        // Read as unsigned because plain char may be signed, and then a byte of 255 would compare
        // as -1.
        unsigned char &c = reinterpret_cast<unsigned char &>(data.buffer[i]);
        if (c == 9 || c == 10 || c == 12 || c == 13)
        {
            c = ' ';
        }
        else if (c == 26 || c == 27 || c == 255)
        {
            c = 0;
        }
    }
    // The buffer has been refilled by now, but the old nodes' destructors follow only their links
    // and don't read the text.
    delete root;
    root = new XMLNode();
    cursor = data.buffer;
    end = data.buffer + data.size();
    failed = false;
    if (root->parse(*this, 0))
    {
        // One root element: after it only blanks and comments may follow.
        while (cursor < end && !failed)
        {
            if (*cursor == ' ' || *cursor == 0)
            {
                cursor++;
            }
            else if (end - cursor >= 4 && memcmp(cursor, "<!--", 4) == 0)
            {
                char *close = cursor + 4;
                while (end - close >= 3 && memcmp(close, "-->", 3) != 0)
                {
                    close++;
                }
                // Fewer than three bytes left means the scan ran out before a "-->".
                if (end - close < 3)
                {
                    fail("XMLNode::Parse(...) : ERROR! The data ended inside an element!\n\n--> %s\n", cursor);
                    break;
                }
                cursor = close + 3;
            }
            else
            {
                fail("XMLNode::Parse(...) : ERROR! Found data after the root element!\n\n--> %s\n", cursor);
            }
        }
    }
    return !failed;
}

bool XMLDocument::load(const char *fileName)
{
    if (CCFileManager::GetPackagedFile(fileName, data, true) < 0)
    {
        return false;
    }
    return parseData();
}

// Null bytes or a length of zero or less are treated as empty data, which parses successfully into
// a root without text.
bool XMLDocument::loadData(const char *bytes, int length)
{
    data.set(bytes != nullptr ? bytes : "", bytes != nullptr && length > 0 ? length : 0);
    return parseData();
}

// The result belongs to the document and is also null when the root has no child.
XMLNode *XMLDocument::loadSpritePage(const char *fileName)
{
    if (!load(fileName))
    {
        return nullptr;
    }
    CCAssert(root != nullptr, xmlFile, 459, "XMLDocument::loadSpritePage(...) : ERROR! Missing XML root node");
    return root->firstChild;
}
