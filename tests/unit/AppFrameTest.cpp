// The application's frame without GL: profile tiles, the download count, the footer trail, login and its tilt.
#include "AppFixture.h"

#include "Objects/CCTile3DButton.h"
#include "Rendering/CCModelText.h"
#include "SceneLogin.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// A download that waits in the queue long after the test has ended.
static CCURLRequestDesc later(const char *url, int priority)
{
    CCURLRequestDesc request;
    request.url = url;
    request.priority = priority;
    request.delay = 1000.0f;
    return request;
}

namespace
{
class AppFrameTest : public AppFixture
{
public:
    // Tests that need no more than somewhere to put a tile start here. The raw pointer is for
    // reaching the scene; no test deletes it after handing it to the engine.
    CCSceneAppUI *plainScene()
    {
        CCSceneAppUI *scene = new CCSceneAppUI();
        engine->addScene(scene);
        return scene;
    }
    // Encodes a real picture in memory, so that the service can answer with bytes that decode.
    // QBuffer writes straight into the array it was given, which is why bytes is complete once
    // save() returns.
    QByteArray jpeg() const
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }
    template <typename T> int count() const
    {
        int found = 0;
        for (CCSceneBase *scene : engine->scenes)
        {
            // A scene marked deleteMe may still stand in the engine's list for a while, so it is
            // left out. The cast also matches classes derived from T.
            found += dynamic_cast<T *>(scene) != nullptr && !scene->deleteMe ? 1 : 0;
        }
        return found;
    }
};
} // namespace

