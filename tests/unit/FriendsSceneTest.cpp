// The friends scene without GL: order and banners, former friends, filling in, refreshes, pulling, the index.
#include "AppFixture.h"

#include "Objects/CCTile3DButton.h"
#include "Rendering/CCModelText.h"
#include "SceneProfile.h"

#include <gtest/gtest.h>

namespace
{
// Portrait: tiles of 25 (four across 100 units), banners of a third of that.
const float tile = 25.0f;
const float banner = tile * 0.333f;

const std::vector<Person> threeFriends = {{"1", "Ann Able"}, {"2", "Ben Bell"}, {"3", "Cat Cole"}};

class FriendsSceneTest : public AppFixture
{
public:
    // The friends list as a first start after login sees it: the friends from the cache.
    SceneFriends *openWithCachedFriends(const std::vector<Person> &people)
    {
        writeCachedFriends(people);
        SceneMainMenu *menu = openMainMenu();
        SceneFriends *friends = menu->friendsScene;
        EXPECT_TRUE(friendsSettled(friends));
        return friends;
    }
    void writeCachedFriends(const std::vector<Person> &people)
    {
        ASSERT_TRUE(scratch.write("cache/api/me.friends.txt", friendsBody(people) + '\0'));
    }
    // A refresh with the service answering as given; waits for the list to settle.
    void refresh(SceneFriends *friends, bool forceRefresh)
    {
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
} // namespace

TEST_F(FriendsSceneTest, FriendsAreSortedByLastNameUnderTheirLettersBelowTheOwnTileAndLogout)
{
    SceneFriends *friends = openWithCachedFriends({{"3", "Ann Zed"}, {"1", "Bob Able"}, {"2", "Carl Able"}});
    ASSERT_EQ((std::vector<std::string>{"Bob Able", "Carl Able", "Ann Zed"}), names(friends));
    EXPECT_STREQ("Refresh", friends->refreshTile->textModel->getText());

    const TileProfile *own = friends->friendTiles.items[0];
    EXPECT_NEAR(-37.5f, centreX(own), 1e-4f);
    EXPECT_NEAR(-12.5f, centreY(own), 1e-4f);
    EXPECT_NEAR(tile, own->collisionSize.width, 1e-4f);
    EXPECT_NEAR(37.5f, centreX(friends->logoutTile), 1e-4f);
    EXPECT_NEAR(-12.5f, centreY(friends->logoutTile), 1e-4f);

    // A over the two Ables, then one row.
    const CCTile3DButton *a = friends->letterBanners.items[0];
    EXPECT_NEAR(0.0f, centreX(a), 1e-4f);
    EXPECT_NEAR(100.0f, a->collisionSize.width, 1e-4f);
    EXPECT_NEAR(-tile - banner / 2, centreY(a), 1e-3f);
    const float ables = -tile - banner - tile / 2;
    EXPECT_NEAR(-37.5f, centreX(friends->friendTiles.items[1]), 1e-4f);
    EXPECT_NEAR(ables, centreY(friends->friendTiles.items[1]), 1e-3f);
    EXPECT_NEAR(-12.5f, centreX(friends->friendTiles.items[2]), 1e-4f);
    EXPECT_NEAR(ables, centreY(friends->friendTiles.items[2]), 1e-3f);

    // B to Y stacked empty under that row, then Z over Ann Zed.
    for (int letter = 1; letter < 26; ++letter)
    {
        SCOPED_TRACE(letter);
        EXPECT_NEAR(ables - tile / 2 - (letter - 1) * banner - banner / 2,
                    centreY(friends->letterBanners.items[letter]), 1e-3f);
    }
    const float zedRow = ables - tile / 2 - 25 * banner - tile / 2;
    EXPECT_NEAR(-37.5f, centreX(friends->friendTiles.items[3]), 1e-4f);
    EXPECT_NEAR(zedRow, centreY(friends->friendTiles.items[3]), 1e-3f);

    // The view rests with the own tile's top edge at the top of the list.
    const float halfView = friends->camera->cameraHeight / 2;
    EXPECT_NEAR(0.0f - halfView, friends->sceneTop, 1e-3f);
    EXPECT_NEAR(zedRow - tile / 2 + halfView, friends->sceneBottom, 1e-3f);
    EXPECT_NEAR(friends->sceneTop, friends->camera->targetLookAtPending.y, 1e-3f);
}

TEST_F(FriendsSceneTest, LastNamesAreFiledUnderTheLetterTheyStartWithAndTheRestUnderHashAfterZ)
{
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
    ASSERT_EQ(27, friends->letterBanners.length);
    const auto tileOf = [&](int i) { return friends->friendTiles.items[i]; };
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
            EXPECT_NEAR(-37.5f + 25.0f * static_cast<float>(k), centreX(tileOf(members[k])), 1e-4f);
        }
    }
    // "#" comes after "Z", right below its row.
    EXPECT_NEAR(centreY(tileOf(5)) - tile / 2 - banner / 2, centreY(bannerOf('#')), 1e-3f);
}

