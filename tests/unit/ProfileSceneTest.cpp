// The profile and album scenes without GL: covers, grids, refreshes that move photos aside and back, zoom.
#include "AppFixture.h"
#include "CCDeviceHostServices.h"

#include "Objects/CCTile3DButton.h"
#include "Objects/CCTile3DScrollBar.h"
#include "Rendering/CCModelText.h"
#include "ScenePhotoAlbum.h"
#include "SceneProfile.h"
#include "TilePhoto.h"
#include "Tools/CCInputEvents.h"

#include <QPointF>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Portrait: four tiles of 24.25 and three gaps of 1 across the 100 units; rows 25 apart.
const float side = 24.25f;
// This spacing is for rows alone. Columns are 25.25 apart, a tile of 24.25 and its gap of 1, so
// the column centres in the tests step by 25.25 while row centres step by 25.
const float pitch = 25.0f;

// Lists the photo ids of a section in tile order, so a comparison with an expected vector checks
// the order and the absence of duplicates as well as which photos are there.
std::vector<std::string> ids(const PhotoSection &section)
{
    std::vector<std::string> list;
    for (const TilePhoto *tile : section.tiles)
    {
        list.push_back(tile->photoID.get());
    }
    return list;
}

float centreX(const CCSceneCollideable *object)
{
    return object->getPosition().x;
}
float centreY(const CCSceneCollideable *object)
{
    return object->getPosition().y;
}

// Addresses handed to recordBrowser since the last clear. It sits at namespace scope because
// recordBrowser is a free function and has no fixture to write to; a test that uses it has to
// clear it between cases.
std::vector<QUrl> opened;
// Stands in for the real browser: it notes the address and launches nothing.
bool recordBrowser(const QUrl &url)
{
    opened.push_back(url);
    return true;
}

// Ann Able, the one friend, and her albums and tagged photos as the service gives them.
class ProfileSceneTest : public AppFixture
{
public:
    // The base fixture comes first, because the scratch folder and the service answers used below
    // belong to it. The friends list is laid down as a cache file before a test opens the menu.
    // Albums and tagged photos start as empty lists, so a test sets just the ones it cares about.
    // A failed ASSERT here makes gtest skip the test body.
    void SetUp() override
    {
        AppFixture::SetUp();
        CCFBApi::SetAccessToken("TOKEN");
        ASSERT_TRUE(scratch.write("cache/api/me.friends.txt", friendsBody({{"7", "Ann Able"}}) + '\0'));
        setAlbums({});
        setTagged({});
    }

    // Pictures live on the service too, which does not know them: they fail at once.
    QByteArray photosBody(const std::vector<std::string> &photos) const
    {
        // One photo P1 gives
        // {"data":[{"id":"P1","picture":".../p/P1_s.jpg","source":".../p/P1_n.jpg"}]}, and no
        // photos give {"data":[]}. Ids go in unescaped, so they must hold no quotes or
        // backslashes.
        QByteArray body = "{\"data\":[";
        for (size_t i = 0; i < photos.size(); ++i)
        {
            const QByteArray id = QByteArray::fromStdString(photos[i]);
            body += (i > 0 ? "," : "");
            body += "{\"id\":\"" + id + "\",\"picture\":\"" + service.base() + "/p/" + id +
                    "_s.jpg\",\"source\":\"" + service.base() + "/p/" + id + "_n.jpg\"}";
        }
        return body + "]}";
    }
    // Replaces the whole answer for person 7, so a later refresh sees exactly this list. The
    // entries carry an id and a name but no picture address, which is why covers end up with an
    // empty sourceURL.
    void setAlbums(const std::vector<std::string> &albums)
    {
        QByteArray body = "{\"data\":[";
        for (size_t i = 0; i < albums.size(); ++i)
        {
            const QByteArray id = QByteArray::fromStdString(albums[i]);
            body += (i > 0 ? "," : "");
            body += "{\"id\":\"" + id + "\",\"name\":\"Album " + id + "\"}";
        }
        answers["/7/albums"] = FixtureResponse::text(body + "]}");
    }
    void setTagged(const std::vector<std::string> &photos) { setPhotos("7", photos); }
    // The owner may be a person or an album, since both are asked for the same way: "7" sets the
    // tagged photos at /7/photos and "A1" sets an album's photos at /A1/photos.
    void setPhotos(const std::string &owner, const std::vector<std::string> &photos)
    {
        answers["/" + QByteArray::fromStdString(owner) + "/photos"] =
            FixtureResponse::text(photosBody(photos));
    }