TEST_F(AppFrameTest, AProfileTileKeepsItsFirstNameAndCopesWithoutOne)
{
    // An empty second reply means the profile is asked for once. userID and shownName are what the
    // profile must hold at the end, after one reply or two.
    struct Case
    {
        const char *name;
        QByteArray first, second;
        const char *userID;
        const char *shownName;
    };
    // In the first case the tile starts as "me", learns the id 5 from the reply and is then told
    // another name for 5: the id is taken over, the second name is not. In the last case no id
    // arrives, so "me" stays and the follow-up requests go to /me/albums and /me/photos.
    const Case cases[] = {
        {"a second reply with another name", "{\"id\":\"5\",\"name\":\"Ann Able\"}",
         "{\"id\":\"5\",\"name\":\"Someone Else\"}", "5", "Ann Able"},
        {"a person without a name", "{\"id\":\"6\"}", "", "6", ""},
        {"a reply without an id keeps the one asked for", "{\"name\":\"Ben Bell\"}", "", "me", "Ben Bell"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        CCFBApi::SetAccessToken("TOKEN");
        // Canned answers are keyed by path, and "/me" is the id the tile below is made with.
        answers["/me"] = FixtureResponse::text(c.first);
        TileProfile *tile = new TileProfile(plainScene(), 25.0f, "me");
        int infos = 0;
        // Counts replies, so that the test waits for the event itself and not for a guessed number
        // of frames. The second wait needs the count at 2, which the first reply alone cannot
        // reach.
        tile->profile->onInfoLoaded = new CallFunction([&] { infos++; });
        tile->profile->bufferInfo(2);
        ASSERT_TRUE(framesUntil([&] { return infos == 1; }));
        if (!c.second.isEmpty())
        {
            // Asked again, by the id the first reply gave.
            answers["/" + QByteArray(tile->profile->userID.get())] = FixtureResponse::text(c.second);
            tile->profile->bufferInfo(2);
            ASSERT_TRUE(framesUntil([&] { return infos == 2; }));
        }
        EXPECT_STREQ(c.userID, tile->profile->userID.get());
        EXPECT_STREQ(c.shownName, tile->profile->name.get());
        // Whoever it is starts fetching their albums and tagged photos.
        ASSERT_TRUE(framesUntil(
            [&]
            {
                return requestsFor("/" + QByteArray(c.userID) + "/albums") > 0 &&
                       requestsFor("/" + QByteArray(c.userID) + "/photos") > 0;
            }));
        frames(10);
    }
}

TEST_F(AppFrameTest, AProfileThatCannotBeHadGreysTheTileOutRoundItsFace)
{
    // Not logged in and nothing cached: the first start.
    TileProfile *tile = new TileProfile(plainScene(), 25.0f, "me");
    tile->profile->bufferInfo(2);
    // Compared without running a frame: the refusal takes effect inside bufferInfo(). It is the
    // fade's target that is checked, as the visible colour needs frames to get there.
    EXPECT_EQ(CCColour(0.25f, 0.25f, 0.25f, 1.0f), tile->colourInterpolator.target);
    EXPECT_TRUE(tile->profile->name.isEmpty());
    // In view, long enough for any fade: the placeholder face stays over the grey.
    tile->visible = true;
    frames(30);
    // Both ends of the fade are checked: the alpha the placeholder is heading for and the alpha
    // its model has after 30 frames.
    EXPECT_EQ(1.0f, tile->placeholderColour.target.alpha);
    EXPECT_EQ(1.0f, tile->placeholderModel->colour->alpha);
}

TEST_F(AppFrameTest, AProfilePictureIsAskedForOnceAndMovesWithItsPriority)
{
    CCFBApi::SetAccessToken("TOKEN");
    // The picture takes two steps, a redirect held back for 400 ms and then the image itself at
    // the second address. The local name hides the function later() within this test.
    FixtureResponse later = FixtureResponse::redirect(service.base() + "/u/5.jpg");
    later.delayMs = 400;
    answers["/5/picture"] = later;
    answers["/u/5.jpg"] = FixtureResponse::text(jpeg(), "image/jpeg");
    TileProfile *tile = new TileProfile(plainScene(), 25.0f, "5");

    // The same priority twice changes nothing, while the 3 further down replaces the 1. No frame
    // runs between these calls, so the field must follow them directly.
    tile->profile->requestProfilePhoto(1);
    tile->profile->requestProfilePhoto(1);
    EXPECT_EQ(1, tile->profile->photoPriority);
    tile->profile->requestProfilePhoto(3);
    EXPECT_EQ(3, tile->profile->photoPriority);
    // -2 means the request is over, not that it succeeded: the tile for "6" below reaches the same
    // value without a picture. Hence the separate checks of the file and the colour.
    ASSERT_TRUE(framesUntil([&] { return tile->profile->photoPriority == -2; }));
    EXPECT_EQ(1, requestsFor("/5/picture")) << "the pending request was moved, not repeated";
    EXPECT_TRUE(QFile::exists(scratch.path() + "/cache/photos/5.jpg"));
    EXPECT_EQ(CCColour(1, 1, 1, 1), tile->colourInterpolator.target) << "a picture keeps the tile bright";

    // The 30 frames give a repeated request time to reach the service; without them the count
    // below would hold even if one had just been queued.
    tile->profile->requestProfilePhoto(2);
    frames(30);
    EXPECT_EQ(1, requestsFor("/5/picture")) << "nothing more once the picture is there";

    // Without a picture the tile darkens and its face stays.
    TileProfile *faceless = new TileProfile(tile->inScene, 25.0f, "6");
    // No answer is set up for /6/picture, so this request ends without an image.
    faceless->profile->requestProfilePhoto(1);
    ASSERT_TRUE(framesUntil([&] { return faceless->profile->photoPriority == -2; }));
    EXPECT_EQ(CCColour(0.25f, 0.25f, 0.25f, 1.0f), faceless->colourInterpolator.target);
    faceless->visible = true;
    // The face must outlast any fade once the tile is in view, so its alpha is read after 30
    // frames and not right after the failure.
    frames(30);
    EXPECT_EQ(1.0f, faceless->placeholderModel->colour->alpha);
}

TEST_F(AppFrameTest, TheHeaderCountsQueuedDownloadsAndOnlyChangesWhenTheCountDoes)
{
    SceneMainMenu *menu = openMainMenu();
    frames(5);
    CCModelText *label = menu->headerTile->textModel;
    EXPECT_STREQ("", label->getText()) << "nothing queued: no text";

    // Requests that wait long before they start; one of them is taken off the queue already.
    for (int i = 0; i < 5; ++i)
    {
        // A different address for each turn of the loop, so that no two of these requests could
        // pass for the same download.
        const std::string url = "http://127.0.0.1:9/wait" + std::to_string(i);
        engine->urlManager->requestURL(later(url.c_str(), 0), nullptr);
    }
    frame();
    // Read from the queue and not taken to be 5, because a request that has left the queue no
    // longer counts. With four left the label has to read "caching 4 items".
    const int queued = engine->urlManager->queuedCount();
    ASSERT_GE(queued, 3);
    EXPECT_EQ("caching " + std::to_string(queued) + " items", std::string(label->getText()));
    EXPECT_EQ(0.5f, label->colourTarget.alpha);
    EXPECT_EQ(0.75f, menu->headerTile->colourInterpolator.target.alpha);

    // The text serves as a marker: if the menu rebuilt the label on every frame, the marker would
    // be gone after the next one.
    label->setText("changed by hand");
    frame();
    EXPECT_STREQ("changed by hand", label->getText()) << "the same count leaves the label alone";

    // One more request changes the count, so the text is built again and replaces the marker.
    engine->urlManager->requestURL(later("http://127.0.0.1:9/later", 0), nullptr);
    frame();
    EXPECT_EQ("caching " + std::to_string(queued + 1) + " items", std::string(label->getText()));

    // Priority 3 against the 0 of the others: a single such request is enough to move the header's
    // target alpha from 0.75 to 0.666.
    engine->urlManager->requestURL(later("http://127.0.0.1:9/urgent", 3), nullptr);
    frame();
    EXPECT_EQ(0.666f, menu->headerTile->colourInterpolator.target.alpha) << "something urgent is waiting";

    // With the queue empty the label goes by fading its alpha to 0, and the header returns to its
    // usual 0.75. The label's text is not checked here, since it may remain while it fades.
    engine->urlManager->cancelAll();
    frame();
    EXPECT_EQ(0.0f, label->colourTarget.alpha);
    EXPECT_EQ(0.75f, menu->headerTile->colourInterpolator.target.alpha);
}

TEST_F(AppFrameTest, TheFooterTrailLinesUpSquaresFromTheLeftAndClosesGaps)
{
    SceneMainMenu *menu = openMainMenu();
    frames(5);
    // Both tiles get their final size when the menu takes them in: further down their width must
    // equal the footer's height.
    TileSocial *second = new TileSocial(menu, 1, 1);
    TileSocial *third = new TileSocial(menu, 1, 1);
    menu->addToFooterMenu(second);
    menu->addToFooterMenu(third);

    const float height = menu->camera->cameraHeight;
    // The share of the height left under the content: 0.95 - 0.8525 = 0.0975. A camera height of
    // 200 would give squares of 19.5.
    const float footer = height * (1.0f - 0.05f - (1.0f - 0.05f - 0.1f + 0.0025f));
    // Two were added, so the menu had put one tile there itself. ASSERT, because the loop below
    // reads three items.
    ASSERT_EQ(3, menu->footerMenu.length);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const CCTile3DButton *square = menu->footerMenu.items[i];
        EXPECT_NEAR(footer, square->collisionSize.width, 1e-3f);
        // -50 is the left edge and positions are centres, hence the half. With squares of 19.5 the
        // centres lie at -40.25, -20.75 and -1.25.
        EXPECT_NEAR(-50.0f + footer * (0.5f + i), square->getPosition().x, 1e-3f);
        EXPECT_NEAR(-height / 2 + footer / 2, square->getPosition().y, 1e-3f);
    }
    // collisionBounds.y acts as half the tile's height here: the centre sits that far below the
    // top edge at height / 2.
    EXPECT_NEAR(height / 2 - menu->headerTile->collisionBounds.y, menu->headerTile->getPosition().y, 1e-3f)
        << "the header along the top edge";

    // Taken while the tile is alive. Once it has been deleted the pointer must not be followed,
    // but the reference can still tell that its target is gone.
    const CCLazyReference gone(second);
    menu->removeFromFooterMenu(second, true);
    EXPECT_EQ(2, menu->footerMenu.length);
    // The third tile moves from slot 2 to slot 1, so its centre goes from 2.5 to 1.5 squares from
    // the edge. No frame has run yet: the trail is laid out again during the removal.
    EXPECT_NEAR(-50.0f + footer * 1.5f, third->getPosition().x, 1e-3f);
    frames(5);
    EXPECT_FALSE(gone.isActive());

    // Taken away with the fade: a tile out of sight goes at once.
    menu->removeFromFooterMenu(third, false);
    EXPECT_EQ(1, menu->footerMenu.length);
}

