// The friends scene without GL: order and banners, former friends, filling in, refreshes, pulling, the index.
#include "AppFixture.h"

#include "Objects/CCTile3DButton.h"
#include "Objects/CCTile3DScrollBar.h"
#include "Rendering/CCPrimitives.h"
#include "Rendering/CCModelText.h"
#include "SceneProfile.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <math.h>

#include <set>

namespace
{
// Portrait: tiles of 25 (four across 100 units), banners of a third of that.
const float tile = 25.0f;
// This is 8.325, not a third exactly (8.3333). The layout sums below add up to 25 banners, so a
// rounder third would put the last row about 0.2 units off, far outside their 1e-3 tolerance.
const float banner = tile * 0.333f;

// The last names start with different letters and stand in sorted order, so the shown list reads
// as written here. With the user at place 0, Ben Bell is at profiles.items[2].
const std::vector<Person> threeFriends = {{"1", "Ann Able"}, {"2", "Ben Bell"}, {"3", "Cat Cole"}};

// Sets up a friends scene from a cached reply, then lets a test change the service's answer or the
// cache and refresh. Answers and cache files have to be in place before the call that reads them,
// because opening and refreshing both run on until the list has settled.
class FriendsSceneTest : public AppFixture
{
public:
    // The friends list as a first start after login sees it: the friends from the cache.
    SceneFriends *openWithCachedFriends(const std::vector<Person> &people)
    {
        // Written before the main menu opens, since opening it is what loads the list.
        writeCachedFriends(people);
        SceneMainMenu *menu = openMainMenu();
        SceneFriends *friends = menu->friendsScene;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void. A list that does not settle fails the test, yet the scene is still returned.
        EXPECT_TRUE(friendsSettled(friends));
        return friends;
    }
    void writeCachedFriends(const std::vector<Person> &people)
    {
        // The cached reply is stored with a closing zero byte, as in the other cache/api files
        // written below. A failed ASSERT leaves just this helper, and the test that called it goes
        // on.
        ASSERT_TRUE(scratch.write("cache/api/me.friends.txt", friendsBody(people) + '\0'));
    }
    // A refresh with the service answering as given; waits for the list to settle.
    void refresh(SceneFriends *friends, bool forceRefresh)
    {
        // A forced refresh asks the service once; one that is not forced is answered from the
        // cache without a request. OnlyAFreshFriendsListTellsWhoHasLeft counts the requests for
        // both.
        friends->refreshFBFriends(forceRefresh);
        ASSERT_TRUE(friendsSettled(friends));
    }
    QByteArray formerFriendsFile() const { return scratch.read("cache/formerFriends.txt"); }
};

float centreX(const CCSceneCollideable *object)
{
    return object->getPosition().x;
}
float centreY(const CCSceneCollideable *object)
{
    return object->getPosition().y;
}
// Where the list lays out the person at place i (0 is the user), tile or not.
const FriendSlot *placeOf(const SceneFriends *friends, int i)
{
    // An index past the end of the list gives null, which the slot overloads below turn into NAN.
    // A negative index is not caught.
    return i < friends->profiles.length ? friends->slotOf(friends->profiles.items[i]) : nullptr;
}
float centreX(const FriendSlot *slot)
{
    // NAN fails each EXPECT_NEAR it takes part in, so a person missing from the layout shows up as
    // a failed expectation instead of a crash on a null slot.
    return slot != nullptr ? slot->position.x : NAN;
}
float centreY(const FriendSlot *slot)
{
    return slot != nullptr ? slot->position.y : NAN;
}
} // namespace

TEST_F(FriendsSceneTest, FriendsAreSortedByLastNameUnderTheirLettersBelowTheOwnTileAndLogout)
{
    SceneFriends *friends = openWithCachedFriends({{"3", "Ann Zed"}, {"1", "Bob Able"}, {"2", "Carl Able"}});
    // The two Ables tie on the last word; first name and id both put Bob before Carl. Ann comes
    // last although her reply entry and first name come first.
    ASSERT_EQ((std::vector<std::string>{"Bob Able", "Carl Able", "Ann Zed"}), names(friends));
    EXPECT_STREQ("Refresh", friends->refreshTile->textModel->getText());

    const TileProfile *own = friends->ownTile;
    // The list spans x from -50 to 50 and runs down from y = 0. The first of four columns is
    // therefore centred at -50 + 12.5 = -37.5 and the last, which holds logout, at 37.5.
    EXPECT_NEAR(-37.5f, centreX(own), 1e-4f);
    EXPECT_NEAR(-12.5f, centreY(own), 1e-4f);
    EXPECT_NEAR(tile, own->collisionSize.width, 1e-4f);
    EXPECT_NEAR(37.5f, centreX(friends->logoutTile), 1e-4f);
    EXPECT_NEAR(-12.5f, centreY(friends->logoutTile), 1e-4f);

    // A over the two Ables, then one row.
    const CCTile3DButton *a = friends->letterBanners.items[0];
    // The A banner fills the whole width right under the 25-unit row of the own tile: its centre
    // is at -25 - 4.1625 = -29.1625, and the Ables' row follows at -25 - 8.325 - 12.5 = -45.825.
    EXPECT_NEAR(0.0f, centreX(a), 1e-4f);
    EXPECT_NEAR(100.0f, a->collisionSize.width, 1e-4f);
    EXPECT_NEAR(-tile - banner / 2, centreY(a), 1e-3f);
    const float ables = -tile - banner - tile / 2;
    EXPECT_NEAR(-37.5f, centreX(placeOf(friends, 1)), 1e-4f);
    EXPECT_NEAR(ables, centreY(placeOf(friends, 1)), 1e-3f);
    EXPECT_NEAR(-12.5f, centreX(placeOf(friends, 2)), 1e-4f);
    EXPECT_NEAR(ables, centreY(placeOf(friends, 2)), 1e-3f);

    // B to Y stacked empty under that row, then Z over Ann Zed.
    for (int letter = 1; letter < 26; ++letter)
    {
        SCOPED_TRACE(letter);
        // A letter without friends still takes a banner's height. B is centred at -45.825 - 12.5 -
        // 4.1625 = -62.4875, and each later letter lies 8.325 lower.
        EXPECT_NEAR(ables - tile / 2 - (letter - 1) * banner - banner / 2,
                    centreY(friends->letterBanners.items[letter]), 1e-3f);
    }
    // Between the Ables' row and Ann Zed's lie the 25 banners B to Z, 208.125 units in all, which
    // puts her row at -45.825 - 12.5 - 208.125 - 12.5 = -278.95.
    const float zedRow = ables - tile / 2 - 25 * banner - tile / 2;
    EXPECT_NEAR(-37.5f, centreX(placeOf(friends, 3)), 1e-4f);
    EXPECT_NEAR(zedRow, centreY(placeOf(friends, 3)), 1e-3f);

    // The view rests with the own tile's top edge at the top of the list.
    const float halfView = friends->camera->cameraHeight / 2;
    // sceneTop and sceneBottom are limits for the point the camera looks at, not edges of the
    // list, so both lie half a view inside it. The bottom limit is measured from the last person's
    // row; the empty "#" banner beneath does not extend it.
    EXPECT_NEAR(0.0f - halfView, friends->sceneTop, 1e-3f);
    EXPECT_NEAR(zedRow - tile / 2 + halfView, friends->sceneBottom, 1e-3f);
    EXPECT_NEAR(friends->sceneTop, friends->camera->targetLookAtPending.y, 1e-3f);
}

