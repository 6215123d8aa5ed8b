// The base types: CCText and its splitting, CCList, CCData, and stepping toward a target.
#include "Tools/CCBaseTypes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// split() returns pointers into subject's own buffer, so the pieces are copied into strings before
// subject goes out of scope. The list belongs to the caller and is deleted; the pieces are not, as
// they are no allocations of their own.
std::vector<std::string> pieces(const char *text, const char *pattern, bool firstOnly = false)
{
    CCText subject(text);
    CCList<char *> *list = subject.split(pattern, firstOnly);
    std::vector<std::string> result;
    for (char *piece : *list)
    {
        result.emplace_back(piece);
    }
    delete list;
    return result;
}
} // namespace

TEST(CCText, AssignmentReservesAtLeast32BytesAndAppendsInPlace)
{
    CCText text;
    text = "ab";
    EXPECT_EQ(2, text.length);
    // Two characters and the zero need 3 bytes, but 32 are reserved. Appending "cd" needs 5, which
    // still fits, so the buffer stays where it is.
    EXPECT_EQ(32, text.bufferSize);
    const char *before = text.buffer;
    text += "cd";
    EXPECT_EQ(before, text.buffer);
    EXPECT_STREQ("abcd", text.get());

    text = "0123456789012345678901234567890123456789";
    EXPECT_EQ(40, text.length);
    // Beyond 32 the size is exact: 40 characters and the terminating zero.
    EXPECT_EQ(41, text.bufferSize);
}

TEST(CCText, AppendsFormattedNumbersAndCharacters)
{
    CCText text("n=");
    text += 12;
    text += ' ';
    // Floats are written with six decimals, as printf's %f does.
    text += 1.5f;
    EXPECT_STREQ("n=12 1.500000", text.get());
}

TEST(CCText, NullNeverClearsAValue)
{
    CCText text("kept");
    // The cast picks the const char * overload. A null source leaves the text as it was, so it
    // cannot be used to clear one.
    text = static_cast<const char *>(nullptr);
    text += static_cast<const char *>(nullptr);
    EXPECT_STREQ("kept", text.get());
}

TEST(CCText, EqualityOfAnEmptyTextIsAlwaysFalse)
{
    CCText empty("");
    // Even two empty texts compare as different, so code that wants to know whether a text is
    // empty has to ask in another way.
    EXPECT_FALSE(empty == "");
    CCText unset;
    EXPECT_FALSE(unset == "");
    CCText text("abc");
    EXPECT_TRUE(text == "abc");
    EXPECT_FALSE(text == "abd");
}

TEST(CCText, SplitCutsInPlaceAtEveryPattern)
{
    struct Case
    {
        const char *text;
        const char *pattern;
        bool firstOnly;
        std::vector<std::string> expected;
    };
    // A pattern at either end gives an empty piece there: "a/b/" becomes three pieces. firstOnly
    // stops after one cut and leaves the rest whole. A pattern may be longer than one character,
    // and a text without it comes back as a single piece.
    const Case cases[] = {
        {"a/b/", "/", false, {"a", "b", ""}},
        {"/a", "/", false, {"", "a"}},
        {"abc", "/", false, {"abc"}},
        {"a/b/c", "/", true, {"a", "b/c"}},
        {"k1&&k2&&", "&&", false, {"k1", "k2", ""}},
        {"", "/", false, {""}},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.expected, pieces(c.text, c.pattern, c.firstOnly)) << c.text;
    }

    // A text that was never set gives a list without pieces, while an empty one gives a single
    // empty piece. The list exists in both cases and has to be deleted.
    CCText unset;
    CCList<char *> *none = unset.split("/");
    EXPECT_EQ(0, none->length);
    delete none;
}

TEST(CCText, SplitPiecesPointIntoTheTextAndKeepItsLength)
{
    CCText text("x=1&y=2");
    CCList<char *> *list = text.split("&");
    ASSERT_EQ(2, list->length);
    EXPECT_EQ(text.buffer, list->items[0]);
    // length still counts all 7 characters, although a zero now stands where the "&" was and
    // reading from the start ends after "x=1". After a split the two no longer agree.
    EXPECT_EQ(7, text.length);
    delete list;
}

TEST(CCText, SplitBeforeAndAfter)
{
    CCText source("key=value");
    CCText target("unchanged");
    // The two functions treat a missing pattern differently: splitAfter leaves the target alone,
    // splitBefore further down copies the whole source. The source itself survives all four calls.
    target.splitAfter(source, "#");
    EXPECT_STREQ("unchanged", target.get());
    target.splitAfter(source, "=");
    EXPECT_STREQ("value", target.get());

    target.splitBefore(source, "#");
    EXPECT_STREQ("key=value", target.get());
    target.splitBefore(source, "=");
    EXPECT_STREQ("key", target.get());
}