    // Ann's profile, opened from the friends list, once both of her lists have been shown.
    SceneProfile *openProfile(size_t albums, size_t tagged)
    {
        // This helper returns a value, so it can't use the ASSERT macros, which return from a void
        // function. A failed EXPECT is recorded and the code runs on. It also fills in menu,
        // friends and ann, which the tests read afterwards.
        menu = openMainMenu();
        friends = menu->friendsScene;
        EXPECT_TRUE(friendsSettled(friends));
        // Ann is expected at index 1, not 0; the name check on the next line catches a change in
        // the order of the list.
        ann = friends->profiles.items[1];
        EXPECT_STREQ("Ann Able", ann->name.get());
        friends->openProfile(ann);
        SceneProfile *profile = friends->profileScene;
        EXPECT_TRUE(framesUntil(
            [&]
            {
                // Both conditions matter. Expected counts of zero already match a page that has
                // not been filled, and a finished refresh with the wrong counts must not pass
                // either.
                return !profile->refreshing &&
                       static_cast<size_t>(profile->albumsSection.tiles.length) == albums &&
                       static_cast<size_t>(profile->taggedSection.tiles.length) == tagged;
            }))
            << profile->albumsSection.tiles.length << " albums, " << profile->taggedSection.tiles.length
            << " tagged";
        // The lists are complete at this point, but tiles and camera may still be moving; these
        // frames let them settle before a test compares positions.
        frames(60);
        return profile;
    }
    // Opens an album of the page and waits for its photos.
    ScenePhotoAlbum *openAlbum(SceneProfile *profile, int index, size_t photos)
    {
        // The index counts covers on the page, which follow the order given to setAlbums. The
        // result can be null when no album opened, so callers check it with ASSERT_NE before they
        // use it.
        profile->openAlbum(profile->albumsSection.tiles.items[index]);
        ScenePhotoAlbum *album = profile->albumScene;
        EXPECT_NE(nullptr, album);
        if (album != nullptr)
        {
            EXPECT_TRUE(framesUntil(
                [&] {
                    return !album->refreshing &&
                           static_cast<size_t>(album->photosSection.tiles.length) == photos;
                }));
            frames(60);
        }
        return album;
    }
    // Counts the album scenes the engine still holds, leaving out those already marked deleteMe: a
    // closed scene can stay in the list for a while before it is removed.
    int albumScenes() const
    {
        int count = 0;
        for (CCSceneBase *scene : engine->scenes)
        {
            count += dynamic_cast<ScenePhotoAlbum *>(scene) != nullptr && !scene->deleteMe ? 1 : 0;
        }
        return count;
    }

    // Null until openProfile has run, which sets all three; a test that restarts the app has to
    // call openProfile again before it uses them.
    SceneMainMenu *menu = nullptr;
    SceneFriends *friends = nullptr;
    ProfileModel *ann = nullptr;
};
} // namespace

// Checks a freshly opened page as a whole: contents and order of the sections, header texts, the
// vertical stacking computed step by step from the title down, the camera's starting point and the
// trail in the footer.
TEST_F(ProfileSceneTest, AFriendWithTwoAlbumsAndThreeTaggedPhotosShowsTwoCoversAndThreeTiles)
{
    setAlbums({"A1", "A2"});
    setTagged({"P1", "P2", "P3"});
    SceneProfile *profile = openProfile(2, 3);

    EXPECT_EQ((std::vector<std::string>{"A1", "A2"}), ids(profile->albumsSection));
    EXPECT_EQ((std::vector<std::string>{"P1", "P2", "P3"}), ids(profile->taggedSection));
    EXPECT_TRUE(profile->untaggedSection.tiles.length == 0);
    EXPECT_STREQ("Ann Able", profile->titleTile->textModel->getText());
    EXPECT_STREQ("Refresh", profile->refreshTile->textModel->getText());
    const PhotoSection *sections[] = {&profile->albumsSection, &profile->taggedSection,
                                      &profile->untaggedSection};
    const char *titles[] = {"Photo Albums", "Tagged Photos", "UnTagged Photos"};
    // All three headers must exist, even the one of the empty untagged section.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(nullptr, sections[i]->header);
        EXPECT_STREQ(titles[i], sections[i]->header->textModel->getText());
    }
    // Covers are the albums' own pictures; photos carry the addresses of theirs.
    EXPECT_TRUE(profile->albumsSection.tiles.items[0]->sourceURL.isEmpty());
    EXPECT_EQ(service.base() + "/p/P2_n.jpg",
              QByteArray(profile->taggedSection.tiles.items[1]->sourceURL.get()));

    // Each section under the one before: a header right under the last row of the section above,
    // the empty "UnTagged Photos" under the tagged row.
    const CCTile3DButton *title = profile->titleTile;
    // The title's height is 100 / 4 * 0.333 = 8.325, and a section header is three quarters of
    // that, 6.24375. The page starts at y = 0 and grows downwards into negative y, so the title's
    // centre is at -4.1625 and the albums header's at about -11.447.
    const float banner = 100.0f / 4 * 0.333f;
    EXPECT_NEAR(-banner / 2, centreY(title), 1e-3f);
    const CCTile3DButton *albumsHeader = profile->albumsSection.header;
    EXPECT_NEAR(-banner - banner * 0.75f / 2, centreY(albumsHeader), 1e-3f);
    // Half a pitch (12.5) below the header's lower edge, not half a tile (12.125), so a gap of
    // 0.375 stays above the row. That puts the covers at about -27.069.
    const float albumRow = centreY(albumsHeader) - banner * 0.75f / 2 - pitch / 2;
    EXPECT_NEAR(albumRow, centreY(profile->albumsSection.tiles.items[1]), 1e-3f);
    // Going from a row to the next header uses half a tile, so the header touches the tiles above
    // it: -27.069 - 12.125 - 3.122 gives about -42.316.
    const float taggedHeader = albumRow - side / 2 - banner * 0.75f / 2;
    EXPECT_NEAR(taggedHeader, centreY(profile->taggedSection.header), 1e-3f);
    const float taggedRow = taggedHeader - banner * 0.75f / 2 - pitch / 2;
    EXPECT_NEAR(taggedRow, centreY(profile->taggedSection.tiles.items[2]), 1e-3f);
    EXPECT_NEAR(taggedRow - side / 2 - banner * 0.75f / 2, centreY(profile->untaggedSection.header), 1e-3f);
    EXPECT_NEAR(0.0f, centreX(profile->untaggedSection.header), 1e-4f);

    // The page opens at its top, its title at the top of the view; the person is in the trail.
    EXPECT_NEAR(profile->sceneTop, profile->camera->currentLookAt.y, 1e-2f);
    // The camera looks at the middle of its view, so the top of its range lies half a view height
    // below y = 0; that lines the upper edge of the view up with the upper edge of the page.
    EXPECT_NEAR(0.0f - profile->camera->cameraHeight / 2, profile->sceneTop, 1e-3f);
    // Two entries: the friends button at index 0 and the trail tile of this profile after it.
    ASSERT_EQ(2, menu->footerMenu.length);
    EXPECT_EQ(profile->trailTile, menu->footerMenu.items[1]);
}

