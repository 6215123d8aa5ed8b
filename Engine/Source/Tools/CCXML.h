// A minimal XML reader for the engine's own data files. The tree points into the loaded
// text: names and attribute values are cut out of it in place, nothing is copied.
#ifndef CCXML_H
#define CCXML_H

#include "Tools/CCBaseTypes.h"

class XMLDocument;

class XMLNode
{
public:
    XMLNode() = default;
    ~XMLNode();
    XMLNode(const XMLNode &) = delete;
    XMLNode &operator=(const XMLNode &) = delete;

    const char *name();
    // The raw content between the start and the end tag; empty for an element without one.
    const char *value();
    bool isName(const char *name);
    bool nameContains(const char *part);

    const char *attribute(const char *name, const char *fallback = nullptr, bool warn = true);
    bool AttributeIs(const char *name, const char *value);
    bool AttributeBool(const char *name, bool fallback = false, bool warn = true);
    float AttributeFloat(const char *name, float fallback = 0.0f, bool warn = true);
    int AttributeInt(const char *name, int fallback = 0, bool warn = true);
    void AttributeFloat(const char *name, float &out);

    XMLNode *firstChild = nullptr;
    XMLNode *nextSibling = nullptr;
    char *text = nullptr;
    int textLength = 0;
    int closed = 0;

private:
    friend class XMLDocument;
    bool parse(XMLDocument &document, int depth);
    void splitTag();
    const char *findAttribute(const char *name);
};

class XMLDocument
{
public:
    XMLDocument() = default;
    ~XMLDocument();
    XMLDocument(const XMLDocument &) = delete;
    XMLDocument &operator=(const XMLDocument &) = delete;

    // Reads a packaged file (a missing one stops the process) and parses it.
    bool load(const char *fileName);
    bool loadData(const char *bytes, int length);
    // The first element inside the page's top element, or null when the file did not parse.
    XMLNode *loadSpritePage(const char *fileName);

    XMLNode *root = nullptr;
    CCData data;

private:
    friend class XMLNode;
    bool parseData();
    void fail(const char *format, const char *detail, const char *more = nullptr);

    char *cursor = nullptr;
    char *end = nullptr;
    bool failed = false;
};

#endif