TEST_F(FriendsSceneTest, LastNamesAreFiledUnderTheLetterTheyStartWithAndTheRestUnderHashAfterZ)
{
    // "abel" sorts before "Able" by its third letter, whatever the case, and "Zed" before "Zephyr"
    // likewise. The escape for Ø is a literal apart from "berg", because b and e are hex digits
    // and would be read as part of it.
    SceneFriends *friends = openWithCachedFriends({{"1", "Ann Able"},
                                                   {"2", "Ed abel"},
                                                   {"3", "Zoe Zed"},
                                                   {"4", "Zephyr"},
                                                   {"5", "Bo \xC3\x98"
                                                         "berg"},
                                                   {"6", "Agent 007"},
                                                   {"7", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E"}});
    ASSERT_EQ((std::vector<std::string>{"Ed abel", "Ann Able",
                                        "Bo \xC3\x98"
                                        "berg",
                                        "Zoe Zed", "Zephyr", "Agent 007", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E"}),
              names(friends));
    // One banner for each of A to Z at 0 to 25, and "#" at 26; bannerOf below relies on these
    // places, so 'O' gives 14.
    ASSERT_EQ(27, friends->letterBanners.length);
    const auto tileOf = [&](int i) { return placeOf(friends, i); };
    const auto bannerOf = [&](char letter)
    { return friends->letterBanners.items[letter == '#' ? 26 : letter - 'A']; };
    EXPECT_STREQ("#", bannerOf('#')->textModel->getText());
    // Each group in a row of its own right under its banner.
    const std::pair<char, std::vector<int>> groups[] = {{'A', {1, 2}}, {'O', {3}}, {'Z', {4, 5}}, {'#', {6, 7}}};
    for (const auto &[letter, members] : groups)
    {
        SCOPED_TRACE(letter);
        for (size_t k = 0; k < members.size(); ++k)
        {
            EXPECT_NEAR(centreY(bannerOf(letter)) - banner / 2 - tile / 2, centreY(tileOf(members[k])), 1e-3f);
            // No group has more than two members, so each fits in one row: the first at x = -37.5,
            // the second at -12.5.
            EXPECT_NEAR(-37.5f + 25.0f * static_cast<float>(k), centreX(tileOf(members[k])), 1e-4f);
        }
    }
    // "#" comes after "Z", right below its row.
    EXPECT_NEAR(centreY(tileOf(5)) - tile / 2 - banner / 2, centreY(bannerOf('#')), 1e-3f);
}

// A friend missing from the list is recorded as former when a reply newly received from the
// service leaves them out. Replies from the cache may shorten the list but record nobody, and
// replies that hold no list change neither the list nor the file.
TEST_F(FriendsSceneTest, OnlyAFreshFriendsListTellsWhoHasLeft)
{
    // The answer runs once the cached list is on show and before the refresh. listAfter leaves out
    // the user, who always stands at place 0, and formerFriends is compared byte for byte with the
    // file.
    struct Case
    {
        const char *name;
        std::function<void(FriendsSceneTest &)> answer;
        bool forceRefresh;
        std::vector<std::string> listAfter;
        QByteArray formerFriends;
    };
    const std::vector<std::string> everyone = {"Ann Able", "Ben Bell", "Cat Cole"};
    const Case cases[] = {
        {"a fresh reply without two friends",
         [](FriendsSceneTest &t) {
             // Ben and Cat are missing from a fresh reply, so they are written in list order as
             // id, tab, name. Lines are separated by a line feed, with none after the last.
             t.answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}}));
         },
         true,
         {"Ann Able"},
         "2\tBen Bell\n3\tCat Cole"},
        {"a cached reply without them",
         [](FriendsSceneTest &t) {
             // The cache is rewritten under the open scene, and a refresh that is not forced reads
             // it again. Ben and Cat leave the list, but the file stays empty.
             t.writeCachedFriends({{"1", "Ann Able"}});
         },
         false,
         {"Ann Able"},
         ""},
        {"a failed refresh answered from the cache",
         [](FriendsSceneTest &t)
         {
             // The service is asked and fails with 500, so the shorter list comes from the cache.
             // That a refresh was forced is not enough: what counts is where the reply came from.
             t.writeCachedFriends({{"1", "Ann Able"}});
             t.answers["/me/friends"] = FixtureResponse::text("Injected fault", "text/plain");
             t.answers["/me/friends"].status = 500;
         },
         true,
         {"Ann Able"},
         ""},
        {"a reply without a data array",
         [](FriendsSceneTest &t) { t.answers["/me/friends"] = FixtureResponse::text("{\"friends\":[]}"); },
         true, everyone, ""},
        {"a reply that is no JSON",
         [](FriendsSceneTest &t) {
             // A network's sign-in page in place of the service's reply. It must not be taken for
             // an empty friends list, which would record everyone as former.
             t.answers["/me/friends"] =
                 FixtureResponse::text("<html>Sign in to the Wi-Fi</html>", "text/html");
         },
         true, everyone, ""},
        {"the service's false",
         [](FriendsSceneTest &t) { t.answers["/me/friends"] = FixtureResponse::text("false"); }, true,
         everyone, ""},
        {"entries without an id or a name",
         [](FriendsSceneTest &t)
         {
             // The entries skipped lack an id, lack a name, have a number for an id, or are a
             // plain string. The reply still counts as a fresh list holding Ann alone, so the
             // other two are recorded as gone.
             t.answers["/me/friends"] =
                 FixtureResponse::text("{\"data\":[{\"id\":\"1\",\"name\":\"Ann Able\"},{\"name\":\"No "
                                       "Id\"},{\"id\":\"9\"},{\"id\":7,\"name\":\"Number\"},\"odd\"]}");
         },
         true,
         {"Ann Able"},
         "2\tBen Bell\n3\tCat Cole"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case expects its own count of requests and its own former friends file, so none may
        // inherit them from the case before. The token is set again afterwards, before the scene
        // opens.
        restart();
        CCFBApi::SetAccessToken("TOKEN");
        SceneFriends *friends = openWithCachedFriends(threeFriends);
        ASSERT_EQ(everyone, names(friends)) << "the list as the cache had it";

        c.answer(*this);
        refresh(friends, c.forceRefresh);
        EXPECT_EQ(c.forceRefresh ? 1 : 0, requestsFor("/me/friends"));
        EXPECT_EQ(c.listAfter, names(friends));
        EXPECT_EQ(c.formerFriends, formerFriendsFile());
        // The user adds one to the friends listed.
        EXPECT_EQ(static_cast<int>(c.listAfter.size()) + 1, friends->profiles.length);
    }
}

TEST_F(FriendsSceneTest, FormerFriendsAreAddedToTheFileOfEarlierRunsOneLineEach)
{
    // An earlier run's file, ending in a line feed, with a line that is not id and name.
    ASSERT_TRUE(scratch.write("cache/formerFriends.txt", "7\tOld Friend\nno tab here\n"));
    CCFBApi::SetAccessToken("TOKEN");
    // The doubled backslashes reach the JSON as \t and \n escapes, so the parsed name holds a real
    // tab and a real line feed. Both must become spaces in the file, where they separate fields
    // and lines.
    SceneFriends *friends =
        openWithCachedFriends({{"1", "Ann Able"}, {"2", "Tab\\tand\\nLine"}, {"3", "Cat Cole"}});
    // One entry, not two: the line without a tab is dropped on reading and is gone when the file
    // is next written.
    ASSERT_EQ(1, friends->formerFriends.length);

    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}, {"3", "Cat Cole"}}));
    refresh(friends, true);
    // A name can hold neither a field nor a line break of the file.
    EXPECT_EQ("7\tOld Friend\n2\tTab and Line", formerFriendsFile());

    // Back, and gone again: recorded again.
    answers["/me/friends"] =
        FixtureResponse::text(friendsBody({{"1", "Ann Able"}, {"2", "Tab\\tand\\nLine"}}));
    // This reply brings 2 back and drops 3, so Cat is recorded now; the next drops 2 again. Coming
    // back does not remove the earlier line, so 2 ends up in the file twice.
    refresh(friends, true);
    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}}));
    refresh(friends, true);
    EXPECT_EQ("7\tOld Friend\n2\tTab and Line\n3\tCat Cole\n2\tTab and Line", formerFriendsFile());
}

