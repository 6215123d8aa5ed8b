// Any bytes given to the XML reader: it must never read or write outside its buffer.
#include "Tools/CCXML.h"

#include <stdint.h>
#include <stdio.h>

static void visit(XMLNode *node, int depth)
{
    for (; node != nullptr; node = node->nextSibling)
    {
        if (node->text != nullptr)
        {
            node->attribute("name", nullptr, false);
            node->AttributeInt("x", 0, false);
            node->name();
            node->value();
        }
        if (depth < 64)
        {
            visit(node->firstChild, depth + 1);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    XMLDocument document;
    document.loadData(reinterpret_cast<const char *>(bytes), static_cast<int>(size));
    visit(document.root, 0);
    return 0;
}