TEST_F(ProfileSceneTest, FivePhotosFillARowOfFourAndStartTheNext)
{
    setTagged({"P1", "P2", "P3", "P4", "P5"});
    SceneProfile *profile = openProfile(0, 5);
    const PhotoSection &tagged = profile->taggedSection;
    // The first centre is -50 + 24.25 / 2 = -37.875 and each further column adds 25.25. The fifth
    // photo wraps, so its x equals that of the first and its y is one pitch lower.
    const float xs[] = {-37.875f, -12.625f, 12.625f, 37.875f, -37.875f};
    // collisionBounds.y is half the header's height, so this goes from the header's centre to its
    // lower edge and then half a pitch to the centre of the first row.
    const float firstRow = centreY(tagged.header) - tagged.header->collisionBounds.y - pitch / 2;
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const TilePhoto *tile = tagged.tiles.items[i];
        EXPECT_NEAR(side, tile->collisionSize.width, 1e-4f);
        EXPECT_NEAR(side, tile->collisionSize.height, 1e-4f);
        EXPECT_NEAR(xs[i], centreX(tile), 1e-3f);
        EXPECT_NEAR(i < 4 ? firstRow : firstRow - pitch, centreY(tile), 1e-3f);
    }
    EXPECT_FLOAT_EQ(-50.0f, profile->sceneLeft);
    EXPECT_FLOAT_EQ(50.0f, profile->sceneRight);
    // The page reaches down to the last photo.
    EXPECT_NEAR(firstRow - pitch - side / 2 + profile->listCameraHeight / 2, profile->sceneBottom, 1e-3f);
}

