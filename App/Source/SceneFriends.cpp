/*
 * Shows a scrolling grid of people under letter banners, filled from a friends request. A reply
 * becomes ProfileModels in profiles (index 0 is the person's own, the rest follow the sorted
 * friends), layoutTiles turns these into friendSlots, and updateShownTiles binds a pool of tiles
 * to the slots near the view. A person's row is an index into friendSlots, so a change to profiles
 * must be followed by layoutTiles. While profileScene is set the list is hidden, takes no touches
 * and rebinds no tiles.
 */
#include "SceneFriends.h"

#include "FormerFriends.h"
#include "Engine/Source/CCAppManager.h"
#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Objects/CCTile3DScrollBar.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "SceneLogin.h"
#include "SceneMainMenu.h"
#include "SceneProfile.h"
#include "TileProfile.h"
#include "Engine/Source/Tools/CCBenchReport.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"
#include "Engine/Source/Tools/CCControls.h"
#include "Engine/Source/Tools/CCFBApi.h"
#include "Engine/Source/Tools/CCFileManager.h"
#include "Engine/Source/Tools/CCInputEvents.h"
#include "Engine/Source/Tools/CCMathTools.h"
#include "Engine/Source/Tools/CCURLManager.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

const char *SceneFriends::FormerFriendsFile = "cache/formerFriends.txt";

// Assertions here report this name with fixed positions: the numbers are the positions the
// program has always reported, not lines of this file.
static const char *friendsFile = "../../App/Source/SceneFriends.cpp";

static bool portrait()
{
    return !CCAppManager::LandscapeLayout();
}

// Sizes a tile only when its size changes: the whole grid is laid out again as every few
// friends arrive, and resizing re-indexes a tile for nothing.
static void sizeTile(CCTile3DButton *tile, float width, float height)
{
    if (tile->collisionSize.width != width || tile->collisionSize.height != height)
    {
        tile->setupTile(width, height);
    }
}

namespace
{
// A press of one of the scene's tiles, and work posted to a later step of the frame: both done
// only while the scene still exists.
using TilePressedCallback = CCWeakCallback<SceneFriends>;
using ThreadCallback = CCWeakCallback<SceneFriends>;

// The answer may come after the scene has gone, so the raw pointer is followed only once the weak
// reference reports the scene alive.
class FBFriendsCallback : public CCURLCallback
{
public:
    explicit FBFriendsCallback(SceneFriends *scene) : scene(scene), reference(scene) {}
    void run() override
    {
        if (reference.isActive())
        {
            scene->friendsDownloaded(reply);
        }
    }

private:
    SceneFriends *scene;
    CCLazyReference reference;
};
} // namespace

// Splits the given area between two cameras side by side: for x 0 and width 1 the list runs from 0
// to 0.9 and the letter strip from 0.9 to 1. The former friends are read here because setup hands
// the list on to their section.
SceneFriends::SceneFriends(SceneMainMenu *mainMenu, float x, float y, float width, float height)
    : mainMenu(mainMenu)
{
    CCAppManager::ToggleAdverts(true);

    camera = new CCCameraAppUI();
    camera->index = gEngine->cameras.length;
    gEngine->cameras.add(camera);
    camera->setViewport(x, y, 0.9f * width, height, -1);
    camera->setCameraWidth(100.0f, false);
    // A list: only vertical drags, a flick coasts, and the view settles on a row.
    gestures.drag = CCSceneGestures::Drag_VerticalOnly;
    gestures.settle = CCSceneGestures::Settle_Row;
    gestures.straighten = true;

    alphabetMenu = new SceneAlphabetMenu(this, x + 0.9f * width, y, 0.1f * width, height);
    gEngine->addScene(alphabetMenu, -1);
    linkScene(alphabetMenu);

    loadFormerFriends();
}

// The friends, the former friends and the people from index 1 on are owned here. Index 0 of
// profiles came with the own tile in setupUserID, so the loop leaves it out.
SceneFriends::~SceneFriends()
{
    CCDeleteList(friends);
    CCDeleteList(formerFriends);
    for (int i = 1; i < profiles.length; ++i)
    {
        delete profiles.items[i];
    }
    profiles.clear();
    delete retiredProfile;
    retiredProfile = nullptr;
    delete formerSection;
}

void SceneFriends::destruct()
{
    // The strip goes with this scene; should it outlive it by a frame it reports to nobody.
    if (alphabetMenu != nullptr && gEngine != nullptr && gEngine->scenes.contains(alphabetMenu))
    {
        alphabetMenu->alphabetCallback = nullptr;
    }
    alphabetMenu = nullptr;
    CCSceneAppUI::destruct();
    // These pointers and lists do not own their tiles: they are only emptied, and nothing is
    // deleted through them.
    ownTile = nullptr;
    friendTiles.clear();
    spareTiles.clear();
}

// An open profile is a scene of its own, so it has to be asked to go along with this one.
void SceneFriends::deleteLater()
{
    if (profileScene != nullptr)
    {
        profileScene->deleteLater();
        profileScene = nullptr;
    }
    CCSceneAppUI::deleteLater();
}

