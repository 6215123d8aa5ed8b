#include "SceneFriends.h"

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
    const float orientation = CCAppManager::GetOrientationTarget();
    return orientation == 0.0f || orientation == 180.0f;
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

SceneFriends::~SceneFriends()
{
    CCDeleteList(friends);
    CCDeleteList(formerFriends);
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
}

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
    const float list = portrait() ? 0.9f : 0.95f;
    const float strip = portrait() ? 0.1f : 0.05f;
    camera->setViewport(x, y, list * width, height, -1);
    alphabetMenu->camera->setViewport(x + list * width, y, strip * width, height, -1);
    CCSceneAppUI::beginOrientationUpdate();
    alphabetMenu->beginOrientationUpdate();
    if (refreshTile != nullptr)
    {
        layoutTiles();
    }
    if (profileScene != nullptr)
    {
        profileScene->resize(x, y, (list + strip) * width, height);
    }
}

void SceneFriends::setup()
{
    scrollBar = new CCTile3DScrollBar(this);

    refreshTile = new CCTile3DButton(this);
    refreshTile->setupTile(1.0f, 1.0f, "Refreshing");
    refreshTile->setTileColour(CCColour(0.25f, 0.25f, 0.25f, 0.25f), false);
    refreshTile->textModel->setColour(CCColour(0.25f, 0.25f, 0.25f, 1.0f), false);
    tiles.add(refreshTile);
    refreshing = true;

    logoutTile = new TileSocial(this, 1.0f, 1.0f, nullptr);
    logoutTile->setTileTexture("Resources/logout.png", Resource_Packaged, false, false);
    tiles.add(logoutTile);
    logoutTile->releaseCallbacks.add(
        new TilePressedCallback(this, [](SceneFriends &scene) { scene.logout(); }));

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

    layoutTiles();
    showFriends();
    refreshCameraView();
    lockCameraView();

    setupUserID("me");
}

void SceneFriends::setupUserID(const char *id)
{
    userID = id;

    // After the set-up has finished: the request may answer at once.
    gEngine->runOnEngineThread(
        new ThreadCallback(this, [](SceneFriends &scene) { scene.refreshFBFriends(false); }), 0);

    TileProfile *own = new TileProfile(this, 1.0f, id);
    own->requestProfilePhoto(3);
    own->bufferInfo(3);
    auto openOwnProfile = [own](SceneFriends &scene)
    {
        // Nobody to show until the person's information has arrived.
        if (!own->name.isEmpty())
        {
            scene.openProfile(own);
        }
    };
    own->releaseCallbacks.add(new TilePressedCallback(this, openOwnProfile));
    tiles.add(own);
    friendTiles.add(own);
    // In its corner at once, whatever the friends request brings.
    layoutTiles();
}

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