TEST_F(ProfileSceneTest, PullingThePageDownMovesPhotosNoLongerTaggedToUnTaggedAndBackWhenTaggedAgain)
{
    setTagged({"P1", "P2", "P3"});
    SceneProfile *profile = openProfile(0, 3);
    TilePhoto *p2 = profile->taggedSection.tiles.items[1];

    // Someone untags Ann from P2; she pulls the page down and holds it past half a second.
    setTagged({"P1", "P3"});
    // Remembered before the pull, so that the later count can prove the refresh went to the
    // service.
    const int before = requestsFor("/7/photos");
    // The pointer travels 240 pixels in 24 steps of 10, one frame each. At 0.03 seconds a frame
    // the drag lasts 0.72 seconds, which is what takes the hold past the half second before the
    // release.
    press(200, 300);
    frame(0.03);
    for (int step = 1; step <= 24; ++step)
    {
        move(200, 300 + 10 * step);
        frame(0.03);
    }
    release();
    frames(3);
    EXPECT_TRUE(profile->refreshing);
    EXPECT_STREQ("Refreshing", profile->refreshTile->textModel->getText());
    ASSERT_TRUE(framesUntil([&] { return ids(profile->untaggedSection) == std::vector<std::string>{"P2"}; }));
    EXPECT_EQ((std::vector<std::string>{"P1", "P3"}), ids(profile->taggedSection));
    EXPECT_EQ(p2, profile->untaggedSection.tiles.items[0]) << "the same tile, moved";
    EXPECT_GT(requestsFor("/7/photos"), before) << "fetched again, not from the cache";
    // The tile can change sections before the refresh has ended, so the end is awaited separately;
    // the camera is checked only after that and a further hundred frames.
    ASSERT_TRUE(framesUntil([&] { return !profile->refreshing; }));
    frames(100);
    EXPECT_NEAR(profile->sceneTop, profile->camera->currentLookAt.y, 1e-2f) << "back at the top";

    // Tagged again.
    setTagged({"P1", "P2", "P3"});
    // Called directly this time, since the gesture has been covered above; what matters here is
    // the way back from untagged to tagged.
    profile->refreshList();
    ASSERT_TRUE(framesUntil([&] { return profile->untaggedSection.tiles.length == 0; }));
    EXPECT_EQ((std::vector<std::string>{"P1", "P2", "P3"}), ids(profile->taggedSection));
    // P2 returns to its place between P1 and P3, as the service lists it, and is not appended at
    // the end.
    EXPECT_EQ(p2, profile->taggedSection.tiles.items[1]);
    EXPECT_EQ(3, profile->photoTiles.length) << "no tile is made twice";
}

TEST_F(ProfileSceneTest, AnAlbumRefreshedWithoutAPhotoMovesItsTileToRemovedPhotosAndBack)
{
    setAlbums({"A1"});
    setPhotos("A1", {"A", "B", "C", "D"});
    SceneProfile *profile = openProfile(1, 0);
    ScenePhotoAlbum *album = openAlbum(profile, 0, 4);
    ASSERT_NE(nullptr, album);
    EXPECT_STREQ("Album A1", album->titleTile->textModel->getText());
    EXPECT_STREQ("Photos", album->photosSection.header->textModel->getText());
    EXPECT_STREQ("Removed Photos", album->removedSection.header->textModel->getText());
    // Taken before the first refresh, so indices 0 to 3 stand for A to D for the rest of the test.
    // The steps compare these pointers, which shows that tiles are moved and not replaced by new
    // ones with the same id.
    std::vector<TilePhoto *> tiles(album->photosSection.tiles.begin(), album->photosSection.tiles.end());

    // One refresh: the ids the service lists, then the tiles expected in the photos section and in
    // the removed section, both in order.
    struct Step
    {
        const char *name;
        std::vector<std::string> listed;
        std::vector<TilePhoto *> photos;
        std::vector<TilePhoto *> removed;
    };
    // The steps build on one another, each starting from the state the last one left. The final
    // step must leave D removed and A to C in one row, because the position checks after the loop
    // rely on it.
    const Step steps[] = {
        {"B leaves the album", {"A", "C", "D"}, {tiles[0], tiles[2], tiles[3]}, {tiles[1]}},
        {"B is back between A and C", {"A", "B", "C", "D"}, tiles, {}},
        {"the last one leaves", {"A", "B", "C"}, {tiles[0], tiles[1], tiles[2]}, {tiles[3]}},
    };
    for (const Step &step : steps)
    {
        SCOPED_TRACE(step.name);
        setPhotos("A1", step.listed);
        album->refreshList();
        ASSERT_TRUE(framesUntil(
            [&]
            {
                return std::vector<TilePhoto *>(album->photosSection.tiles.begin(),
                                                album->photosSection.tiles.end()) == step.photos &&
                       std::vector<TilePhoto *>(album->removedSection.tiles.begin(),
                                                album->removedSection.tiles.end()) == step.removed;
            }));
        // Photos and removed photos together stay at four, so no refresh drops a tile or makes a
        // second one.
        EXPECT_EQ(4, album->photoTiles.length);
    }
    // The removed photo sits in the grid under its header.
    const CCTile3DButton *removedHeader = album->removedSection.header;
    EXPECT_NEAR(centreY(album->photosSection.tiles.items[2]) - side / 2 - removedHeader->collisionBounds.y,
                centreY(removedHeader), 1e-3f);
    EXPECT_NEAR(centreY(removedHeader) - removedHeader->collisionBounds.y - pitch / 2, centreY(tiles[3]),
                1e-3f);
    // The removed section starts its own grid, so D moves from the fourth column to the first.
    EXPECT_NEAR(-37.875f, centreX(tiles[3]), 1e-3f);
}