void SceneFriends::resize(float x, float y, float width, float height)
{
    // Landscape halves the strip's share of the width; the two shares add up to 1 in portrait and
    // in landscape, which is what an open profile gets below.
    const float list = portrait() ? 0.9f : 0.95f;
    const float strip = portrait() ? 0.1f : 0.05f;
    camera->setViewport(x, y, list * width, height, -1);
    alphabetMenu->camera->setViewport(x + list * width, y, strip * width, height, -1);
    CCSceneAppUI::beginOrientationUpdate();
    alphabetMenu->beginOrientationUpdate();
    // refreshTile doubles as the sign that setup has run: before that there are no tiles to lay
    // out.
    if (refreshTile != nullptr)
    {
        layoutTiles();
    }
    if (profileScene != nullptr)
    {
        profileScene->resize(x, y, (list + strip) * width, height);
    }
}

// The order counts: layoutTiles needs the refresh, logout and banner tiles, and showFriends needs
// formerSection as well. setupUserID comes last and lays everything out again once the own tile
// exists.
void SceneFriends::setup()
{
    scrollBar = new CCTile3DScrollBar(this);

    refreshTile = new CCTile3DButton(this);
    refreshTile->setupTile(1.0f, 1.0f, "Refreshing");
    refreshTile->setTileColour(CCColour(0.25f, 0.25f, 0.25f, 0.25f), false);
    refreshTile->textModel->setColour(CCColour(0.25f, 0.25f, 0.25f, 1.0f), false);
    tiles.add(refreshTile);
    // Set ahead of the request, so that showFriends gives the text full strength and the camera
    // range begins at this tile.
    refreshing = true;

    logoutTile = new TileSocial(this, 1.0f, 1.0f, nullptr);
    logoutTile->setTileTexture("Resources/logout.png", Resource_Packaged, false, false);
    tiles.add(logoutTile);
    logoutTile->releaseCallbacks.add(
        new TilePressedCallback(this, [](SceneFriends &scene) { scene.logout(); }));

    // Banner i must sit at index i of letterBanners: the slots, alphabetPressed and the banner
    // number of a person all use the same index.
    for (int index = 0; index < GraphReplies::BannerCount; ++index)
    {
        CCTile3DButton *banner = new CCTile3DButton(this);
        banner->setupTile(1.0f, 1.0f, GraphReplies::BannerLabel(index));
        banner->drawOrder = 201;
        banner->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
        banner->setTileColour(CCColour(0.5f, 0.75f, 1.0f, 1.0f), false);
        banner->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);
        tiles.add(banner);
        letterBanners.add(banner);
    }

    formerSection = new FormerFriendsSection(this);
    formerSection->load(formerFriends);
    alphabetMenu->setFormerFriendsEntry(!formerSection->empty());

    layoutTiles();
    showFriends();
    refreshCameraView();
    lockCameraView();

    setupUserID("me");
}

// Makes the own tile, whose profile becomes index 0 of profiles. The loops that start at 1, and
// the rule that friend n is profile n + 1, rest on that place.
void SceneFriends::setupUserID(const char *id)
{
    userID = id;

    // After the set-up has finished: the request may answer at once.
    gEngine->runOnEngineThread(
        new ThreadCallback(this, [](SceneFriends &scene) { scene.refreshFBFriends(false); }), 0);

    TileProfile *own = new TileProfile(this, 1.0f, id);
    own->profile->requestProfilePhoto(3);
    own->profile->bufferInfo(3);
    auto openOwnProfile = [own](SceneFriends &scene)
    {
        // Nobody to show until the person's information has arrived.
        if (own->profile != nullptr && !own->profile->name.isEmpty())
        {
            scene.openProfile(own->profile);
        }
    };
    own->releaseCallbacks.add(new TilePressedCallback(this, openOwnProfile));
    tiles.add(own);
    ownTile = own;
    profiles.clear();
    profiles.add(own->profile);
    // In its corner at once, whatever the friends request brings.
    layoutTiles();
}

// Asks for the friends of userID ("me/friends" at first); the callback brings the answer to
// friendsDownloaded. refreshing holds until then and is cleared by a failed reply as well as by a
// good one.
void SceneFriends::refreshFBFriends(bool forceRefresh)
{
    refreshing = true;
    refreshTile->setText("Refreshing");
    refreshTile->textModel->setColourAlpha(1.0f, true);
    CCText path(userID);
    path += "/friends";
    CCFBRequest request;
    request.path = path.get();
    request.priority = 1;
    request.forceRefresh = forceRefresh;
    CCFBApi::Request(new FBFriendsCallback(this), request);
}

bool SceneFriends::FriendBefore(const FriendData *a, const FriendData *b)
{
    return GraphReplies::FriendBefore(a, b);
}