namespace
{
// More friends than the reply takes, under every letter.
std::vector<Person> manyFriends(int count)
{
    std::vector<Person> people;
    for (int i = 0; i < count; ++i)
    {
        // With i = 27 this gives id 100027 and the name "Friend B27", filed under B. The request
        // test below picks out friends by these six-digit ids starting with 10, so a change here
        // has to be matched there.
        people.push_back({std::to_string(100000 + i),
                          "Friend " + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i)});
    }
    return people;
}

// Every person row that overlaps the band lookAtY +- reach has a tile.
bool rowsHaveTiles(const SceneFriends *friends, float lookAtY, float reach)
{
    for (const FriendSlot &slot : friends->friendSlots)
    {
        // The band is open at both ends: around -100 with a reach of 50, a row whose top is
        // exactly -150 needs no tile. Banner slots are passed over, since their index is not one
        // into profiles.
        if (slot.kind == FriendSlot::Slot_Person && slot.top() > lookAtY - reach && slot.bottom() < lookAtY + reach &&
            friends->profiles.items[slot.index]->tile == nullptr)
        {
            return false;
        }
    }
    return true;
}
} // namespace

TEST_F(FriendsSceneTest, AtAnySizeOnlyTheRowsNearTheViewHaveTilesAndTheWholeLayoutIsKnownAtOnce)
{
    writeCachedFriends(manyFriends(5003));
    SceneFriends *friends = openMainMenu()->friendsScene;
    // Waits just until the list has people in it, not until it settles, so that the checks below
    // see the layout while most friends have yet to start their requests.
    ASSERT_TRUE(framesUntil([friends] { return friends->profiles.length > 1; }));

    // The reply limit, every friend laid out before most of them have asked for anything.
    ASSERT_EQ(5001, friends->profiles.length);
    // nextFriendTile counts the friends whose requests have started. It moves on by five a frame,
    // apart from the making of tiles.
    EXPECT_LT(friends->nextFriendTile, 100);
    int people = 0, banners = 0;
    float previousTop = friends->friendSlots.front().top();
    for (const FriendSlot &slot : friends->friendSlots)
    {
        (slot.kind == FriendSlot::Slot_Person ? people : banners)++;
        // Slots of one row share a top, so equal values have to pass; the tolerance covers
        // rounding over a list more than 30000 units long.
        EXPECT_LE(slot.top(), previousTop + 1e-3f) << "the slots run down the list";
        previousTop = slot.top();
    }
    EXPECT_EQ(5001, people);
    EXPECT_EQ(27, banners);
    const FriendSlot *last = friends->slotOf(friends->profiles.last());
    ASSERT_NE(nullptr, last);
    EXPECT_LT(last->position.y, -1200.0f * tile) << "about 1250 rows of four";
    EXPECT_NEAR(last->bottom() + friends->camera->cameraHeight / 2, friends->sceneBottom, 1e-2f);
    // The scroll bar's range must come from the full layout, not from the few tiles that exist.
    EXPECT_NEAR(friends->sceneBottom, friends->scrollBar->scrollMin, 1e-2f) << "the scroll bar spans the whole list";
    EXPECT_NEAR(last->position.y - last->halfHeight - banner / 2,
                centreY(friends->letterBanners.items[GraphReplies::BannerCount - 1]), 1e-2f)
        << "the banners after the last friend are in place";

    // Tiles only near the view: a view above and below it.
    const float view = friends->camera->cameraVisibleHeight;
    const float lookAtY = friends->camera->currentLookAt.y;
    EXPECT_TRUE(rowsHaveTiles(friends, lookAtY, view / 2));
    EXPECT_LT(friends->friendTiles.length, 60);
    EXPECT_LT(friends->objects.length, 150);
    for (const TileProfile *shown : friends->friendTiles)
    {
        const FriendSlot *slot = friends->slotOf(shown->profile);
        ASSERT_NE(nullptr, slot);
        EXPECT_EQ(slot->position.y, centreY(shown));
        // One and a half views from the centre is the view itself plus one more above and below.
        // The extra tile allows for rows that straddle that edge.
        EXPECT_LT(fabsf(slot->position.y - lookAtY), view * 1.5f + tile);
    }

    // Scrolled to the end, the tiles are the same few, showing the last rows.
    const int made = friends->friendTiles.length + friends->spareTiles.length;
    friends->camera->targetLookAtPending.y = friends->sceneBottom;
    friends->camera->updating = true;
    // Output during the long scroll is captured and dropped. The result is kept in a variable so
    // that capturing ends before the ASSERT, which could otherwise leave the test with stdout
    // still redirected.
    testing::internal::CaptureStdout();
    const bool arrived = framesUntil([friends] { return fabsf(friends->sceneBottom - friends->camera->currentLookAt.y) < 0.01f; });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(rowsHaveTiles(friends, friends->camera->currentLookAt.y, view / 2));
    EXPECT_NE(nullptr, friends->profiles.last()->tile);
    EXPECT_EQ(nullptr, friends->profiles.items[1]->tile) << "the top rows gave theirs up";
    // At most the rows of four views around where it was and where it went while it
    // travelled: about a hundred tiles, whatever the list's length.
    EXPECT_GT(made, 20);
    EXPECT_LT(friends->friendTiles.length + friends->spareTiles.length, 140);
}

