// The XML reader: attributes, values and names, syntax errors and hostile input.
#include "Tools/CCXML.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Feeds short XML texts to the reader and checks the tree it builds, its result and the messages
// it prints. Loaded does the load in its constructor with standard output captured, so a test
// finds the result in ok, the messages in output and the tree in document, where it walks from
// root through firstChild and nextSibling. The capture ends before the constructor returns, which
// matters because googletest allows one capture of standard output at a time and a test may start
// its own.
struct Loaded
{
    explicit Loaded(const std::string &xml)
    {
        testing::internal::CaptureStdout();
        ok = document.loadData(xml.data(), static_cast<int>(xml.size()));
        output = testing::internal::GetCapturedStdout();
    }
    XMLDocument document;
    bool ok = false;
    std::string output;
};
} // namespace

TEST(XMLDocument, ReadsASpritePageWithAttributes)
{
    // A tab, a line break and spaces all separate attributes in the first sprite.
    Loaded page("<spritepage image=\"page.png\">\n\t<sprite\tname=\"a\"\r\n  x=\"1\" scale=\"0.5\" flip=\"true\"/>"
                "<sprite name=\"b\" x=\"2\"/><!-- a comment --><sprite name=\"c\"/></spritepage>");
    ASSERT_TRUE(page.ok) << page.output;
    XMLNode *root = page.document.root;
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("spritepage", root->name());
    EXPECT_STREQ("page.png", root->attribute("image"));

    XMLNode *first = root->firstChild;
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("sprite", first->name());
    EXPECT_TRUE(first->AttributeIs("name", "a"));
    // The second argument is returned when the attribute is missing, and the third asks for a
    // warning then. The fallbacks differ from the values in the text, so a fallback cannot pass
    // for a value that was read.
    EXPECT_EQ(1, first->AttributeInt("x", 0, true));
    EXPECT_FLOAT_EQ(0.5f, first->AttributeFloat("scale", 1.0f, true));
    EXPECT_TRUE(first->AttributeBool("flip", false, true));

    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, first->attribute("y", nullptr, false));
    EXPECT_EQ(7, first->AttributeInt("y", 7, false));
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "no warning when none is asked for";
    testing::internal::CaptureStdout();
    EXPECT_EQ(3, first->AttributeInt("y", 3, true));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Attribute \"y\" is missing"));

    // Siblings written with nothing between them, and a comment that makes no node.
    ASSERT_NE(nullptr, first->nextSibling);
    EXPECT_TRUE(first->nextSibling->AttributeIs("name", "b"));
    ASSERT_NE(nullptr, first->nextSibling->nextSibling);
    EXPECT_TRUE(first->nextSibling->nextSibling->AttributeIs("name", "c"));
    EXPECT_EQ(nullptr, first->nextSibling->nextSibling->nextSibling);
}

TEST(XMLDocument, ValuesAndNames)
{
    // The open element stays in the tree although the end tag of its parent comes first, and the
    // text after it does not become its value.
    Loaded doc("<list><item>hello world</item><empty/><open>never closed</list>");
    XMLNode *item = doc.document.root->firstChild;
    ASSERT_NE(nullptr, item);
    EXPECT_STREQ("hello world", item->value());
    EXPECT_STREQ("item", item->name());
    XMLNode *empty = item->nextSibling;
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("empty", empty->name());
    EXPECT_STREQ("", empty->value()) << "a self-closing element has no content";
    XMLNode *open = empty->nextSibling;
    ASSERT_NE(nullptr, open);
    EXPECT_STREQ("", open->value()) << "an element without an end tag has no content";
    EXPECT_STREQ("open", open->name());
}

TEST(XMLDocument, SyntaxErrorsAreReportedAndFail)
{
    struct Case
    {
        const char *xml;
        const char *message;
    };
    // In the last case the XML itself has a backslash before each quote, which is the stray
    // character inside the tag.
    const Case cases[] = {
        {"<a><b></c></a>", "Found end tag that didn't match our starting tag!"},
        {"</a>", "Found end tag without a starting tag!"},
        {"<>", "Empty tag!"},
        {"> <a/>", "Found '>' that didn't belong!"},
        {"<a x=\\\"1\\\"/>", "Found invalid syntax inside tag but not in string!"},
    };
    for (const Case &c : cases)
    {
        Loaded doc(c.xml);
        EXPECT_FALSE(doc.ok) << c.xml;
        EXPECT_NE(std::string::npos, doc.output.find(c.message)) << c.xml << "\n" << doc.output;
    }
}

TEST(XMLDocument, HostileInputFailsToLoadWithoutRunningPastTheBuffer)
{
    struct Case
    {
        std::string xml;
        const char *message;
    };
    // The first case opens 100,000 elements and must meet the depth limit. The others stop inside
    // a tag, a comment or an open element, or go on after the root; a comment there is allowed,
    // but it has to be closed.
    const Case cases[] = {
        {std::string(100000, '<') + "a", "Elements are nested too deeply!"},
        {"<a x=\"unterminated", "The data ended inside an element!"},
        {"<", "The data ended inside an element!"},
        {"<!", "The data ended inside an element!"},
        {"<a><!-- open comment", "The data ended inside an element!"},
        {"<a><b/>", "The data ended inside an element!"},
        {"<a></", "Found end tag that didn't match our starting tag!"},
        {"<a b=\"1\"/></a>", "Found data after the root element!"},
        {"<a/><b/>", "Found data after the root element!"},
        {"<a/> <!-- never closed", "The data ended inside an element!"},
    };
    for (const Case &c : cases)
    {
        // Cuts the 100,001 characters of the first case to 40 for the report.
        SCOPED_TRACE(c.xml.substr(0, 40));
        Loaded doc(c.xml);
        EXPECT_FALSE(doc.ok);
        EXPECT_NE(std::string::npos, doc.output.find(c.message)) << doc.output.substr(0, 200);
        // The partial tree stays readable.
        if (doc.document.root != nullptr && doc.document.root->text != nullptr)
        {
            // The results are dropped; these calls only have to return. The condition above leaves
            // out a root whose text is null.
            doc.document.root->name();
            doc.document.root->value();
            doc.document.root->attribute("b", nullptr, false);
        }
    }

    // What may stand around the root element: a declaration before it, blanks and comments after.
    for (const std::string &xml : {std::string("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/></a>"),
                                     std::string("<a><b/></a> <!-- done -->\n")})
    {
        Loaded doc(xml);
        EXPECT_TRUE(doc.ok) << xml << "\n" << doc.output;
    }
}