// Works in stages: the refresh tile goes back to rest, a failed or unreadable reply leaves the
// present list as it is, and a good one replaces people, slots and camera limits before the search
// for those who have gone. The old entries live on in previous until that comparison is over.
void SceneFriends::friendsDownloaded(const CCURLRequest *reply)
{
    if (refreshing)
    {
        refreshing = false;
        refreshTile->setText("Refresh");
        // Behind an open profile hideFriends has faded the text to nothing, and it must stay so;
        // showFriends sets the right strength later.
        if (profileScene == nullptr)
        {
            refreshTile->textModel->setColourAlpha(0.25f, true);
        }
        refreshCameraView();
        // The range now begins at the own tile, lower than the refresh tile, so a view aimed above
        // the new limit has to be settled again.
        if (camera->targetLookAtPending.y > sceneTop)
        {
            lockCameraView();
        }
    }
    if (!reply->succeeded())
    {
        return;
    }

    // A reply without a list of friends is a failure like any other: taking it for an empty
    // list would make every friend a former friend.
    CCList<FriendData *> fresh;
    if (!GraphReplies::ParseFriends(reply->data.buffer, fresh))
    {
        return;
    }

    CCList<FriendData *> previous;
    friends.moveTo(previous);
    fresh.moveTo(friends);

    // The tiles stay for the new list; the people go, but for one whose profile is open and
    // still shows them: they go when the profile closes.
    for (int i = friendTiles.length - 1; i >= 0; --i)
    {
        // Tiles let go of their people before those are deleted below. The loop counts down
        // because spareTile takes the tile out of friendTiles.
        TileProfile *tile = friendTiles.items[i];
        if (tile->profile == nullptr || tile->profile != selectedProfile)
        {
            spareTile(tile);
        }
    }
    for (int i = 1; i < profiles.length; ++i)
    {
        ProfileModel *person = profiles.items[i];
        if (person == selectedProfile)
        {
            delete retiredProfile;
            retiredProfile = person;
            // Without a row, slotOf gives null for this person, so nothing treats them as part of
            // the new grid. Being out of profiles, they are not met by this loop at the next
            // refresh either, and stay until closeProfile.
            person->row = -1;
            continue;
        }
        delete person;
    }
    // Cuts the list back to the own profile; whatever stood after it has just been deleted or
    // retired.
    profiles.length = profiles.length > 0 ? 1 : 0;

    // Sorting comes before the people are made, since updateScene pairs friend n with profile n +
    // 1 and layoutTiles expects the banners in rising order.
    GraphReplies::SortFriends(friends);
    for (const FriendData *entry : friends)
    {
        ProfileModel *person = new ProfileModel(entry->id.get());
        person->setName(entry->name.get());
        profiles.add(person);
    }
    // Starts the staggered requests of updateScene over again from the first friend.
    nextFriendTile = 0;
    layoutTiles();
    refreshCameraView();
    listArriving = true;

    // Only a fresh answer tells who has gone: a cached one may be older than the list.
    if (reply->state == CCURLRequest::Succeeded)
    {
        // Read before MoveFormerFriends works on the list, because the section is to be told where
        // the list ended until now.
        const int firstNew = formerFriends.length;
        if (GraphReplies::MoveFormerFriends(previous, friends, formerFriends))
        {
            saveFormerFriends();
        }
        formerSection->friendsRefreshed(previous, friends, formerFriends, firstNew);
        formerFriendsChanged();
    }
    CCDeleteList(previous);
}

// The friends whose requests the next frame starts (a few each frame, at most this many).
static const int RequestsAFrame = 5;

// nextFriendTile is -1 when the whole list has had its turn. An open profile only pauses the
// requests: the place reached is kept.
bool SceneFriends::requestsToStart() const
{
    return nextFriendTile != -1 && profileScene == nullptr;
}

// Looks at the people the next batch will reach. With nextFriendTile at 10 these are profiles 11
// to 15, or fewer at the end of the list, as the own profile shifts friends by one. Having a tile
// stands for being in or near the view.
bool SceneFriends::nextRequestsShow() const
{
    for (int i = nextFriendTile + 1; i <= nextFriendTile + RequestsAFrame && i < profiles.length; ++i)
    {
        if (profiles.items[i]->tile != nullptr)
        {
            return true;
        }
    }
    return false;
}

// Zero while requests wait, whether or not their people show; nextUpdateIn also wants one of the
// next batch to have a tile.
double SceneFriends::nextQuietUpdateIn() const
{
    return requestsToStart() ? 0.0 : CCSceneAppUI::nextQuietUpdateIn();
}

double SceneFriends::nextUpdateIn() const
{
    if ((requestsToStart() && nextRequestsShow()) || listArriving)
    {
        // Requests still to start for people in view, a few each frame (a picture may be
        // there at once); or the list's first frame still to come.
        return 0.0;
    }
    const double base = CCSceneAppUI::nextUpdateIn();
    // The photo timer can shorten the rest: with 0.25 left and a base of 1.0 the answer is 0.25,
    // so the priorities are not refreshed late.
    return photoTimer > 0.0f && static_cast<double>(photoTimer) < base ? static_cast<double>(photoTimer) : base;
}

bool SceneFriends::updateScene(const CCTime &time)
{
    if (photoTimer > 0.0f)
    {
        // A deadline the engine may rest until: it counts real time.
        photoTimer -= time.real;
        if (photoTimer <= 0.0f)
        {
            photoTimer = 0.0f;
            refreshPhotoPriorities();
        }
    }

    // A few friends a frame start their requests, so that hundreds ask without a long frame
    // and without crowding out the pictures of the rows in view.
    if (requestsToStart())
    {
        // Twelve friends take three frames, of 5, 5 and 2, after which nextFriendTile becomes -1.
        // An empty list makes no request and gets there at once.
        for (int made = 0; made < RequestsAFrame && nextFriendTile < friends.length; ++made, ++nextFriendTile)
        {
            ProfileModel *person = profiles.items[nextFriendTile + 1];
            person->requestProfilePhoto(1);
            person->bufferAlbumPhotos(0, false);
            person->bufferTaggedPhotos(0, false);
        }
        // Each batch sets the deadline again, so while batches follow closely the priorities wait
        // until a quarter of a second after the last one.
        photoTimer = 0.25f;
        if (nextFriendTile >= friends.length)
        {
            nextFriendTile = -1;
        }
    }

    updateShownTiles();
    if (listArriving)
    {
        listArriving = false;
        CCBenchReport::Mark("friendsShown");
    }

    return CCSceneAppUI::updateScene(time);
}