TEST_F(FriendsSceneTest, OnlyAFreshFriendsListTellsWhoHasLeft)
{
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
             t.answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}}));
         },
         true,
         {"Ann Able"},
         "2\tBen Bell\n3\tCat Cole"},
        {"a cached reply without them",
         [](FriendsSceneTest &t) {
             t.writeCachedFriends({{"1", "Ann Able"}});
         },
         false,
         {"Ann Able"},
         ""},
        {"a failed refresh answered from the cache",
         [](FriendsSceneTest &t)
         {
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
        restart();
        CCFBApi::SetAccessToken("TOKEN");
        SceneFriends *friends = openWithCachedFriends(threeFriends);
        ASSERT_EQ(everyone, names(friends)) << "the list as the cache had it";

        c.answer(*this);
        refresh(friends, c.forceRefresh);
        EXPECT_EQ(c.forceRefresh ? 1 : 0, requestsFor("/me/friends"));
        EXPECT_EQ(c.listAfter, names(friends));
        EXPECT_EQ(c.formerFriends, formerFriendsFile());
        EXPECT_EQ(static_cast<int>(c.listAfter.size()) + 1, friends->friendTiles.length);
    }
}

TEST_F(FriendsSceneTest, FormerFriendsAreAddedToTheFileOfEarlierRunsOneLineEach)
{
    // An earlier run's file, ending in a line feed, with a line that is not id and name.
    ASSERT_TRUE(scratch.write("cache/formerFriends.txt", "7\tOld Friend\nno tab here\n"));
    CCFBApi::SetAccessToken("TOKEN");
    SceneFriends *friends =
        openWithCachedFriends({{"1", "Ann Able"}, {"2", "Tab\\tand\\nLine"}, {"3", "Cat Cole"}});
    ASSERT_EQ(1, friends->formerFriends.length);

    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}, {"3", "Cat Cole"}}));
    refresh(friends, true);
    // A name can hold neither a field nor a line break of the file.
    EXPECT_EQ("7\tOld Friend\n2\tTab and Line", formerFriendsFile());

    // Back, and gone again: recorded again.
    answers["/me/friends"] =
        FixtureResponse::text(friendsBody({{"1", "Ann Able"}, {"2", "Tab\\tand\\nLine"}}));
    refresh(friends, true);
    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}}));
    refresh(friends, true);
    EXPECT_EQ("7\tOld Friend\n2\tTab and Line\n3\tCat Cole\n2\tTab and Line", formerFriendsFile());
}

TEST_F(FriendsSceneTest, FiveThousandFriendsFillInFiveAFrame)
{
    std::vector<Person> people;
    for (int i = 0; i < 5003; ++i)
    {
        people.push_back({std::to_string(100000 + i),
                          "Friend " + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i)});
    }
    writeCachedFriends(people);
    SceneMainMenu *menu = openMainMenu();
    SceneFriends *friends = menu->friendsScene;
    ASSERT_TRUE(framesUntil([friends] { return friends->nextFriendTile > 0; }));
    EXPECT_EQ(5, friends->nextFriendTile) << "five tiles in the first frame";
    frame();
    EXPECT_EQ(10, friends->nextFriendTile);

    testing::internal::CaptureStdout();
    const bool settled = friendsSettled(friends);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(settled);
    // The reply limit.
    ASSERT_EQ(5001, friends->friendTiles.length);
    EXPECT_GT(friends->objects.length, 5000);
    // The grid reaches far down, and the view can get there.
    const TileProfile *last = friends->friendTiles.last();
    EXPECT_LT(centreY(last), -1200.0f * tile) << "about 1250 rows of four";
    EXPECT_NEAR(centreY(last) - tile / 2 + friends->camera->cameraHeight / 2, friends->sceneBottom, 1e-2f);
    frames(5);
}