TEST(CCText, SplitBetweenCutsATokenOutOfARedirectAddress)
{
    // The second address has no "&" after the token, so the piece runs to the end of the text.
    const char *redirects[][2] = {
        {"https://www.example.test/connect/login_success.html#access_token=AAA.bbb&expires_in=0", "AAA.bbb"},
        {"https://www.example.test/connect/login_success.html#access_token=AAA.bbb", "AAA.bbb"},
    };
    for (auto &redirect : redirects)
    {
        CCText address(redirect[0]);
        CCText token;
        token.splitBetween(address, "#access_token=", "&");
        EXPECT_STREQ(redirect[1], token.get());
        // Unlike splitBefore and splitAfter, splitBetween also changes its source: the address is
        // gone afterwards.
        EXPECT_STREQ(redirect[1], address.get()) << "the source keeps the same piece";
    }
}

TEST(CCText, SplittingATextIntoItselfCopiesSafely)
{
    // The token is cut out of the very text that holds the address: source and target overlap.
    std::string longAddress = "https://www.example.test/connect/login_success.html#access_token=";
    // The token starts at position 65 and is 300 long, so moving it to the front writes over bytes
    // that are still to be read. A short token would fit before its old place and show nothing.
    const std::string token(300, 'T');
    longAddress += token + "&expires_in=5183999";

    CCText text(longAddress.c_str());
    text.splitBetween(text, "#access_token=", "&");
    EXPECT_EQ(token, text.get());

    CCText other(longAddress.c_str());
    // First everything up to "#" goes, then everything from "&" on. Both calls read and write the
    // same buffer.
    other.splitAfter(other, "#");
    EXPECT_EQ(longAddress.substr(longAddress.find('#') + 1), other.get());
    other.splitBefore(other, "&");
    EXPECT_EQ("access_token=" + token, other.get());

    CCText grown("abc");
    // The first byte appended lands on the source's own terminator, so the length must be known
    // before copying starts. "abc" becomes "abcabc"; the next line then adds "bcabc", read from
    // inside the same buffer.
    grown += grown;
    grown += grown.buffer + 1;
    EXPECT_STREQ("abcabcbcabc", grown.get());
}

TEST(CCText, ClearAndRemoveBetween)
{
    struct Case
    {
        const char *text;
        const char *expected;
    };
    // Both patterns stay and only what lies between them goes. Without a closing "&" the value is
    // cleared up to the end; without the opening pattern nothing changes.
    const Case cases[] = {
        {"a=1&access_token=secret&b=2", "a=1&access_token=&b=2"},
        {"a=1&access_token=secret", "a=1&access_token="},
        {"a=1&b=2", "a=1&b=2"},
    };
    for (const Case &c : cases)
    {
        CCText query(c.text);
        query.clearBetween("access_token=", "&");
        EXPECT_STREQ(c.expected, query.get()) << c.text;
    }

    CCText text("one<two>three<four>five");
    // Here the marks go together with what they enclose. The result also stops before the second
    // "<", so "<four>five" is not kept.
    text.removeBetween("<", ">");
    EXPECT_STREQ("onethree", text.get());
}

TEST(CCText, LastWord)
{
    struct Case
    {
        const char *name;
        const char *expected;
    };
    const Case cases[] = {{"Ann Zed", "Zed"}, {"Cher", "Cher"}, {"Mary Ann Able", "Able"}, {"", ""}, {nullptr, ""}};
    for (const Case &c : cases)
    {
        // Filled beforehand to show that an empty or null name does clear the result, unlike
        // assigning null to a text.
        CCText out("previous");
        CCText::lastWord(c.name, out);
        EXPECT_STREQ(c.expected, out.get()) << (c.name != nullptr ? c.name : "(null)");
    }
}

TEST(CCText, ReplaceCharsAndFreeHelpers)
{
    CCText key("1234/photos");
    key.replaceChars('/', '.');
    EXPECT_STREQ("1234.photos", key.get());

    // The static helpers accept null as their first argument and answer false.
    EXPECT_TRUE(CCText::Equals("a", "a"));
    EXPECT_FALSE(CCText::Equals(nullptr, "a"));
    EXPECT_TRUE(CCText::Contains("image/gif", "gif"));
    EXPECT_FALSE(CCText::Contains(nullptr, "gif"));
    EXPECT_TRUE(CCText::StartsWith("https://x", "https"));
    // A match further along does not count: the text has to begin with the pattern.
    EXPECT_FALSE(CCText::StartsWith("a https", "https"));
    EXPECT_FALSE(CCText::StartsWith(nullptr, "x"));
}