// Moves the camera first, then asks whether a letter jump has arrived. jumpShowing is the banner
// waited for, or -1 for none, and it is judged at the camera's present place, not at its target.
bool SceneFriends::updateCamera(const CCTime &time)
{
    const bool moved = CCSceneAppUI::updateCamera(time);
    if (jumpShowing >= 0 && jumpShowing < letterBanners.length && viewRowsShown(camera->currentLookAt.y, jumpShowing))
    {
        if (jumpShowing == GraphReplies::BannerOf("Z"))
        {
            CCBenchReport::Mark("zTilesShown");
        }
        jumpShowing = -1;
    }
    else if (!alphabetJump())
    {
        // The journey ended elsewhere (a finger took the list).
        jumpShowing = -1;
    }
    return moved;
}

// Four tiles make a row in portrait and six in landscape: a camera width of 100 gives 25 or about
// 16.7.
float SceneFriends::tileSize() const
{
    return camera->cameraWidth / (portrait() ? 4.0f : 6.0f);
}

// A row is believed only if the slot it names still leads back to the same person. A row left over
// from an earlier layout, or a retired person's -1, therefore gives null and not somebody else's
// place.
const FriendSlot *SceneFriends::slotOf(const ProfileModel *person) const
{
    if (person == nullptr || person->row < 0 || person->row >= static_cast<int>(friendSlots.size()))
    {
        return nullptr;
    }
    const FriendSlot &slot = friendSlots[static_cast<size_t>(person->row)];
    const bool listed = slot.kind == FriendSlot::Slot_Person && slot.index < profiles.length &&
                        profiles.items[slot.index] == person;
    return listed ? &slot : nullptr;
}

// Binds a person to a tile from the spare pool, or to a new one when the pool is empty. Rows that
// leave the neighbourhood of the view return their tiles through spareTile, so scrolling goes on
// with much the same tiles.
TileProfile *SceneFriends::takeTile(ProfileModel *person, const FriendSlot &slot)
{
    TileProfile *tile = nullptr;
    if (spareTiles.length > 0)
    {
        tile = spareTiles.last();
        spareTiles.removeAt(spareTiles.length - 1);
        // Scrolled into view, a row is simply there, facing the viewer.
        tile->rotationFadeIn();
        tile->rotation = CCVector3();
        tile->rotationChanged();
        tile->setTileColourAlpha(1.0f, false);
    }
    else
    {
        tile = new TileProfile(this, 1.0f);
        // Added once, when the tile is made, and kept through later uses. It reads tile->profile
        // at the moment of the press, so it opens whoever the tile shows by then and not the first
        // person it was made for.
        tile->releaseCallbacks.add(new TilePressedCallback(this,
                                                           [tile](SceneFriends &scene)
                                                           {
                                                               if (tile->profile != nullptr)
                                                               {
                                                                   scene.openProfile(tile->profile);
                                                               }
                                                           }));
    }
    const float size = tileSize();
    sizeTile(tile, size, size);
    tile->setPosition(slot.position);
    tile->bind(person);
    tile->enabled = true;
    tile->shouldRender = true;
    tiles.add(tile);
    friendTiles.add(tile);
    return tile;
}

// Takes the tile out of both lists but keeps the object for takeTile. A caller walking friendTiles
// must count down, as the list shrinks here.
void SceneFriends::spareTile(TileProfile *tile)
{
    tile->unbind();
    tile->enabled = false;
    tile->shouldRender = false;
    tiles.remove(tile);
    friendTiles.remove(tile);
    spareTiles.add(tile);
}

// Keeps tiles for the rows around the place where the camera is and the place where it is heading.
// Tiles far from both are spared first, so that the binding afterwards can use them again.
void SceneFriends::updateShownTiles()
{
    // The list is hidden behind an open profile: nothing changes under it.
    if (profileScene != nullptr || camera == nullptr)
    {
        return;
    }
    const float visible = camera->cameraVisibleHeight;
    // The view reaches half its height from its centre, so 1.5 heights leave a whole view to spare
    // beyond each edge: with a height of 150, rows within 225 of the centre have tiles.
    const float margin = visible * 1.5f;
    const float here = camera->currentLookAt.y, there = camera->targetLookAtPending.y;
    const auto near = [&](float top, float bottom)
    {
        return (top > here - margin && bottom < here + margin) || (top > there - margin && bottom < there + margin);
    };

    for (int i = friendTiles.length - 1; i >= 0; --i)
    {
        TileProfile *tile = friendTiles.items[i];
        const FriendSlot *slot = slotOf(tile->profile);
        // A tile under a finger, or with a release still to be told, keeps its person even out of
        // range, because the press callback will read tile->profile.
        const bool held = tile->touching || tile->releasePending ||
                          (tile->profile != nullptr && tile->profile == selectedProfile);
        if (!held && (slot == nullptr || !near(slot->top(), slot->bottom())))
        {
            spareTile(tile);
        }
    }

    // The slots' tops and bottoms never rise down the list: the rows near a place are found by
    // halving, not by a walk over thousands.
    const auto bindAround = [&](float y)
    {
        const float high = y + margin, low = y - margin;
        // Finds the first slot whose bottom is below high; those before it lie wholly above the
        // range. With bottoms 75, 50 and 25 and high at 60, the halving ends at index 1.
        size_t first = 0, end = friendSlots.size();
        while (first < end)
        {
            const size_t middle = (first + end) / 2;
            if (friendSlots[middle].bottom() >= high)
            {
                first = middle + 1;
            }
            else
            {
                end = middle;
            }
        }
        for (size_t i = first; i < friendSlots.size() && friendSlots[i].top() > low; ++i)
        {
            const FriendSlot &slot = friendSlots[i];
            if (slot.kind != FriendSlot::Slot_Person || slot.index >= profiles.length)
            {
                continue;
            }
            ProfileModel *person = profiles.items[slot.index];
            // People who already have a tile are passed over, so the second call below can cover
            // some of the same rows again.
            if (person->tile == nullptr)
            {
                takeTile(person, slot);
            }
        }
    };
    bindAround(here);
    // On a longer journey the destination gets its tiles ahead of the camera, so its rows are
    // there when the view arrives.
    if (there != here)
    {
        bindAround(there);
    }
}