TEST_F(ProfileSceneTest, AlbumsKeepOneCoverEachInTheOrderOfTheList)
{
    setAlbums({"A1", "A2"});
    SceneProfile *profile = openProfile(2, 0);
    TilePhoto *a1 = profile->albumsSection.tiles.items[0];
    TilePhoto *a2 = profile->albumsSection.tiles.items[1];
    // Taken while the tile is alive, so the test can later ask whether it was deleted without
    // reading through the raw pointer.
    const CCLazyReference a1Alive(a1);

    // A new album in front: the covers after it move along instead of appearing twice.
    setAlbums({"A0", "A1", "A2"});
    profile->refreshList();
    ASSERT_TRUE(framesUntil([&] { return profile->albumsSection.tiles.length == 3; }));
    // The section reaches its new length before its tiles have reached their new places, so the
    // positions need some frames more.
    frames(100);
    EXPECT_EQ((std::vector<std::string>{"A0", "A1", "A2"}), ids(profile->albumsSection));
    EXPECT_EQ(a1, profile->albumsSection.tiles.items[1]);
    EXPECT_EQ(a2, profile->albumsSection.tiles.items[2]);
    // A1 has moved from the first column to the second, -37.875 + 25.25 = -12.625.
    EXPECT_NEAR(-12.625f, centreX(a1), 1e-3f);

    // An album the person deleted takes its cover with it.
    setAlbums({"A0", "A2"});
    profile->refreshList();
    ASSERT_TRUE(framesUntil([&] { return profile->albumsSection.tiles.length == 2; }));
    // The cover leaves the lists first and is deleted a little later. From here on a1 may be used
    // for comparing pointers but must not be dereferenced.
    frames(10);
    EXPECT_EQ((std::vector<std::string>{"A0", "A2"}), ids(profile->albumsSection));
    EXPECT_FALSE(profile->tiles.contains(a1));
    EXPECT_FALSE(profile->photoTiles.contains(a1));
    EXPECT_FALSE(a1Alive.isActive()) << "deleted once out of the way";
    EXPECT_EQ(2, profile->photoTiles.length) << "the two covers and nothing else";
}

// Covers two refusals of openAlbum: while another album is open, and when the person's list no
// longer holds the album the cover stands for.
TEST_F(ProfileSceneTest, OnlyOneAlbumOpensAndOnlyOneThePersonStillHas)
{
    setAlbums({"A1", "A2"});
    SceneProfile *profile = openProfile(2, 0);
    TilePhoto *first = profile->albumsSection.tiles.items[0];
    TilePhoto *second = profile->albumsSection.tiles.items[1];

    profile->openAlbum(first);
    ScenePhotoAlbum *open = profile->albumScene;
    ASSERT_NE(nullptr, open);
    // A quick second tap, before or after the page has faded.
    profile->openAlbum(second);
    frames(30);
    profile->openAlbum(second);
    EXPECT_EQ(open, profile->albumScene);
    // Checked on the engine as well, because a second scene could exist there without albumScene
    // pointing to it.
    EXPECT_EQ(1, albumScenes());
    EXPECT_FALSE(first->enabled) << "the page's tiles are hidden under the album";
    EXPECT_FALSE(profile->touchAllowed(profile->camera->cameraTouches[0]));
    // One step back closes the album and reports that there was something to close; the profile
    // itself stays open.
    EXPECT_TRUE(profile->back());
    frames(5);
    EXPECT_EQ(0, albumScenes());

    // The list has lost the album of a cover that is still on the page.
    ProfileModel::PhotoAlbumData *gone = ann->albums.items[0];
    // The pointer is fetched first, then unlinked and then deleted, so the person's list holds no
    // deleted album when openAlbum runs. The cover on the page is left as it was, which is the
    // mismatch under test.
    ann->albums.removeAt(0);
    delete gone;
    profile->openAlbum(first);
    EXPECT_EQ(nullptr, profile->albumScene);
    EXPECT_EQ(0, albumScenes());
    // The refused tap must not hide the page, or the person would be left with nothing to touch.
    EXPECT_TRUE(first->enabled);
}