TEST_F(FriendsSceneTest, FiveThousandFriendsStartTheirRequestsFiveAFrame)
{
    CCFBApi::SetAccessToken("TOKEN");
    writeCachedFriends(manyFriends(5003));
    SceneFriends *friends = openMainMenu()->friendsScene;
    // Stops at the first frame in which requests start, which is what makes the exact counts of 5
    // and then 10 below possible.
    ASSERT_TRUE(framesUntil([friends] { return friends->nextFriendTile > 0; }));

    // The requests in the queue, as (who, what, priority), and who has asked for a picture.
    const auto queued = [&]
    {
        std::set<std::string> entries;
        // A request may already have moved from the waiting queue to the running ones, so both
        // lists are read.
        for (const CCList<CCURLRequest *> *list : {&gEngine->urlManager->requestQueue, &gEngine->urlManager->currentRequests})
        {
            for (const CCURLRequest *request : *list)
            {
                const QByteArray path = QUrl(QString::fromUtf8(request->url.get())).path().toUtf8();
                // The path "/100001/albums" splits into "", "100001" and "albums", hence the id at
                // 1 and the kind at 2. The test on the id keeps manyFriends' people and drops
                // paths such as "/me/friends".
                const QList<QByteArray> parts = path.split('/');
                if (parts.size() >= 3 && parts[1].size() == 6 && parts[1].startsWith("10"))
                {
                    entries.insert(parts[1].toStdString() + " " + parts[2].toStdString() + " " +
                                   std::to_string(request->priority));
                }
            }
        }
        return entries;
    };
    // Ids are looked up by place in the sorted list, which differs from the order of ids. Place 0
    // is the user, so friends start at 1.
    const auto expectedFor = [&](int from, int to)
    {
        std::set<std::string> entries;
        for (int i = from; i <= to; ++i)
        {
            const std::string id = friends->profiles.items[i]->userID.get();
            entries.insert(id + " albums 0");
            entries.insert(id + " photos 0");
        }
        return entries;
    };
    const auto listRequests = [&](const std::set<std::string> &entries)
    {
        std::set<std::string> lists;
        for (const std::string &entry : entries)
        {
            // Picture requests are left out of the comparison; the test checks them through
            // photoPriority instead, where -1 means that none has been asked for.
            if (entry.find(" picture ") == std::string::npos)
            {
                lists.insert(entry);
            }
        }
        return lists;
    };

    EXPECT_EQ(5, friends->nextFriendTile) << "five friends in the first frame";
    EXPECT_EQ(expectedFor(1, 5), listRequests(queued())) << "their lists, at the back";
    for (int i = 1; i <= 5; ++i)
    {
        EXPECT_EQ(1, friends->profiles.items[i]->photoPriority) << "pictures at 1, in list order";
    }
    EXPECT_EQ(-1, friends->profiles.items[6]->photoPriority);
    frame();
    EXPECT_EQ(10, friends->nextFriendTile);
    EXPECT_EQ(expectedFor(1, 10), listRequests(queued()));
    EXPECT_EQ(1, friends->profiles.items[10]->photoPriority);
    EXPECT_EQ(-1, friends->profiles.items[11]->photoPriority);
    // The rows in view have had their tiles all along; the requests go on at their own pace.
    EXPECT_NE(nullptr, friends->profiles.items[12]->tile);
    EXPECT_EQ(0.0, friends->nextUpdateIn()) << "the next five are in view: their frame is drawn";

    // Further down the list nobody has a tile: the frames that start their requests need not
    // be drawn, and the engine runs them quietly.
    ASSERT_TRUE(framesUntil([friends] { return friends->nextFriendTile > 200; }));
    // Makes sure that the friends next in line are out of view; the two checks after it depend on
    // that. An update is due at once, but a quiet one, while nextFrameIn is still 0 so that the
    // engine does not sleep.
    ASSERT_EQ(nullptr, friends->profiles.items[friends->nextFriendTile + 1]->tile);
    EXPECT_EQ(0.0, friends->nextQuietUpdateIn());
    EXPECT_GT(friends->nextUpdateIn(), 0.0);
    EXPECT_EQ(0.0, gEngine->nextFrameIn());
}