// True when the wanted banner is in view at this camera height and each person's slot in view has
// a tile. One row without a tile makes it false, and so does a view without the banner. Slots that
// merely touch an edge do not count.
bool SceneFriends::viewRowsShown(float lookAtY, int banner) const
{
    const float half = camera->cameraVisibleHeight * 0.5f;
    const float high = lookAtY + half, low = lookAtY - half;
    bool bannerInView = false;
    for (const FriendSlot &slot : friendSlots)
    {
        if (slot.bottom() >= high)
        {
            continue;
        }
        if (slot.top() <= low)
        {
            break;
        }
        if (slot.kind == FriendSlot::Slot_Banner)
        {
            bannerInView = bannerInView || slot.index == banner;
        }
        else if (slot.index >= profiles.length || profiles.items[slot.index]->tile == nullptr)
        {
            return false;
        }
    }
    return bannerInView;
}

// Works downwards, y falling: the refresh tile rests on y 0, the own and logout tiles hang below
// it, and then come banners, rows of friends and the former friends' section. The slots and the
// rows of the listed people are rebuilt from nothing, so it may be called again after any change
// of people or size.
void SceneFriends::layoutTiles()
{
    const float width = camera->cameraWidth;
    const float half = width * 0.5f;
    const float size = tileSize();
    const float banner = size * 0.333f;

    if (ownTile != nullptr)
    {
        sizeTile(ownTile, size, size);
        ownTile->setPosition(-half + size * 0.5f, -size * 0.5f, 0.0f);
    }
    sizeTile(logoutTile, size, size);
    logoutTile->setPosition(half - size * 0.5f, -size * 0.5f, 0.0f);

    sizeTile(refreshTile, camera->cameraVisibleWidth, banner * 1.5f);
    refreshTile->setTextHeight(refreshTile->collisionSize.height);
    refreshTile->setPosition(0.0f, refreshTile->collisionBounds.y, 0.0f);

    for (CCTile3DButton *letter : letterBanners)
    {
        sizeTile(letter, width, banner);
        letter->setTextHeight(letter->collisionSize.height);
    }

    friendSlots.clear();
    friendSlots.reserve(static_cast<size_t>(profiles.length + letterBanners.length));
    const auto addSlot = [&](FriendSlot::Kind kind, int index, float x, float y, float halfHeight)
    {
        FriendSlot slot;
        slot.kind = kind;
        slot.index = index;
        slot.position = CCVector3(x, y, 0.0f);
        slot.halfHeight = halfHeight;
        if (kind == FriendSlot::Slot_Person)
        {
            // The size before push_back is the index this slot is about to take; slotOf needs the
            // two to agree.
            profiles.items[index]->row = static_cast<int>(friendSlots.size());
        }
        else
        {
            // A banner has a tile for good, which moves at once. People get theirs from
            // updateShownTiles when their slot comes near the view.
            letterBanners.items[index]->setPosition(slot.position);
        }
        friendSlots.push_back(slot);
    };
    const auto addBanner = [&](int index, float &y)
    {
        // Half the height comes off before placing and half after, so y is the lower edge of what
        // has been placed, both on entry and on leaving.
        const float bannerHalf = letterBanners.items[index]->collisionBounds.y;
        y -= bannerHalf;
        addSlot(FriendSlot::Slot_Banner, index, 0.0f, y, bannerHalf);
        y -= bannerHalf;
    };

    // The grid: a row of tiles after the own one, banners placed as the initials change.
    const float edge = 0.001f;
    float rowY = -size * 0.5f;
    if (profiles.length > 0)
    {
        // Slot 0 lies exactly where ownTile was put, so that slotOf finds the own profile like any
        // other person's.
        addSlot(FriendSlot::Slot_Person, 0, -half + size * 0.5f, rowY, size * 0.5f);
    }
    float x = -half;
    int nextBanner = 0;
    int lastBanner = -1;
    for (int i = 1; i < profiles.length; ++i)
    {
        const int initial = profiles.items[i]->banner;
        if (nextBanner < letterBanners.length && (lastBanner == -1 || initial != lastBanner))
        {
            // Banners down to this friend's; letters nobody has get an empty one, and a friend
            // out of order takes all that are left.
            float y = rowY - size * 0.5f;
            // If banner 0 was the last one placed, a friend of banner 2 brings 1 and 2, and
            // nextBanner ends at 3. lastBanner then equals the friend's, so others with the same
            // initial add nothing.
            while (nextBanner < letterBanners.length)
            {
                addBanner(nextBanner, y);
                lastBanner = nextBanner++;
                if (initial == lastBanner)
                {
                    break;
                }
            }
            // y is the lower edge of the last banner and rowY the centre of a row, hence half a
            // tile further down; a banner always begins a new row.
            rowY = y - size * 0.5f;
            x = -half;
        }
        float centreX = x + size * 0.5f;
        // The small allowance absorbs rounding. In a width of 100 the fourth tile of 25 ends at
        // 50, exactly the right edge, and must not wrap for a stray fraction; the fifth would end
        // at 75 and does.
        if (centreX + size * 0.5f > half + edge)
        {
            centreX = -half + size * 0.5f;
            rowY -= size;
        }
        addSlot(FriendSlot::Slot_Person, i, centreX, rowY, size * 0.5f);
        x = centreX + size * 0.5f;
    }

    // The banners left over follow the last row, so a press of their letters has somewhere to go.
    // With no friends yet, all of them line up under the own tile.
    float y = rowY - size * 0.5f;
    for (; nextBanner < letterBanners.length; ++nextBanner)
    {
        addBanner(nextBanner, y);
    }

    for (TileProfile *tile : friendTiles)
    {
        // A tile whose person is no longer listed gets the new size but keeps its place.
        const FriendSlot *slot = slotOf(tile->profile);
        sizeTile(tile, size, size);
        if (slot != nullptr)
        {
            tile->setPosition(slot->position);
        }
    }
    if (formerSection != nullptr)
    {
        formerSection->layout(y, width, size, banner);
    }
}