void SceneFriends::friendsDownloaded(const CCURLRequest *reply)
{
    if (refreshing)
    {
        refreshing = false;
        refreshTile->setText("Refresh");
        if (profileScene == nullptr)
        {
            refreshTile->textModel->setColourAlpha(0.25f, true);
        }
        refreshCameraView();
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

    for (int i = friendTiles.length - 1; i >= 1; --i)
    {
        TileProfile *tile = friendTiles.items[i];
        tiles.remove(tile);
        if (tile == selectedProfile)
        {
            // Its profile is open and still shows it: it goes when the profile closes.
            retiredProfile = tile;
            continue;
        }
        tile->destruct();
        delete tile;
    }
    friendTiles.length = friendTiles.length > 0 ? 1 : 0;

    GraphReplies::SortFriends(friends);
    nextFriendTile = 0;

    // Only a fresh answer tells who has gone: a cached one may be older than the list.
    if (reply->state == CCURLRequest::Succeeded && GraphReplies::MoveFormerFriends(previous, friends, formerFriends))
    {
        saveFormerFriends();
    }
    CCDeleteList(previous);
}

double SceneFriends::nextUpdateIn() const
{
    if (nextFriendTile != -1 && profileScene == nullptr)
    {
        // Tiles still to make, a few each frame.
        return 0.0;
    }
    const double base = CCSceneAppUI::nextUpdateIn();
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

    // A few friends a frame, so that hundreds fill in without a long frame.
    if (nextFriendTile != -1 && profileScene == nullptr)
    {
        for (int made = 0; made < 5 && nextFriendTile < friends.length; ++made, ++nextFriendTile)
        {
            const FriendData *entry = friends.items[nextFriendTile];
            TileProfile *tile = new TileProfile(this, 1.0f, entry->id.get());
            tile->setName(entry->name.get());
            tile->requestProfilePhoto(1);
            tile->bufferAlbumPhotos(0, false);
            tile->bufferTaggedPhotos(0, false);
            tiles.add(tile);
            friendTiles.add(tile);
            tile->releaseCallbacks.add(
                new TilePressedCallback(this, [tile](SceneFriends &scene) { scene.openProfile(tile); }));
        }
        layoutTiles();
        refreshCameraView();
        photoTimer = 0.25f;
        if (nextFriendTile >= friends.length)
        {
            nextFriendTile = -1;
            CCBenchReport::Mark("friendsShown");
            const TileProfile *lowest = friendTiles.length > 0 ? friendTiles.last() : nullptr;
            if (lowest != nullptr)
            {
                sceneBottom = BottomEdge(lowest) + camera->cameraVisibleHeight * 0.5f;
            }
        }
    }

    return CCSceneAppUI::updateScene(time);
}

void SceneFriends::layoutTiles()
{
    const float width = camera->cameraWidth;
    const float half = width * 0.5f;
    const float columns = portrait() ? 4.0f : 6.0f;
    const float size = width / columns;
    const float banner = size * 0.333f;

    for (TileProfile *tile : friendTiles)
    {
        sizeTile(tile, size, size);
    }
    if (friendTiles.length > 0)
    {
        friendTiles.items[0]->setPosition(-half + size * 0.5f, -size * 0.5f, 0.0f);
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

    // The grid: a row of tiles after the own one, banners placed as the initials change.
    const float edge = 0.001f;
    float rowY = friendTiles.length > 0 ? friendTiles.items[0]->getPosition().y : -size * 0.5f;
    float x = -half;
    int nextBanner = 0;
    int lastBanner = -1;
    for (int i = 1; i < friendTiles.length; ++i)
    {
        TileProfile *tile = friendTiles.items[i];
        const int initial = tile->banner;
        if (nextBanner < letterBanners.length && (lastBanner == -1 || initial != lastBanner))
        {
            // Banners down to this friend's; letters nobody has get an empty one, and a friend
            // out of order takes all that are left.
            float y = rowY - size * 0.5f;
            while (nextBanner < letterBanners.length)
            {
                CCTile3DButton *letter = letterBanners.items[nextBanner];
                y -= letter->collisionBounds.y;
                letter->setPosition(0.0f, y, 0.0f);
                y -= letter->collisionBounds.y;
                lastBanner = nextBanner++;
                if (initial == lastBanner)
                {
                    break;
                }
            }
            rowY = y - size * 0.5f;
            x = -half;
        }
        float centreX = x + size * 0.5f;
        if (centreX + size * 0.5f > half + edge)
        {
            centreX = -half + size * 0.5f;
            rowY -= size;
        }
        tile->setPosition(centreX, rowY, 0.0f);
        x = centreX + size * 0.5f;
    }

    float y = rowY - size * 0.5f;
    for (; nextBanner < letterBanners.length; ++nextBanner)
    {
        CCTile3DButton *letter = letterBanners.items[nextBanner];
        y -= letter->collisionBounds.y;
        letter->setPosition(0.0f, y, 0.0f);
        y -= letter->collisionBounds.y;
    }
}

void SceneFriends::refreshCameraView()
{
    const CCSceneCollideable *top = refreshing || friendTiles.length == 0
                                        ? static_cast<CCSceneCollideable *>(refreshTile)
                                        : friendTiles.items[0];
    const CCSceneCollideable *bottom =
        friendTiles.length > 0 ? static_cast<CCSceneCollideable *>(friendTiles.last()) : tiles.items[0];
    const float half = camera->cameraHeight * 0.5f;
    sceneTop = TopEdge(top) - half;
    sceneBottom = BottomEdge(bottom) + half;
    if (scrollBar != nullptr)
    {
        scrollBar->setScrollRange(camera, sceneTop, sceneBottom);
    }
}

void SceneFriends::lockCameraView()
{
    if (profileScene != nullptr || gesture().momentum)
    {
        return;
    }
    CCSceneAppUI::lockCameraView();
    photoTimer = 0.25f;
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
    for (TileProfile *tile : friendTiles)
    {
        const float y = tile->getPosition().y;
        const float reach = tile->collisionBounds.y * 0.9f;
        const bool inView = y + reach > low && y - reach < high;
        tile->requestProfilePhoto(inView ? 2 : 1);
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

void SceneFriends::alphabetPressed(int index)
{
    CCAssert(index >= 0 && index < GraphReplies::BannerCount && index < letterBanners.length, friendsFile, 1057);
    camera->targetLookAtPending.y = TopEdge(letterBanners.items[index]) - camera->cameraVisibleHeight * 0.5f;
    lockCameraView();
    travelCamera(5.0f);
}

void SceneFriends::openProfile(TileProfile *tile)
{
    CCBenchReport::Mark("profileOpened");
    while (closeProfile())
    {
    }
    hideFriends();
    selectedProfile = tile;
    if (profileScene != nullptr)
    {
        profileScene->reset();
    }
    else
    {
        profileScene =
            new SceneProfile(mainMenu, camera->viewportFractionX, camera->viewportFractionY,
                             camera->viewportFractionWidth + alphabetMenu->camera->viewportFractionWidth,
                             camera->viewportFractionHeight);
        gEngine->addScene(profileScene, -1);
    }
    profileScene->setProfile(tile);
    camera->targetLookAtPending = tile->getPosition();
    camera->updating = true;
    CCAppManager::ToggleAdverts(false);
}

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
    selectedProfile = nullptr;
    if (retiredProfile != nullptr)
    {
        // The closing profile lets go of it in the next frame; the tile lasts that long.
        retiredProfile->deleteLater();
        retiredProfile = nullptr;
    }
    lockCameraView();
    CCAppManager::ToggleAdverts(true);
    return false;
}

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

void SceneFriends::hideFriends()
{
    for (TileProfile *tile : friendTiles)
    {
        tile->requestProfilePhoto(0);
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
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = false;
        scrollBar->shouldRender = false;
    }
}

void SceneFriends::showFriends()
{
    for (int i = friendTiles.length - 1; i >= 0; --i)
    {
        friendTiles.items[i]->rotationFadeIn();
    }
    refreshTile->setTileColourAlpha(0.25f, true);
    refreshTile->textModel->setColourAlpha(refreshing ? 1.0f : 0.25f, true);
    logoutTile->setTileColourAlpha(1.0f, true);
    logoutTile->rotationFadeIn();
    for (CCTile3DButton *letter : letterBanners)
    {
        letter->setTileColourAlpha(0.666f, true);
        letter->textModel->setColourAlpha(1.0f, true);
    }
    alphabetMenu->setAlphabetVisible(true);
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = true;
        scrollBar->shouldRender = true;
    }
}

void SceneFriends::logout()
{
    deleteLater();
    if (mainMenu != nullptr)
    {
        mainMenu->deleteLater();
    }
    CCFBApi::Logout();
    gEngine->addScene(new SceneLogin(), -1);
}

void SceneFriends::saveFormerFriends()
{
    const std::string content = GraphReplies::FormatFormerFriends(formerFriends);
    CCFileManager::SaveCachedFile(FormerFriendsFile, content.data(), static_cast<int>(content.size()));
}

void SceneFriends::loadFormerFriends()
{
    CCData data;
    if (CCFileManager::GetCachedFile(FormerFriendsFile, data, false) <= 0 || data.buffer == nullptr)
    {
        return;
    }
    GraphReplies::ParseFormerFriends(data.buffer, formerFriends);
}