TEST_F(FriendsSceneTest, ARefreshWhileAProfileIsOpenKeepsItsTileUntilTheProfileCloses)
{
    CCFBApi::SetAccessToken("TOKEN");
    SceneFriends *friends = openWithCachedFriends(threeFriends);
    TileProfile *ben = friends->friendTiles.items[2];
    ASSERT_STREQ("Ben Bell", ben->name.get());
    const CCLazyReference benAlive(ben);

    friends->openProfile(ben);
    ASSERT_NE(nullptr, friends->profileScene);
    EXPECT_FALSE(ben->enabled) << "the list is hidden behind the profile";
    EXPECT_FALSE(friends->touchAllowed(friends->camera->cameraTouches[0]));

    answers["/me/friends"] = FixtureResponse::text(friendsBody({{"1", "Ann Able"}, {"3", "Cat Cole"}}));
    friends->refreshFBFriends(true);
    ASSERT_TRUE(framesUntil([friends] { return !friends->refreshing; }));
    frames(10);
    EXPECT_TRUE(benAlive.isActive()) << "the open profile still shows this tile";
    EXPECT_EQ(ben, friends->profileScene->profile);
    EXPECT_EQ(1, friends->friendTiles.length) << "no new tiles while the profile is open";

    EXPECT_FALSE(friends->closeProfile()) << "nothing of its own to close: the profile itself closes";
    EXPECT_EQ(nullptr, friends->profileScene);
    ASSERT_TRUE(friendsSettled(friends));
    frames(5);
    EXPECT_FALSE(benAlive.isActive());
    EXPECT_EQ((std::vector<std::string>{"Ann Able", "Cat Cole"}), names(friends));
    EXPECT_FALSE(friends->closeProfile()) << "and with none open there is nothing to close";
    EXPECT_FALSE(friends->handleBackButton());
}

TEST_F(FriendsSceneTest, PullingTheListDownAndHoldingRefreshesItAndAQuickPullOnlySnapsBack)
{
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
            move(200, 300 + 240 * step / c.steps);
            frame(c.frameSeconds);
        }
        EXPECT_GT(friends->camera->targetLookAtPending.y, top + 20)
            << "the list follows the finger, slower past its top";
        release();
        frames(3, c.frameSeconds);
        EXPECT_EQ(c.refreshes == 1, friends->refreshing);
        ASSERT_TRUE(friendsSettled(friends));
        frames(150);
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
        people.push_back({std::to_string(10 + i), "Some Able" + std::to_string(i)});
        answers["/" + QByteArray::number(10 + i) + "/picture"] = stall;
    }
    SceneFriends *friends = openWithCachedFriends(people);
    frames(30);
    const float lookAtY = friends->camera->targetLookAtPending.y;
    const float halfView = friends->camera->cameraVisibleHeight / 2;
    int inView = 0, below = 0;
    for (int i = 1; i < friends->friendTiles.length; ++i)
    {
        const TileProfile *tileOfFriend = friends->friendTiles.items[i];
        const float y = centreY(tileOfFriend);
        const float reach = tileOfFriend->collisionBounds.y * 0.9f;
        const bool visible = y + reach > lookAtY - halfView && y - reach < lookAtY + halfView;
        inView += visible ? 1 : 0;
        below += visible ? 0 : 1;
        EXPECT_EQ(visible ? 2 : 1, tileOfFriend->photoPriority) << tileOfFriend->name.get();
    }
    EXPECT_GT(inView, 0);
    EXPECT_GT(below, 0);

    // Behind an open profile every pending picture waits at the back.
    friends->openProfile(friends->friendTiles.items[1]);
    for (int i = 2; i < friends->friendTiles.length; ++i)
    {
        EXPECT_EQ(0, friends->friendTiles.items[i]->photoPriority);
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
    const float side = 100.0f / 6.0f;
    const TileProfile *own = friends->friendTiles.items[0];
    EXPECT_NEAR(side, own->collisionSize.width, 1e-3f);
    EXPECT_NEAR(-50.0f + side / 2, centreX(own), 1e-3f);
    // The sixth friend ends the first row; the seventh starts the next.
    EXPECT_NEAR(50.0f - side / 2, centreX(friends->friendTiles.items[6]), 1e-3f);
    EXPECT_NEAR(-50.0f + side / 2, centreX(friends->friendTiles.items[7]), 1e-3f);
    EXPECT_NEAR(0.95f, friends->camera->viewportFractionWidth, 1e-4f);
    EXPECT_NEAR(0.05f, friends->alphabetMenu->camera->viewportFractionWidth, 1e-4f);
    EXPECT_NEAR(0.95f, friends->alphabetMenu->camera->viewportFractionX, 1e-4f);
    // The header keeps its height in pixels: a larger share of the screen's shorter side.
    EXPECT_NEAR(0.05f * 720.0f / 480.0f, friends->camera->viewportFractionY, 1e-4f);

    CCAppManager::SetOrientation(0.0f, false);
    CCAppManager::UpdateOrientation(0.02f);
    frames(100);
    EXPECT_NEAR(tile, own->collisionSize.width, 1e-3f);
    EXPECT_NEAR(0.9f, friends->camera->viewportFractionWidth, 1e-4f);
    EXPECT_NEAR(0.05f, friends->camera->viewportFractionY, 1e-4f);
    EXPECT_NEAR(friends->sceneTop, friends->camera->currentLookAt.y, 1e-2f);
    EXPECT_EQ(menu, friends->mainMenu);
}