// sceneTop and sceneBottom are the highest and lowest places for the camera's centre, so each lies
// half a view inside the content. Content from 0 down to -1000 with a view 150 high gives -75 and
// -925. At rest the range begins at the own tile, which leaves the refresh tile just above the
// view.
void SceneFriends::refreshCameraView()
{
    const CCSceneCollideable *top = refreshing || ownTile == nullptr ? static_cast<CCSceneCollideable *>(refreshTile)
                                                                     : ownTile;
    const float half = camera->cameraHeight * 0.5f;
    sceneTop = TopEdge(top) - half;
    // The last friend's row, whether or not a tile shows it; then the former friends' section.
    const FriendSlot *last = profiles.length > 1 ? slotOf(profiles.last()) : nullptr;
    if (formerSection != nullptr && !formerSection->empty())
    {
        sceneBottom = formerSection->bottom() + half;
    }
    else if (last != nullptr)
    {
        sceneBottom = last->bottom() + half;
    }
    else
    {
        const CCSceneCollideable *bottom = ownTile != nullptr ? static_cast<CCSceneCollideable *>(ownTile) : tiles.items[0];
        sceneBottom = BottomEdge(bottom) + half;
    }
    if (scrollBar != nullptr)
    {
        scrollBar->setScrollRange(camera, sceneTop, sceneBottom);
    }
}

// Settles the camera's target, unless a flick is still coasting or a profile covers the list. Each
// settling restarts the quarter of a second, so several in a row lead to one refresh of the photo
// priorities.
void SceneFriends::lockCameraView()
{
    if (profileScene != nullptr || gesture().momentum)
    {
        return;
    }
    settleOnSlots();
    photoTimer = 0.25f;
}

void SceneFriends::settleOnSlots()
{
    CCVector3 &pending = camera->targetLookAtPending;
    pending.x = 0.0f;
    if (pending.y < sceneBottom)
    {
        pending.y = sceneBottom;
    }
    else
    {
        // The tile or banner whose top edge is nearest the view's top goes there; the rows
        // without a tile count as much as those with one.
        const float halfVisible = camera->cameraVisibleHeight * 0.5f;
        const float viewTop = pending.y + halfVisible;
        bool found = false;
        float nearestTop = 0.0f, nearestDistance = 0.0f;
        const auto consider = [&](float top)
        {
            // With a view 150 high and the target at -180, the view's top is at -105. Of two tops
            // at -100 and -125 the first is nearer, so the target becomes -175. On a tie the one
            // considered first stays.
            const float distance = fabsf(top - viewTop);
            if (!found || distance < nearestDistance)
            {
                found = true;
                nearestTop = top;
                nearestDistance = distance;
            }
        };
        // The banner is a row of its own while it reads "Refreshing".
        if (refreshing)
        {
            consider(TopEdge(refreshTile));
        }
        for (const CCTile3D *tile : tiles)
        {
            consider(TopEdge(tile));
        }
        for (const FriendSlot &slot : friendSlots)
        {
            consider(slot.top());
        }
        if (found)
        {
            pending.y = nearestTop - halfVisible;
        }
    }
    // Lining up with a row can carry the target past a limit again, so both are applied once more.
    if (pending.y < sceneBottom)
    {
        pending.y = sceneBottom;
    }
    // The top limit comes last and so wins for a list shorter than the view: content from 0 to
    // -100 in a view of 150 has its bottom limit at -25 and its top limit at -75, and the camera
    // ends at -75.
    if (pending.y > sceneTop)
    {
        pending.y = sceneTop;
    }
    camera->updating = true;
}