TEST_F(AppFrameTest, LoginLeadsToTheMainMenuOrOffersToGoOnOffline)
{
    // mainMenus is the number of main menus open after logIn(); offlineButtons is how many tiles
    // logIn() adds to the login scene when it stays.
    struct Case
    {
        const char *name;
        const char *token;
        bool cachedProfile;
        int mainMenus;
        int offlineButtons;
    };
    const Case cases[] = {
        {"a token", "TOKEN", false, 1, 0},
        {"no token, a cached profile", "", true, 0, 1},
        {"no token, nothing cached", "", false, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        if (c.cachedProfile)
        {
            // The zero byte is appended by hand because a QByteArray's own terminator is not part
            // of its size and would not reach the file.
            ASSERT_TRUE(
                scratch.write("cache/api/me.txt", QByteArray("{\"id\":\"5\",\"name\":\"Ann Able\"}") + '\0'));
        }
        SceneLogin *login = new SceneLogin();
        engine->addScene(login);
        frames(40);
        EXPECT_STREQ(c.cachedProfile ? "Ann Able" : "", login->profileTile->profile->name.get());
        // The centre minus half the height is the lower edge, and that edge has to lie on 0.
        EXPECT_NEAR(0.0f, login->profileTile->getPosition().y - login->profileTile->collisionBounds.y, 1e-4f)
            << "the own tile stands on y = 0";
        // Half the button's height is 10, so its centre is at 0 - 2 - 10 = -12.
        EXPECT_NEAR(-12.0f, login->loginButton->getPosition().y, 1e-4f) << "the button 2 units below it";
        // The scene has tiles of its own already, so logIn() is judged by the difference.
        const int tilesBefore = login->tiles.length;

        CCFBApi::SetAccessToken(c.token);
        login->logIn();
        frames(2);
        EXPECT_EQ(c.mainMenus, count<SceneMainMenu>());
        // Once the main menu is open the login scene leaves the engine. contains() only compares
        // the pointer; the tiles are read just in the cases where the scene is still there.
        EXPECT_EQ(c.mainMenus == 0, engine->scenes.contains(login));
        if (c.mainMenus == 0)
        {
            EXPECT_EQ(c.offlineButtons, login->tiles.length - tilesBefore);
        }
        if (c.offlineButtons == 1)
        {
            // The cast is unchecked and relies on logIn() putting the offline button at the end of
            // the list, and on its being a TileSocial.
            TileSocial *offline = static_cast<TileSocial *>(login->tiles.last());
            EXPECT_STREQ("Login Offline", offline->textModel->getText());
            // From the login button's centre at -12, 10 down to its lower edge, a gap of 2, then
            // half of a button 10 high: -29.
            EXPECT_NEAR(-12.0f - 10.0f - 2.0f - 5.0f, offline->getPosition().y, 1e-4f);
            // Its tap opens the main menu without a token.
            offline->fireRelease();
            frames(2);
            EXPECT_EQ(1, count<SceneMainMenu>());
            EXPECT_FALSE(engine->scenes.contains(login));
        }
        frames(5);
    }
}

TEST_F(AppFrameTest, TheLoginCameraDriftsThroughSmallTilts)
{
    SceneLogin *login = new SceneLogin();
    engine->addScene(login);
    float largest = 0.0f;
    bool moved = false;
    // 1500 frames of 0.04 s make a minute of scene time, enough for the drift to go through many
    // positions.
    for (int i = 0; i < 1500; ++i)
    {
        frame(0.04);
        const CCVector3 &rotation = login->camera->getRotation();
        // Keeps the greatest turn about x or y, whichever sign it has; z is not measured.
        largest = std::max(largest, std::max(std::fabs(rotation.x), std::fabs(rotation.y)));
        // Without this a camera that stood still would pass the limit below with a largest of 0.
        moved |= rotation.x != 0.0f || rotation.y != 0.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_LE(largest, 5.0f);
}