TEST_F(FriendsSceneTest, AReusedTileShowsNothingOfItsPreviousFriend)
{
    ASSERT_TRUE(scratch.write("cache/photos/first.jpg", QByteArray("not looked at")));
    SceneFriends *friends = openWithCachedFriends(manyFriends(400));
    frames(30);
    // Nobody's picture could be had here; further down, nothing has arrived yet.
    for (int i = 2; i < friends->profiles.length; ++i)
    {
        friends->profiles.items[i]->pictureFailed = false;
    }
    // The first friend with a picture, greyed as if their information had failed.
    ProfileModel *first = friends->profiles.items[1];
    TileProfile *reused = first->tile;
    ASSERT_NE(nullptr, reused);
    first->pictureFile = "cache/photos/first.jpg";
    first->infoUnavailable = true;
    // The grey is set on the person and then carried to the tile. The ASSERT after it shows that
    // the tile really turned grey; without it, finding no grey later would prove nothing.
    reused->showProfileChange(true);
    ASSERT_EQ(0.25f, reused->colourInterpolator.target.red);
    // Without a renderer nothing is loaded: the picture stands as the texture it would be.
    if (reused->tileSquare->textureInfo == nullptr)
    {
        // Put in by hand when the tile has no texture, so that there is something to lose. The
        // check for null after the scroll would otherwise pass whether or not reuse clears the
        // picture.
        reused->tileSquare->textureInfo = new CCPrimitiveTextureInfo();
        reused->tileSquare->textureInfo->primaryIndex = 7;
    }

    // Far down the list every tile changes hands.
    friends->camera->targetLookAtPending.y = friends->sceneBottom;
    friends->camera->updating = true;
    frames(200);
    ASSERT_EQ(nullptr, first->tile);
    // Passes once the tile no longer belongs to the first friend, be it someone else's or spare;
    // on failure the tile's address is printed.
    EXPECT_EQ(nullptr, reused->profile == first ? reused : nullptr);
    EXPECT_EQ(nullptr, reused->tileSquare->textureInfo) << "no picture of the first friend, shown or spare";
    bool reusedShown = false;
    for (const TileProfile *shown : friends->friendTiles)
    {
        SCOPED_TRACE(shown->profile->name.get());
        reusedShown = reusedShown || shown == reused;
        // The link has to hold both ways, tile to person and person to tile, or a change to one
        // person would be drawn on another's tile.
        EXPECT_EQ(shown, shown->profile->tile);
        EXPECT_EQ(nullptr, shown->tileSquare->textureInfo);
        EXPECT_EQ(1.0f, shown->colourInterpolator.target.red) << "no grey of anyone before";
        EXPECT_EQ(1.0f, shown->placeholderModel->colour->alpha) << "the face, at once";
        EXPECT_TRUE(shown->enabled);
        EXPECT_TRUE(shown->shouldRender);
    }
    // The tile is either on show or among the spares, so it was handed on or kept and not lost.
    EXPECT_TRUE(reusedShown || friends->spareTiles.find(reused) >= 0);

    // Back at the top the first friend is shown as they are, on whichever tile.
    friends->scrollCameraToTop();
    frames(200);
    ASSERT_NE(nullptr, first->tile);
    // The grey comes back from the person's own infoUnavailable, so it does not matter which tile
    // they are given.
    EXPECT_EQ(0.25f, first->tile->colourInterpolator.target.red);
}