void SceneFriends::refreshPhotoPriorities()
{
    // Hidden behind an open profile, pictures wait at the back.
    if (profileScene != nullptr)
    {
        return;
    }
    const float lookAtY = camera->targetLookAtPending.y;
    const float halfVisible = camera->cameraVisibleHeight * 0.5f;
    const float low = lookAtY - halfVisible, high = lookAtY + halfVisible;
    // Only the people whose requests have started: the others start theirs in turn.
    const int started = nextFriendTile == -1 ? profiles.length : nextFriendTile + 1;
    // nextFriendTile counts the friends begun, and the own profile stands in front of them: 10
    // begun means profiles 0 to 10.
    for (int i = 0; i < started && i < profiles.length; ++i)
    {
        ProfileModel *person = profiles.items[i];
        const FriendSlot *slot = slotOf(person);
        if (slot == nullptr)
        {
            continue;
        }
        const float y = slot->position.y;
        // A tenth of the half height is left out, so a row showing just a sliver keeps the lower
        // priority. A tile of 25 has to reach more than 1.25 into the view.
        const float reach = slot->halfHeight * 0.9f;
        const bool inView = y + reach > low && y - reach < high;
        person->requestProfilePhoto(inView ? 2 : 1);
    }
}

bool SceneFriends::touchAllowed(const CCScreenTouches &touch)
{
    if (profileScene != nullptr)
    {
        return false;
    }
    return CCSceneAppUI::touchAllowed(touch);
}

// Unlike the first request from setupUserID, a pull sets forceRefresh.
void SceneFriends::pulledToRefresh()
{
    refreshFBFriends(true);
}

bool SceneFriends::render(CCCameraBase *, int, bool)
{
    return false;
}

void SceneFriends::scrollCameraToTop()
{
    if (profileScene != nullptr)
    {
        profileScene->scrollCameraToTop();
        return;
    }
    CCSceneAppUI::scrollCameraToTop();
    photoTimer = 0.25f;
}

// Aims the top of the view at the top of a banner or of the former friends' section, then shortens
// the journey if it is long. The camera's position is the centre of the view, hence the half view
// taken off.
void SceneFriends::alphabetPressed(int index)
{
    const float visible = camera->cameraVisibleHeight;
    // The entry after "#": the former friends.
    const bool former = index == GraphReplies::BannerCount && formerSection != nullptr && !formerSection->empty();
    if (former)
    {
        camera->targetLookAtPending.y = formerSection->top() - visible * 0.5f;
    }
    else
    {
        CCAssert(index >= 0 && index < GraphReplies::BannerCount && index < letterBanners.length, friendsFile, 1057);
        camera->targetLookAtPending.y = TopEdge(letterBanners.items[index]) - visible * 0.5f;
    }
    // Settled before the distance is measured, because near the end of the list the limits can
    // move the target.
    lockCameraView();
    // A far letter is not flown to across the whole list: the camera cuts to half a view
    // above it and glides down the rest, so that its banner and rows are in view in the next
    // frame. From below it cuts all the way: any lower, the banner would still be out of view.
    const float target = camera->targetLookAtPending.y;
    const float distance = target - camera->currentLookAt.y;
    if (fabsf(distance) > visible)
    {
        // With a view 150 high and the target at -4000, a camera at -100 cuts to -3925 and glides
        // the last 75; one at -6000 cuts straight to -4000.
        camera->currentLookAt.y = target + (distance < 0.0f ? 0.5f * visible : 0.0f);
        camera->targetLookAt = camera->currentLookAt;
        // The interpolator is set up again from the new place, so that the glide does not set out
        // from where the camera was before the cut.
        camera->lookAtInterpolator.setup(&camera->currentLookAt, camera->targetLookAt, true);
    }
    travelCamera(5.0f);
    if (!former)
    {
        // From here updateCamera watches for this banner. The former friends' section has no entry
        // in letterBanners, so it is not watched.
        jumpShowing = index;
        CCBenchReport::Mark("letterJump");
    }
}

void SceneFriends::openProfile(ProfileModel *person)
{
    CCBenchReport::Mark("profileOpened");
    // closeProfile answers true for each step back taken inside the profile, and false once none
    // is open, so the loop unwinds an open profile completely.
    while (closeProfile())
    {
    }
    hideFriends();
    selectedProfile = person;
    if (profileScene != nullptr)
    {
        profileScene->reset();
    }
    else
    {
        // The profile covers the list and the strip together, so the widths of both viewports are
        // added.
        profileScene =
            new SceneProfile(mainMenu, camera->viewportFractionX, camera->viewportFractionY,
                             camera->viewportFractionWidth + alphabetMenu->camera->viewportFractionWidth,
                             camera->viewportFractionHeight);
        gEngine->addScene(profileScene, -1);
    }
    profileScene->setProfile(person, tileSize());
    // Behind the profile the list's camera heads for this person, so that closing settles the list
    // around them. Somebody without a slot is found through their tile, if they have one.
    const FriendSlot *slot = slotOf(person);
    if (slot != nullptr)
    {
        camera->targetLookAtPending = slot->position;
    }
    else if (person->tile != nullptr)
    {
        camera->targetLookAtPending = person->tile->getPosition();
    }
    camera->updating = true;
    CCAppManager::ToggleAdverts(false);
}