// Leaves the same nested state, a zoomed photo in an album in a profile, in two ways: step by step
// and all at once. Both must end with the friends list shown, one footer entry, no album scene and
// no handlers left on the person.
TEST_F(ProfileSceneTest, BackStepsCloseTheZoomedPhotoThenTheAlbumThenTheProfile)
{
    struct Case
    {
        const char *name;
        bool friendsButton;
    };
    for (const Case &c : {Case{"one back step at a time", false}, Case{"the friends button", true}})
    {
        SCOPED_TRACE(c.name);
        // Each case needs the app in its starting state, so the token, the friends file and the
        // answers are set again after the restart, as SetUp does for the first one.
        restart();
        CCFBApi::SetAccessToken("TOKEN");
        ASSERT_TRUE(scratch.write("cache/api/me.friends.txt", friendsBody({{"7", "Ann Able"}}) + '\0'));
        setAlbums({"A1"});
        setTagged({"P1", "P2"});
        setPhotos("A1", {"X1", "X2"});
        SceneProfile *profile = openProfile(1, 2);

        // A photo of the page zoomed and back: its trail tile goes with a fade and is forgotten.
        profile->selectPhoto(profile->taggedSection.tiles.items[0]);
        ASSERT_EQ(3, menu->footerMenu.length);
        // The pointer to the trail tile is cleared at once, while the footer drops its entry after
        // the fade; that is why the length is checked sixty frames later.
        EXPECT_TRUE(profile->back());
        EXPECT_EQ(nullptr, profile->photoTrailTile);
        frames(60);
        EXPECT_EQ(2, menu->footerMenu.length);

        ScenePhotoAlbum *album = openAlbum(profile, 0, 2);
        ASSERT_NE(nullptr, album);
        album->selectPhoto(album->photosSection.tiles.items[1]);
        frames(30);
        ASSERT_EQ(4, menu->footerMenu.length) << "friends, Ann, the album, the photo";
        EXPECT_EQ(album->trailTile, menu->footerMenu.items[2]);
        EXPECT_EQ(album->photoTrailTile, menu->footerMenu.items[3]);

        if (c.friendsButton)
        {
            CCTile3DButton *button = menu->footerMenu.items[0];
            // Runs the button's release callbacks directly, without a touch. They must close
            // photo, album and profile in one go, so profileScene is already null on the next
            // check, before a frame has passed.
            for (CCLambdaCallback *callback : button->releaseCallbacks)
            {
                callback->run();
            }
            EXPECT_EQ(nullptr, friends->profileScene);
        }
        else
        {
            // closeProfile takes one step and returns true while it found something inside the
            // profile to close. Here that is the photo first and the album on the second call.
            EXPECT_TRUE(friends->closeProfile());
            EXPECT_EQ(nullptr, album->selectedPhoto);
            EXPECT_EQ(album, profile->albumScene);
            frames(60);
            EXPECT_EQ(3, menu->footerMenu.length);

            EXPECT_TRUE(friends->closeProfile());
            EXPECT_EQ(nullptr, profile->albumScene);
            EXPECT_TRUE(profile->taggedSection.tiles.items[0]->enabled) << "the page is back";
            frames(60);
            EXPECT_EQ(2, menu->footerMenu.length);
            EXPECT_EQ(0, albumScenes());

            // With nothing left inside, the call closes the profile itself and returns false. The
            // local profile pointer must not be used after this.
            EXPECT_FALSE(friends->closeProfile());
            EXPECT_EQ(nullptr, friends->profileScene);
        }
        frames(60);
        EXPECT_EQ(1, menu->footerMenu.length) << "only the friends button is left";
        EXPECT_EQ(0, albumScenes());
        ASSERT_NE(nullptr, ann->tile);
        EXPECT_TRUE(ann->tile->enabled) << "the friends list is back";
        // The person's data outlives the page, so a handler left here would call into a closed
        // scene at the next update.
        EXPECT_EQ(nullptr, ann->onAlbumsUpdated);
        EXPECT_EQ(nullptr, ann->taggedPhotos.onUpdated);
    }
}

// Follows one selection through its whole life with real touches: tap to zoom in, swipe to the
// neighbour, tap to zoom out. Camera, scroll bar, trail tile, photo state and the lean of the
// other tiles have to change together.
TEST_F(ProfileSceneTest, TappingAPhotoZoomsOntoItASwipeMovesToItsNeighbourAndATapZoomsOut)
{
    setTagged({"P1", "P2", "P3", "P4", "P5"});
    SceneProfile *profile = openProfile(0, 5);
    TilePhoto *p1 = profile->taggedSection.tiles.items[0];
    TilePhoto *p2 = profile->taggedSection.tiles.items[1];

    tap(onScreen(profile, centreX(p1), centreY(p1)));
    ASSERT_EQ(p1, profile->selectedPhoto);
    frames(150);
    // Its picture failed here, so the whole tile fills the view.
    EXPECT_NEAR(side, profile->camera->cameraVisibleWidth, 1e-2f);
    EXPECT_NEAR(centreX(p1), profile->camera->currentLookAt.x, 1e-2f);
    // The service does not know the picture, so the photo goes on waiting for its full version
    // instead of moving to a later state.
    EXPECT_EQ(TilePhoto::AwaitingFullPhoto, p1->photoState);
    EXPECT_FALSE(profile->scrollBar->enabled);
    EXPECT_NE(0.0f, p2->rotation.y) << "the others lean away";
    ASSERT_NE(nullptr, profile->photoTrailTile);
    EXPECT_EQ(p1->photoID, profile->photoTrailTile->photoID.get());

    // A quick swipe to the left: the photo to the right.
    press(400, 360);
    // The press gets a frame of its own before the pointer moves. Six steps of 50 pixels then take
    // it from x = 400 to 100, one frame apart.
    frame();
    for (int step = 1; step <= 6; ++step)
    {
        move(400 - 50 * step, 360);
        frame();
    }
    release();
    frames(150);
    EXPECT_EQ(p2, profile->selectedPhoto);
    EXPECT_NEAR(centreX(p2), profile->camera->currentLookAt.x, 1e-2f);
    EXPECT_EQ(p2->photoID, profile->photoTrailTile->photoID.get());
    EXPECT_EQ(TilePhoto::AwaitingThumbnail, p1->photoState) << "the photo left goes back to its thumbnail";
    EXPECT_EQ(3, menu->footerMenu.length) << "one photo in the trail at a time";

    // A tap on it: back to the page at its full width.
    tap(QPointF(240, 36 + 306));
    frames(150);
    EXPECT_EQ(nullptr, profile->selectedPhoto);
    EXPECT_NEAR(100.0f, profile->camera->cameraVisibleWidth, 1e-2f);
    EXPECT_NEAR(0.0f, profile->camera->currentLookAt.x, 1e-2f);
    EXPECT_TRUE(profile->scrollBar->enabled);
    // The lean must be gone completely, hence the exact comparison where positions allow a
    // tolerance.
    EXPECT_EQ(0.0f, p1->rotation.y);
    EXPECT_EQ(2, menu->footerMenu.length);
}