TEST_F(FriendsSceneTest, ALetterJumpShowsItsRowsInTheNextFrame)
{
    SceneFriends *friends = openWithCachedFriends(manyFriends(5003));
    frames(10);
    const float view = friends->camera->cameraVisibleHeight;
    const CCTile3DButton *z = friends->letterBanners.items[25];
    friends->alphabetPressed(25);
    const float target = friends->camera->targetLookAtPending.y;
    // The banner's centre plus collisionBounds.y is its top edge, and the camera looks half a view
    // below that, so the banner ends up at the top of the view. Z has enough rows here for the
    // list's end not to get in the way.
    EXPECT_NEAR(centreY(z) + z->collisionBounds.y - view / 2, target, 1e-2f);
    frame();
    // The camera does not cross the whole list: Z's rows are in view at once.
    const float lookAtY = friends->camera->currentLookAt.y;
    // After a single frame the camera is already within one view of its goal. Rows are then needed
    // in two places: where the camera is now and where it will stop.
    EXPECT_LT(fabsf(lookAtY - target), view);
    EXPECT_TRUE(rowsHaveTiles(friends, lookAtY, view / 2));
    EXPECT_TRUE(rowsHaveTiles(friends, target, view / 2));
    EXPECT_GT(CCSceneAppUI::TopEdge(z), lookAtY - view / 2) << "the banner is in view";
    frames(100);
    EXPECT_NEAR(target, friends->camera->currentLookAt.y, 1e-2f) << "and the view ends on it";

    // The same back up the list, to "B".
    const CCTile3DButton *b = friends->letterBanners.items[1];
    friends->alphabetPressed(1);
    frame();
    const float up = friends->camera->currentLookAt.y;
    EXPECT_TRUE(rowsHaveTiles(friends, up, view / 2));
    // The top edge less the height is the banner's bottom edge, which has to lie between the lower
    // and upper edges of the view.
    EXPECT_GT(CCSceneAppUI::TopEdge(b) - b->collisionSize.height, up - view / 2);
    EXPECT_LT(CCSceneAppUI::TopEdge(b) - b->collisionSize.height, up + view / 2) << "the banner is in view";
}

TEST_F(FriendsSceneTest, AnOpenProfilesTileSurvivesScrollingAway)
{
    SceneFriends *friends = openWithCachedFriends(manyFriends(400));
    frames(10);
    ProfileModel *first = friends->profiles.items[1];
    TileProfile *shown = first->tile;
    ASSERT_NE(nullptr, shown);
    friends->openProfile(first);
    ASSERT_NE(nullptr, friends->profileScene);

    // Whatever moves the list's camera meanwhile, the tile stays with the open profile.
    friends->camera->targetLookAtPending.y = friends->sceneBottom;
    friends->camera->updating = true;
    frames(100);
    EXPECT_EQ(first, shown->profile);
    EXPECT_EQ(shown, first->tile);

    // Closing the profile itself returns false, the same as when none is open, so the result does
    // not tell whether a profile was closed.
    EXPECT_FALSE(friends->closeProfile());
    frames(100);
    EXPECT_TRUE(rowsHaveTiles(friends, friends->camera->currentLookAt.y, friends->camera->cameraVisibleHeight / 2));
}

TEST_F(FriendsSceneTest, CachedRepliesThatNothingOnScreenShowsAreBackgroundJobs)
{
    SceneFriends *friends = openWithCachedFriends(manyFriends(400));
    frames(10);
    ProfileModel *near = friends->profiles.items[1];
    ProfileModel *far = friends->profiles.items[390];
    ASSERT_NE(nullptr, near->tile);
    ASSERT_EQ(nullptr, far->tile);

    // Each reply comes from the cache as a queued engine job. A tile shows a person's name and
    // picture, never their lists; an open profile shows the lists too.
    enum Ask { Info, Picture, Albums, Tagged };
    // Puts a reply in the cache, asks for it and reports whether the job this queues says it
    // changes the view. No frame runs in between, so the new job is still the last one in
    // engineJobs.
    const auto queuedJobShows = [&](ProfileModel *person, Ask ask)
    {
        const QString id = QString::fromUtf8(person->userID.get());
        const int queued = gEngine->engineJobs.length;
        switch (ask)
        {
        case Info:
            EXPECT_TRUE(scratch.write("cache/api/" + id + ".txt",
                                      "{\"id\":\"" + id.toUtf8() + "\",\"name\":\"Some One\"}" + '\0'));
            person->bufferInfo(0);
            break;
        case Picture:
            EXPECT_TRUE(scratch.write("cache/photos/" + id + "_thumb.jpg", jpeg(qRgb(200, 30, 30))));
            // The picture is already in the cache under the person's id, so the address given here
            // is not fetched.
            CCFBApi::RequestPhotoURL(person, person->userID.get(), "http://127.0.0.1:9/p.jpg", true, 0, true);
            break;
        case Albums:
        case Tagged:
            EXPECT_TRUE(scratch.write("cache/api/" + id + (ask == Albums ? ".albums.12.txt" : ".photos.12.txt"),
                                      QByteArray("{\"data\":[]}") + '\0'));
            ask == Albums ? person->bufferAlbumPhotos(0, false) : person->bufferTaggedPhotos(0, false);
            break;
        }
        EXPECT_EQ(queued + 1, gEngine->engineJobs.length) << "answered from the cache";
        // The length is compared again because EXPECT_EQ does not stop the test: had nothing been
        // queued, last() would be some other job or none at all.
        return gEngine->engineJobs.length > queued && gEngine->engineJobs.last()->changesView();
    };
    struct Case
    {
        const char *what;
        ProfileModel *person;
        Ask ask;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"out of view: information", far, Info, false},
        {"out of view: picture", far, Picture, false},
        {"out of view: albums", far, Albums, false},
        {"in view: information", near, Info, true},
        {"in view: picture", near, Picture, true},
        {"in view: albums", near, Albums, false},
        {"in view: tagged photos", near, Tagged, false},
    };
    // These cases have to run before openProfile below. The same request for near's albums that
    // gives false here gives true once the profile is open.
    for (const Case &test : cases)
    {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.shows, queuedJobShows(test.person, test.ask));
    }

    // The open profile draws the lists.
    friends->openProfile(near);
    ASSERT_NE(nullptr, friends->profileScene);
    EXPECT_TRUE(queuedJobShows(near, Albums));
    EXPECT_TRUE(queuedJobShows(near, Tagged));
}