// Takes one step back. True means that the profile scene used the step itself and stays open;
// false means that no profile is open now.
bool SceneFriends::closeProfile()
{
    if (profileScene == nullptr)
    {
        return false;
    }
    if (profileScene->back())
    {
        return true;
    }
    showFriends();
    profileScene->deleteLater();
    profileScene = nullptr;
    // Cleared before retiredProfile is deleted, since both can point to the same person.
    selectedProfile = nullptr;
    if (retiredProfile != nullptr)
    {
        // The closing profile only reaches them through a weak reference; their tile is spared
        // in the next frame.
        delete retiredProfile;
        retiredProfile = nullptr;
    }
    // Has to follow the clearing of profileScene, for it does nothing while a profile is open.
    lockCameraView();
    CCAppManager::ToggleAdverts(true);
    return false;
}

// Behind a profile only the back key gets through, because it is this scene that closes the
// profile.
bool SceneFriends::handleInput(const CCInputEvent &event)
{
    if (profileScene != nullptr && !(event.kind == CCInputEvent::Kind_Key && event.key == CCInputEvent::Key_Back))
    {
        return false;
    }
    return CCSceneAppUI::handleInput(event);
}

// Claims the press at once while a profile is open, but posts the closing so that it does not run
// inside the input event.
bool SceneFriends::handleBackButton()
{
    if (selectedProfile == nullptr)
    {
        return false;
    }
    gEngine->engineThreadCallback(
        new ThreadCallback(this, [](SceneFriends &scene) { scene.closeProfile(); }));
    return true;
}

// The counterpart of showFriends: whatever is faded or switched off here must be brought back
// there. The friends' tiles stay bound to their people meanwhile.
void SceneFriends::hideFriends()
{
    // Counts the started people as refreshPhotoPriorities does. That method raises their pictures
    // from 0 to 1 or 2 when its timer runs out after the profile has closed.
    const int started = nextFriendTile == -1 ? profiles.length : nextFriendTile + 1;
    for (int i = 0; i < started && i < profiles.length; ++i)
    {
        profiles.items[i]->requestProfilePhoto(0);
    }
    if (ownTile != nullptr)
    {
        ownTile->rotationFadeOut(nullptr);
    }
    for (TileProfile *tile : friendTiles)
    {
        tile->rotationFadeOut(nullptr);
    }
    refreshTile->setTileColourAlpha(0.0f, true);
    refreshTile->textModel->setColourAlpha(0.0f, true);
    logoutTile->setTileColourAlpha(0.0f, true);
    logoutTile->rotationFadeOut(nullptr);
    for (CCTile3DButton *letter : letterBanners)
    {
        letter->setTileColourAlpha(0.0f, true);
        letter->textModel->setColourAlpha(0.0f, true);
    }
    alphabetMenu->setAlphabetVisible(false);
    formerSection->hide();
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = false;
        scrollBar->shouldRender = false;
    }
}

// Runs from setup as well as from closeProfile. In setup the own tile does not exist yet, hence
// the null check, but formerSection must.
void SceneFriends::showFriends()
{
    for (int i = friendTiles.length - 1; i >= 0; --i)
    {
        friendTiles.items[i]->rotationFadeIn();
    }
    if (ownTile != nullptr)
    {
        ownTile->rotationFadeIn();
    }
    refreshTile->setTileColourAlpha(0.25f, true);
    // A request may still be running when the profile closes, and its text then returns at full
    // strength.
    refreshTile->textModel->setColourAlpha(refreshing ? 1.0f : 0.25f, true);
    logoutTile->setTileColourAlpha(1.0f, true);
    logoutTile->rotationFadeIn();
    for (CCTile3DButton *letter : letterBanners)
    {
        letter->setTileColourAlpha(0.666f, true);
        letter->textModel->setColourAlpha(1.0f, true);
    }
    alphabetMenu->setAlphabetVisible(true);
    formerSection->show();
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = true;
        scrollBar->shouldRender = true;
    }
}

void SceneFriends::logout()
{
    // mainMenu is still read after this call, which relies on the deletion being put off. An open
    // profile goes along through the same call.
    deleteLater();
    if (mainMenu != nullptr)
    {
        mainMenu->deleteLater();
    }
    CCFBApi::Logout();
    gEngine->addScene(new SceneLogin(), -1);
}

// The order counts: layoutTiles places the section, and refreshCameraView then takes the lower
// limit from the section's bottom.
void SceneFriends::formerFriendsChanged()
{
    alphabetMenu->setFormerFriendsEntry(!formerSection->empty());
    layoutTiles();
    refreshCameraView();
}

// FormatFormerFriends and ParseFormerFriends must remain a matching pair, as loadFormerFriends
// reads back what is written here.
void SceneFriends::saveFormerFriends()
{
    const std::string content = GraphReplies::FormatFormerFriends(formerFriends);
    CCFileManager::SaveCachedFile(FormerFriendsFile, content.data(), static_cast<int>(content.size()));
}

void SceneFriends::loadFormerFriends()
{
    CCData data;
    // A missing or empty file leaves formerFriends as it was, so the scene simply starts with
    // nobody in that section.
    if (CCFileManager::GetCachedFile(FormerFriendsFile, data, false) <= 0 || data.buffer == nullptr)
    {
        return;
    }
    GraphReplies::ParseFormerFriends(data.buffer, formerFriends);
}
