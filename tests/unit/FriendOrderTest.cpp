// The order of the friends list and the letter each friend is filed under, with the host's
// collation as the program installs it.
#include "GraphReplies.h"
#include "Tools/CCDeviceTextCollator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class FriendOrderTest : public ::testing::Test
{
protected:
    void SetUp() override { CCTextCollator::SetCollator(&collator); }
    void TearDown() override { CCTextCollator::SetCollator(nullptr); }

    // A machine without a locale of its own (C), as here and on the build machines.
    CCDeviceTextCollator collator{CCDeviceTextCollator::OrderLocale(QLocale::c())};
};

struct Entry
{
    const char *id;
    const char *name;
    const char *banner;
};

std::vector<std::string> sortedIDs(const std::vector<Entry> &entries, std::vector<std::string> *banners = nullptr)
{
    CCList<FriendData *> friends;
    for (const Entry &entry : entries)
    {
        FriendData *person = new FriendData();
        person->id = entry.id;
        person->name = entry.name;
        CCText::lastWord(entry.name, person->lastName);
        friends.add(person);
    }
    GraphReplies::SortFriends(friends);
    std::vector<std::string> ids;
    for (FriendData *person : friends)
    {
        ids.push_back(person->id.get());
        if (banners != nullptr)
        {
            banners->push_back(GraphReplies::BannerLabel(person->banner));
        }
        delete person;
    }
    return ids;
}
} // namespace

TEST_F(FriendOrderTest, NamesSortByTheirLastWordAsPeopleExpectUnderTheLetterItStartsWith)
{
    // In the order expected, each with the banner it belongs under; given to the sort shuffled.
    const std::vector<Entry> expected = {
        {"21", "ed abel", "A"},                                   // lower case among the A's
        {"20", "Ann Able", "A"},
        {"23", "\xC3\x86sa \xC3\x86" "ble", "A"},                 // Æble, as "aeble"
        {"22", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "A"},         // Zoë Ångström
        {"24", "Jan van der Berg", "B"},                          // particles are not the last word
        {"25", "Chlo\xC3\xA9 Dvo\xC5\x99\xC3\xA1k", "D"},        // Chloé Dvořák
        {"26", "\xC3\x89mile", "E"},                              // Émile, a single name
        {"3", "Sam Lee", "L"},                                    // equal names: by id, as numbers
        {"12", "Sam Lee", "L"},
        {"27", "Anna \xC5\x81ukasiewicz", "L"},                   // Łukasiewicz
        {"28", "Hans M\xC3\xBCller", "M"},                        // Müller
        {"29", "\xC5\x81ukasz Nowak", "N"},
        {"30", "Ole Oberg", "O"},
        {"31", "Bo \xC3\x98" "berg", "O"},                        // Øberg
        {"32", "Lars \xC3\x98stergaard", "O"},                    // Østergaard
        {"33", "Karl Stra\xC3\x9F" "e", "S"},                     // Straße
        {"34", "Zephyr", "Z"},
        {"35", "Agent 007", "#"},                                 // digits come after Z
        {"36", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82 \xCE\x86\xCE\xBB\xCF\x86\xCE\xB1", "#"}, // Greek
        {"37", "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2", "#"}, // Cyrillic
        {"38", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", "#"},      // 王小明, one word
    };
    std::vector<Entry> shuffled(expected.rbegin(), expected.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    std::vector<std::string> banners;
    const std::vector<std::string> ids = sortedIDs(shuffled, &banners);
    ASSERT_EQ(expected.size(), ids.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].id, ids[i]) << "position " << i << ": " << expected[i].name;
        EXPECT_EQ(expected[i].banner, banners[i]) << expected[i].name;
    }
}

TEST_F(FriendOrderTest, EveryLetterFoldsToItsBase)
{
    const struct
    {
        const char *text;
        char letter;
    } cases[] = {
        {"\xC3\x81", 'A'}, {"\xC3\x85", 'A'}, {"\xC3\xA5", 'A'}, {"\xC3\x98", 'O'}, {"\xC5\x81", 'L'}, {"\xC3\x89", 'E'},
        {"\xC3\x9C", 'U'}, {"\xC3\x9F", 'S'}, {"\xC3\x86", 'A'}, {"\xC4\x90", 'D'}, {"\xC3\x9E", 'T'}, {"\xC5\x92", 'O'},
        {"\xC7\x84", 'D'},      // Ǆ: a compatibility decomposition
        {"\xEF\xBC\xA1", 'A'},  // a full-width A
        {"\xE1\xBA\xA0", 'A'},  // Ạ: Vietnamese, below and above
        {"a", 'A'}, {"z", 'Z'}, {"'", 0}, {"7", 0}, {"", 0},
        {"\xCE\x91", 0},        // Greek Alpha: another script, however alike
        {"\xF0\x9F\x98\x80", 0},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(c.letter, collator.initialLetter(c.text)) << c.text;
    }
}

TEST(FriendOrderWithoutCollator, TextIsOrderedByItsBytesAndOnlyAsciiLettersHaveALetter)
{
    ASSERT_EQ(nullptr, CCTextCollator::GetCollator());
    EXPECT_EQ((std::vector<std::string>{"2", "1", "3"}),
              sortedIDs({{"1", "Ann Zed", ""}, {"2", "Bob Able", ""}, {"3", "Bo \xC3\x98" "berg", ""}}));
    EXPECT_EQ('A', CCTextCollator::InitialLetter("abel"));
    EXPECT_EQ(0, CCTextCollator::InitialLetter("\xC3\x98" "berg"));
}