TEST(CCList, GrowsBySixteenAndKeepsOrder)
{
    CCList<int> list;
    for (int i = 0; i < 1000; ++i)
    {
        list.add(i);
    }
    EXPECT_EQ(1000, list.length);
    // 1000 items need 62.5 blocks of 16, so 63 blocks are held: 1008.
    EXPECT_EQ(1008, list.allocated);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(i, list[i]);
    }
}

TEST(CCList, InsertRemoveAndPop)
{
    CCList<int> list;
    list.add(1);
    list.add(2);
    list.add(3);
    // The second argument is the index: 0 goes to the front, then 9 goes to position 2, between 1
    // and 2. remove() below takes a value, not an index, and tells whether it was found.
    list.add(0, 0);
    list.add(9, 2);
    EXPECT_EQ((std::vector<int>{0, 1, 9, 2, 3}), std::vector<int>(list.begin(), list.end()));

    EXPECT_TRUE(list.remove(9));
    EXPECT_FALSE(list.remove(42));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), std::vector<int>(list.begin(), list.end()));

    // pop() takes the first item, not the last, so a list filled with add() works as a queue.
    EXPECT_EQ(0, list.pop());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), std::vector<int>(list.begin(), list.end()));
}

TEST(CCListDeathTest, PoppingAnEmptyListStopsWithItsPosition)
{
    CCList<int> list;
    // The position is reported on standard output; send it where the death test looks.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            list.pop();
        },
        "Engine/Source/Tools/CCBaseTypes.h 212");
}

TEST(CCData, SizesAreWholeBlocksOf32WithATerminatingZero)
{
    struct Case
    {
        int bytes;
        int length;
        int allocated;
    };
    // length counts the zero byte. The allocation is the next multiple of 32 above length, even
    // when length is a multiple already: 31 bytes make a length of 32 and take 64, while 30 bytes
    // still fit in 32.
    const Case cases[] = {{30, 31, 32}, {31, 32, 64}, {10, 11, 32}, {0, 1, 32}};
    for (const Case &c : cases)
    {
        const std::string bytes(static_cast<size_t>(c.bytes), 'x');
        CCData data;
        data.set(bytes.data(), c.bytes);
        EXPECT_EQ(c.length, data.length) << c.bytes;
        EXPECT_EQ(c.allocated, data.allocated) << c.bytes;
        ASSERT_NE(nullptr, data.buffer);
        EXPECT_EQ(0, data.buffer[c.bytes]) << "zero byte after " << c.bytes << " bytes";
        // size() leaves the terminating zero out, so it gives back the number that was set.
        EXPECT_EQ(c.bytes, data.size());
    }
}

TEST(CCData, SettingAPieceOfItselfKeepsTheBytes)
{
    CCData data;
    data.set("0123456789", 10);
    // The source lies in the buffer being replaced, so its bytes must be copied before that buffer
    // is released or overwritten. The length becomes 5 + 1.
    data.set(data.buffer + 5, 5);
    EXPECT_STREQ("56789", data.buffer);
    EXPECT_EQ(6, data.length);
}

TEST(CCToTarget, StepsEachChannelWithoutOvershooting)
{
    // Red has to fall, green has to rise, and the other two are in place already: each channel
    // moves in its own direction or not at all.
    CCColour colour(1.0f, 0.0f, 0.5f, 1.0f);
    const CCColour target(0.0f, 1.0f, 0.5f, 1.0f);
    int steps = 0;
    while (CCToTarget(colour, target, 0.3f))
    {
        steps++;
        // Ends the loop if the colour swings around its target and never settles.
        ASSERT_LT(steps, 10);
    }
    // 1 -> 0.7 -> 0.4 -> 0.1 -> 0, then one call that finds everything in place.
    EXPECT_EQ(4, steps);
    EXPECT_EQ(target, colour);

    CCVector3 vector(0.0f, 0.0f, 0.0f);
    // The step of 2 is longer than the way of 1, so the vector stops on the target. The call
    // returns true because something moved; the next one finds nothing to do and returns false.
    EXPECT_TRUE(CCToTarget(vector, CCVector3(1.0f, -1.0f, 0.0f), 2.0f));
    EXPECT_EQ(CCVector3(1.0f, -1.0f, 0.0f), vector);
    EXPECT_FALSE(CCToTarget(vector, CCVector3(1.0f, -1.0f, 0.0f), 2.0f));
}