// Releasing the trail tile passes the photo's source address to the browser if it is an http or
// https address. Everything else in the table must be ignored: other schemes and an address with
// no scheme.
TEST_F(ProfileSceneTest, TheSelectedPhotosTrailTileOpensOnlyAWebAddressInTheBrowser)
{
    SceneProfile *profile = openProfile(0, 0);
    CCDeviceHostServices::SetBrowserOpener(recordBrowser);
    // Puts the default opener back even when an ASSERT leaves the test early; the setting is
    // global and would otherwise carry over into later tests.
    ScopeExit restore([] { CCDeviceHostServices::SetBrowserOpener(nullptr); });

    struct Case
    {
        const char *source;
        bool opens;
    };
    const Case cases[] = {
        {"https://pictures.test/p/1_n.jpg", true},
        {"http://pictures.test/p/2_n.jpg", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/p/3_n.jpg", false},
        {"glimmerbox-helper:run", false},
    };
    PhotoList list;
    for (const Case &c : cases)
    {
        PhotoData *photo = new PhotoData();
        // The number of photos so far plus one gives the ids 1 to 6. They have to differ, because
        // tiles are matched to photos by id and equal ones would share a tile.
        photo->id = std::to_string(list.photos.length + 1).c_str();
        photo->thumbnailURL = "https://pictures.test/p/thumb.jpg";
        photo->sourceURL = c.source;
        list.photos.add(photo);
    }
    // Builds the tiles straight from the list, with no request to the service: listed photos go to
    // the first section, and the second takes tiles that are no longer listed.
    profile->reconcileSection(list, profile->taggedSection, profile->untaggedSection);
    profile->layoutTiles();
    const std::vector<TilePhoto *> photos(profile->taggedSection.tiles.begin(),
                                          profile->taggedSection.tiles.end());
    // The loop below pairs tile i with case i, which holds only if each photo got a tile, in the
    // order of the list.
    ASSERT_EQ(static_cast<size_t>(list.photos.length), photos.size());

    for (size_t i = 0; i < photos.size(); ++i)
    {
        SCOPED_TRACE(cases[i].source);
        // Without this, an address opened by an earlier case would count for the next one.
        opened.clear();
        profile->selectPhoto(photos[i]);
        ASSERT_NE(nullptr, profile->photoTrailTile);
        profile->photoTrailTile->fireRelease();
        frames(3);
        if (cases[i].opens)
        {
            // An ASSERT, so that opened[0] is not read when nothing was recorded.
            ASSERT_EQ(1u, opened.size());
            EXPECT_EQ(QString(cases[i].source), opened[0].toString());
        }
        else
        {
            EXPECT_TRUE(opened.empty());
        }
    }
}

TEST_F(ProfileSceneTest, TurnedSidewaysThePageHasSixColumnsAndAPhotoInFullViewStaysInView)
{
    // Seven photos, so that a second row exists with six columns (P7) as well as with four (P5).
    setTagged({"P1", "P2", "P3", "P4", "P5", "P6", "P7"});
    SceneProfile *profile = openProfile(0, 7);
    // The orientation is global to the app, so it is put back upright however the test ends.
    ScopeExit upright([] { CCAppManager::SetOrientation(0.0f, false); });
    TilePhoto *p2 = profile->taggedSection.tiles.items[1];
    profile->selectPhoto(p2);
    frames(150);
    ASSERT_NEAR(centreX(p2), profile->camera->currentLookAt.x, 1e-2f);

    struct Case
    {
        float orientation;
        int columns;
    };
    for (const Case &c : {Case{90.0f, 6}, Case{0.0f, 4}})
    {
        SCOPED_TRACE(c.orientation);
        CCAppManager::SetOrientation(c.orientation, false);
        CCAppManager::UpdateOrientation(0.02f);
        // The row's 100 units less its gaps of 1, shared out among the columns: six columns give
        // 16.667 - 0.833 = 15.833, four give 25 - 0.75 = 24.25.
        const float tileSide = 100.0f / c.columns - static_cast<float>(c.columns - 1) / c.columns;
        EXPECT_NEAR(tileSide, p2->collisionSize.width, 1e-3f);
        // The second column: one and a half tiles and one gap from the left edge, so -25.25 with
        // six columns and -12.625 with four.
        EXPECT_NEAR(-50.0f + tileSide * 1.5f + 1.0f, centreX(p2), 1e-3f);
        const TilePhoto *next = profile->taggedSection.tiles.items[c.columns];
        EXPECT_NEAR(-50.0f + tileSide / 2, centreX(next), 1e-3f) << "the row after a full one";
        // Still the photo in view, there at once rather than gliding from where it was.
        EXPECT_EQ(p2, profile->selectedPhoto);
        // No frame has run since the turn, so a camera that glided to the new place would still
        // fail here. The check is repeated after a hundred frames to show that it stays.
        EXPECT_NEAR(centreX(p2), profile->camera->currentLookAt.x, 1e-3f);
        EXPECT_NEAR(centreY(p2), profile->camera->currentLookAt.y, 1e-3f);
        frames(100);
        EXPECT_EQ(p2, profile->selectedPhoto);
        EXPECT_NEAR(centreX(p2), profile->camera->currentLookAt.x, 1e-2f);
        // The tile fills the view across or, turned sideways, from top to bottom.
        const CCCameraAppUI *camera = profile->camera;
        // Upright the width is the smaller side of the view and sideways the height is, so the
        // smaller of the two must equal the tile's side in both cases.
        EXPECT_NEAR(tileSide, std::min(camera->cameraVisibleWidth, camera->cameraVisibleHeight), 1e-2f);
    }
    EXPECT_TRUE(profile->back());
    frames(100);
    EXPECT_NEAR(100.0f, profile->camera->cameraVisibleWidth, 1e-2f);
}

TEST_F(ProfileSceneTest, InFullViewTheArrowsTheWheelAndASidewaysSwipeTurnThePhotosAndEscapeZoomsOut)
{
    setTagged({"P1", "P2", "P3", "P4", "P5"});
    SceneProfile *profile = openProfile(0, 5);
    // A reference to the section's own list, not a copy; the indices stay valid because nothing
    // refreshes the page during this test.
    const CCList<TilePhoto *> &photos = profile->taggedSection.tiles;
    profile->selectPhoto(photos.items[0]);
    frames(60);
    // Places the pointer in the middle of the 480 x 720 window, queues the event and runs thirty
    // frames, so each input has taken effect before the next check. The event is a copy, so the
    // caller's stays unchanged.
    const auto send = [&](CCInputEvent event)
    {
        event.x = 240.0f;
        event.y = 360.0f;
        event.pointerKnown = true;
        controls->queueInput(event);
        frames(30);
    };
    const auto key = [&](CCInputEvent::Key which)
    {
        CCInputEvent event;
        event.key = which;
        send(event);
    };
    // Negative y is a turn downwards, and positive x is a swipe to the right, which leads to the
    // photo before.
    const auto wheel = [&](float x, float y)
    {
        CCInputEvent event;
        event.kind = CCInputEvent::Kind_Wheel;
        event.wheelX = x;
        event.wheelY = y;
        send(event);
    };

    key(CCInputEvent::Key_Right);
    EXPECT_EQ(photos.items[1], profile->selectedPhoto);
    wheel(0.0f, -CCInputEvent::NotchPixels);
    EXPECT_EQ(photos.items[2], profile->selectedPhoto) << "a notch down: the next";
    // A touchpad swipe to the right, in two parts: the photo before once it has gone far enough.
    wheel(40.0f, 0.0f);
    // Forty pixels are too few to turn the photo, but they are kept: the next forty bring the sum
    // to 80 and turn it, although thirty frames lie between the two events.
    EXPECT_EQ(photos.items[2], profile->selectedPhoto);
    wheel(40.0f, 0.0f);
    EXPECT_EQ(photos.items[1], profile->selectedPhoto);
    // The first press goes from the second photo to the first. The second press has no photo to go
    // to and must neither wrap around to the last one nor end the full view.
    key(CCInputEvent::Key_Left);
    key(CCInputEvent::Key_Left);
    EXPECT_EQ(photos.items[0], profile->selectedPhoto) << "the first stays";
    frames(150);
    EXPECT_NEAR(centreX(photos.items[0]), profile->camera->currentLookAt.x, 1e-2f);

    key(CCInputEvent::Key_Back);
    EXPECT_EQ(nullptr, profile->selectedPhoto);
    EXPECT_EQ(profile, friends->profileScene) << "one step: the photo only";
}