TEST_F(FriendsSceneTest, ARefreshWhileAProfileIsOpenKeepsItsTileUntilTheProfileCloses)
{
    CCFBApi::SetAccessToken("TOKEN");
    SceneFriends *friends = openWithCachedFriends(threeFriends);
    ProfileModel *ben = friends->profiles.items[2];
    ASSERT_STREQ("Ben Bell", ben->name.get());
    // Tells whether Ben's model still exists without keeping it alive, so the test can see the
    // moment the scene lets go of it.
    const CCLazyReference benAlive(ben);
    TileProfile *benTile = ben->tile;
    ASSERT_NE(nullptr, benTile);

    friends->openProfile(ben);
    ASSERT_NE(nullptr, friends->profileScene);
    EXPECT_FALSE(benTile->enabled) << "the list is hidden behind the profile";
    EXPECT_FALSE(friends->touchAllowed(friends->camera->cameraTouches[0]));

    // Ben is missing from this reply while his profile is open. His model has to outlive the list
    // that held it, for the open profile and his tile still point to it.
    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}, {"3", "Cat Cole"}}));
    friends->refreshFBFriends(true);
    ASSERT_TRUE(framesUntil([friends] { return !friends->refreshing; }));
    frames(10);
    EXPECT_TRUE(benAlive.isActive()) << "the open profile still shows this person";
    EXPECT_EQ(ben, friends->profileScene->profile);
    EXPECT_EQ(ben, benTile->profile) << "the open profile's tile is not given to anyone else";
    EXPECT_EQ(0, friends->nextFriendTile) << "no requests start while the profile is open";

    EXPECT_FALSE(friends->closeProfile()) << "nothing of its own to close: the profile itself closes";
    EXPECT_EQ(nullptr, friends->profileScene);
    ASSERT_TRUE(friendsSettled(friends));
    frames(5);
    // With the profile closed nothing shows Ben any more, and his model is gone within a few
    // frames. The pointers ben and benTile must not be used from here on.
    EXPECT_FALSE(benAlive.isActive());
    EXPECT_EQ((std::vector<std::string>{"Ann Able", "Cat Cole"}), names(friends));
    EXPECT_FALSE(friends->closeProfile()) << "and with none open there is nothing to close";
    EXPECT_FALSE(friends->handleBackButton());
}

TEST_F(FriendsSceneTest, PullingTheListDownAndHoldingRefreshesItAndAQuickPullOnlySnapsBack)
{
    // Both cases move the finger the same distance, so the time it is held is what decides. The
    // first runs 25 frames of 0.03 s, the second 7 frames of 0.02 s, which is 0.14 s.
    struct Case
    {
        const char *name;
        double frameSeconds;
        int steps;
        int refreshes;
    };
    // Both pull the list 240 pixels down; one takes 0.75 s, the other under 0.2 s.
    for (const Case &c :
         {Case{"held more than half a second", 0.03, 24, 1}, Case{"let go sooner", 0.02, 6, 0}})
    {
        SCOPED_TRACE(c.name);
        restart();
        CCFBApi::SetAccessToken("TOKEN");
        answers["/me/friends"] = FixtureResponse::text(friendsBody(threeFriends));
        SceneFriends *friends = openWithCachedFriends(threeFriends);
        frames(100);
        const float top = friends->sceneTop;
        ASSERT_NEAR(top, friends->camera->currentLookAt.y, 1e-3f);

        press(200, 300);
        frame(c.frameSeconds);
        for (int step = 1; step <= c.steps; ++step)
        {
            // Steps of 10 pixels in the first case and 40 in the second. Multiplying before
            // dividing keeps the whole-number division exact.
            move(200, 300 + 240 * step / c.steps);
            frame(c.frameSeconds);
        }
        EXPECT_GT(friends->camera->targetLookAtPending.y, top + 20)
            << "the list follows the finger, slower past its top";
        release();
        frames(3, c.frameSeconds);
        // Checked within a few frames of letting go, before friendsSettled waits for the refresh
        // to end.
        EXPECT_EQ(c.refreshes == 1, friends->refreshing);
        ASSERT_TRUE(friendsSettled(friends));
        frames(150);
        // The count covers the whole case, so the 0 for the quick pull also shows that opening the
        // list from the cache asks the service for nothing.
        EXPECT_EQ(c.refreshes, requestsFor("/me/friends"));
        EXPECT_NEAR(friends->sceneTop, friends->camera->currentLookAt.y, 1e-2f)
            << "back at the top of the list";
    }
}

TEST_F(FriendsSceneTest, AnIndexLetterMovesTheListToItsBanner)
{
    std::vector<Person> people;
    for (int i = 0; i < 26; ++i)
    {
        // One friend for each letter, from "Some Aname" to "Some Zname", so each banner has
        // exactly one row under it.
        people.push_back(
            {std::to_string(10 + i), "Some " + std::string(1, static_cast<char>('A' + i)) + "name"});
    }
    SceneFriends *friends = openWithCachedFriends(people);
    frames(100);
    const float halfView = friends->camera->cameraVisibleHeight / 2;
    const CCTile3DButton *m = friends->letterBanners.items[12];
    friends->alphabetPressed(12);
    EXPECT_TRUE(friends->alphabetJump());
    EXPECT_NEAR(centreY(m) + m->collisionBounds.y - halfView, friends->camera->targetLookAtPending.y, 1e-3f);
    frames(200);
    EXPECT_FALSE(friends->alphabetJump()) << "the jump ends where the view stops";
    EXPECT_NEAR(centreY(m) + m->collisionBounds.y - halfView, friends->camera->currentLookAt.y, 1e-2f);

    // Near the end the list cannot go further than its bottom.
    friends->alphabetPressed(25);
    // Z's banner and its single row take up 8.325 + 25 = 33.325 units, less than a view, so
    // putting the banner at the top would scroll past the end. The jump stops at sceneBottom
    // instead.
    EXPECT_NEAR(friends->sceneBottom, friends->camera->targetLookAtPending.y, 1e-3f);
}

TEST_F(FriendsSceneTest, PicturesOfFriendsInViewAreAskedForFirst)
{
    CCFBApi::SetAccessToken("TOKEN");
    // Picture requests never finish here, so their priorities stay as the scene left them.
    FixtureResponse stall;
    stall.stall = true;
    std::vector<Person> people;
    for (int i = 0; i < 24; ++i)
    {
        // The last words "Able0" to "Able23" all fall under A, which gives six full rows with no
        // other group's friends in between.
        people.push_back({std::to_string(10 + i), "Some Able" + std::to_string(i)});
        answers["/" + QByteArray::number(10 + i) + "/picture"] = stall;
    }
    SceneFriends *friends = openWithCachedFriends(people);
    frames(30);
    const float lookAtY = friends->camera->targetLookAtPending.y;
    const float halfView = friends->camera->cameraVisibleHeight / 2;
    int inView = 0, below = 0;
    for (int i = 1; i < friends->profiles.length; ++i)
    {
        const ProfileModel *person = friends->profiles.items[i];
        const FriendSlot *slot = friends->slotOf(person);
        ASSERT_NE(nullptr, slot);
        const float y = slot->position.y;
        // A row counts as in view when more than a tenth of its half height shows: with tiles of
        // 25 the reach is 11.25 instead of 12.5, so a row peeking in by less than 1.25 units keeps
        // the lower priority.
        const float reach = slot->halfHeight * 0.9f;
        const bool visible = y + reach > lookAtY - halfView && y - reach < lookAtY + halfView;
        inView += visible ? 1 : 0;
        below += visible ? 0 : 1;
        // Pictures in view are asked for at 2 and the rest at 1; behind an open profile both drop
        // to 0.
        EXPECT_EQ(visible ? 2 : 1, person->photoPriority) << person->name.get();
    }
    // Both groups must have someone in them, or one of the two priorities would go untested.
    EXPECT_GT(inView, 0);
    EXPECT_GT(below, 0);

    // Behind an open profile every pending picture waits at the back.
    friends->openProfile(friends->profiles.items[1]);
    // Starts at 2 because the person at place 1 is the one whose profile is open.
    for (int i = 2; i < friends->profiles.length; ++i)
    {
        EXPECT_EQ(0, friends->profiles.items[i]->photoPriority);
    }
    friends->closeProfile();
}

TEST_F(FriendsSceneTest, TurnedSidewaysTheListHasSixColumnsAndTheStripAThinnerShare)
{
    std::vector<Person> people;
    for (int i = 0; i < 8; ++i)
    {
        people.push_back({std::to_string(10 + i), "Some Able" + std::to_string(i)});
    }
    SceneFriends *friends = openWithCachedFriends(people);
    SceneMainMenu *menu = friends->mainMenu;
    frames(50);

    CCAppManager::SetOrientation(90.0f, false);
    CCAppManager::UpdateOrientation(0.02f);
    frames(100);
    // The list stays 100 units wide, so six columns make tiles of 16.667 and the first is centred
    // at -41.667. The friends start on a row of their own below the banner, so places 1 to 6 fill
    // it.
    const float side = 100.0f / 6.0f;
    const TileProfile *own = friends->ownTile;
    EXPECT_NEAR(side, own->collisionSize.width, 1e-3f);
    EXPECT_NEAR(-50.0f + side / 2, centreX(own), 1e-3f);
    // The sixth friend ends the first row; the seventh starts the next.
    EXPECT_NEAR(50.0f - side / 2, centreX(placeOf(friends, 6)), 1e-3f);
    EXPECT_NEAR(-50.0f + side / 2, centreX(placeOf(friends, 7)), 1e-3f);
    EXPECT_NEAR(0.95f, friends->camera->viewportFractionWidth, 1e-4f);
    EXPECT_NEAR(0.05f, friends->alphabetMenu->camera->viewportFractionWidth, 1e-4f);
    EXPECT_NEAR(0.95f, friends->alphabetMenu->camera->viewportFractionX, 1e-4f);
    // The header keeps its height in pixels: a larger share of the screen's shorter side.
    EXPECT_NEAR(0.05f * 720.0f / 480.0f, friends->camera->viewportFractionY, 1e-4f);

    CCAppManager::SetOrientation(0.0f, false);
    CCAppManager::UpdateOrientation(0.02f);
    frames(100);
    // The pointer taken before the first turn is still good: turning lays the own tile out again
    // and does not replace it.
    EXPECT_NEAR(tile, own->collisionSize.width, 1e-3f);
    EXPECT_NEAR(0.9f, friends->camera->viewportFractionWidth, 1e-4f);
    EXPECT_NEAR(0.05f, friends->camera->viewportFractionY, 1e-4f);
    // Turning changes the heights of view and rows, and with them sceneTop; the camera must come
    // to rest at the new top and not keep its old position.
    EXPECT_NEAR(friends->sceneTop, friends->camera->currentLookAt.y, 1e-2f);
    EXPECT_EQ(menu, friends->mainMenu);
}
