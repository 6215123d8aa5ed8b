/*
 * Lays out and runs the bars around the friends list, and creates the friends scene itself. Layout
 * splits the screen height into fractions, from which beginOrientationUpdate sizes first the
 * friends scene and then the header, while layoutFooter measures the footer from the viewport the
 * friends camera ended up with. That order matters whenever the sizes change. Other scenes add and
 * remove trail tiles through the footer methods, which lay the row out again, and updateScene
 * keeps the header's label in step with the download queue.
 */
#include "SceneMainMenu.h"

#include "Engine/Source/CCAppManager.h"
#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "Engine/Source/Rendering/CCRenderer.h"
#include "SceneFriends.h"
#include "TileSocial.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"
#include "Engine/Source/Tools/CCMathTools.h"
#include "Engine/Source/Tools/CCURLManager.h"

void SceneMainMenu::Layout(float &top, float &bottom, float &friendsHeight)
{
    top = 0.05f;
    bottom = CCAppManager::GetBottomFraction();
    const float orientation = CCAppManager::GetOrientationTarget();
    // The fractions are divided by the aspect ratio when the target orientation is sideways: a
    // ratio of 2 turns a top of 0.05 into 0.025. Without an engine, a renderer or a screen height
    // above zero there is no ratio to use, and they stay as they are.
    if ((orientation == 90.0f || orientation == 270.0f) && gEngine != nullptr &&
        gEngine->renderer != nullptr && gEngine->renderer->screenHeight > 0.0f)
    {
        const float aspect = gEngine->renderer->screenWidth / gEngine->renderer->screenHeight;
        top /= aspect;
        bottom /= aspect;
    }
    // The extra 0.0025 makes the friends area reach slightly into the footer's share, so no gap
    // opens between them. A top of 0.05 and a bottom of 0.1 give 0.8525.
    friendsHeight = 1.0f - top - bottom + 0.0025f;
}

SceneMainMenu::SceneMainMenu()
{
    cameraCentred = true;
    float top, bottom, height;
    Layout(top, bottom, height);
    // Made here and not in setup, because the layout calls in setup already resize this scene and
    // read its camera.
    friendsScene = new SceneFriends(this, 0.0f, top, 1.0f, height);

    camera = new CCCameraAppUI();
    camera->index = gEngine->cameras.length;
    gEngine->cameras.add(camera);
    camera->setViewport(0.0f, 0.0f, 1.0f, 1.0f, -1);
    // The header and the trail stay put: their tiles take the presses.
    gestures.cameraFollows = false;
    gestures.verticalRelease = gestures.horizontalRelease = CCSceneGestures::Release_None;
    cachingCount = 0;
}

void SceneMainMenu::setup()
{
    camera->setCameraWidth(100.0f, true);

    headerTile = new CCTile3DButton(this);
    // A placeholder size, as for the other tiles made here; the layout gives the real one.
    headerTile->setupTile(1.0f, 1.0f, "");
    headerTile->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
    headerTile->setTileColour(CCColour(0.25f, 0.5f, 1.0f, 1.0f), false);
    headerTile->setTileColourAlpha(0.75f, false);
    headerTile->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 0.5f), false);
    tiles.add(headerTile);
    headerTile->touchDepressDepth = 1.0f;
    // A tap scrolls whatever list is showing to its top.
    using EventCallback = CCWeakCallback<SceneMainMenu>;
    headerTile->releaseCallbacks.add(
        new EventCallback(this, [](SceneMainMenu &menu) { menu.friendsScene->scrollCameraToTop(); }));

    footerTile = new CCTile3DButton(this);
    footerTile->setupTile(1.0f, 1.0f, "");
    // Clears this one bit and keeps the others, so the bar behind the trail stays out of UI
    // collisions.
    footerTile->collideableType &= ~static_cast<unsigned>(COLLISION_UI);
    footerTile->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
    footerTile->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);
    tiles.add(footerTile);

    TileSocial *friendsButton = new TileSocial(this, 1.0f, 1.0f, nullptr);
    friendsButton->setTileTexture("Resources/friends.png", Resource_Packaged, false, true);
    // Back steps until nothing above the friends list is left open.
    using TilePressedCallback = CCWeakCallback<SceneMainMenu>;
    auto closeEverything = [](SceneMainMenu &menu)
    {
        // Each call closes one step and returns true if there was one; the loop ends at the first
        // false.
        while (menu.friendsScene->closeProfile())
        {
        }
    };
    friendsButton->releaseCallbacks.add(new TilePressedCallback(this, closeEverything));
    addToFooterMenu(friendsButton);

    // Has to come after the header, the footer and the first button exist, since the layout sizes
    // them all.
    beginOrientationUpdate();
    gEngine->addScene(friendsScene, -1);
}

void SceneMainMenu::beginOrientationUpdate()
{
    CCSceneAppUI::beginOrientationUpdate();
    // Without a refresh pending, the bars keep their present layout.
    if (!cameraNeedsRefresh)
    {
        return;
    }
    float top, bottom, height;
    Layout(top, bottom, height);
    // Must come before layoutFooter, which works out the footer's height from this scene's
    // viewport.
    friendsScene->resize(0.0f, top, 1.0f, height);

    // The header keeps its label: the count it shows has not changed.
    const float headerHeight = (top + 0.0025f) * camera->cameraHeight;
    headerTile->setupTile(camera->cameraWidth, headerHeight);
    headerTile->setTextHeight(headerHeight);
    headerTile->setPosition(0.0f, camera->cameraHeight * 0.5f - headerTile->collisionBounds.y, 0.0f);
    layoutFooter();
}

void SceneMainMenu::layoutFooter()
{
    const float width = camera->cameraWidth;
    const float height = camera->cameraHeight;
    const CCCameraAppUI *friendsCamera = friendsScene->camera;
    // What is left below the friends viewport: one that starts at 0.05 and is 0.8525 high leaves
    // 0.0975, which is 19.5 units of a camera height of 200.
    const float footer =
        height * (1.0f - friendsCamera->viewportFractionY - friendsCamera->viewportFractionHeight);

    footerTile->setupTile(width, footer);
    footerTile->setPosition(0.0f, footerTile->collisionBounds.y - height * 0.5f, 0.0f);

    CCTile3DButton *previous = nullptr;
    for (CCTile3DButton *tile : footerMenu)
    {
        // The trail tiles are squares as high as the footer. They are sized before they are
        // placed, because the positions use their new bounds; the first sits in the lower left
        // corner and the others follow to its right.
        tile->setupTile(footer, footer);
        if (previous == nullptr)
        {
            tile->setPosition(tile->collisionBounds.x - width * 0.5f, tile->collisionBounds.y - height * 0.5f,
                              0.0f);
        }
        else
        {
            tile->positionTileRight(previous);
        }
        previous = tile;
    }
}

// Needs footerTile to exist already, since the new layout sizes that too.
void SceneMainMenu::addToFooterMenu(CCTile3DButton *tile)
{
    footerMenu.add(tile);
    tiles.add(tile);
    layoutFooter();
}

// The immediate form takes the tile out of both lists and closes the gap. The other form lets the
// tile turn away first and then calls this method again with true, so its place in the row stays
// taken until then.
void SceneMainMenu::removeFromFooterMenu(TileSocial *tile, bool immediately)
{
    if (immediately)
    {
        tile->shouldRender = false;
        tile->deleteLater();
        footerMenu.remove(tile);
        tiles.remove(tile);
        layoutFooter();
        return;
    }

    using TileCallback = CCWeakCallback<SceneMainMenu>;
    // The tile belongs to another scene and may be deleted while it turns; the lazy reference
    // tells, so the raw pointer is not used after that.
    auto removeTile = [tile, tileReference = CCLazyReference(tile)](SceneMainMenu &menu)
    {
        if (tileReference.isActive())
        {
            menu.removeFromFooterMenu(tile, true);
        }
    };
    tile->rotationFadeOut(new TileCallback(this, removeTile));
}

bool SceneMainMenu::updateScene(const CCTime &time)
{
    const CCURLManager *urls = gEngine->urlManager;
    const int queued = urls != nullptr ? urls->queuedCount() : 0;
    // The label is rebuilt when the count changes, not on each frame. A missing URL manager counts
    // as an empty queue.
    if (queued != cachingCount)
    {
        cachingCount = queued;
        if (queued <= 0)
        {
            // Fades the old text out without replacing it, so the last count stays readable while
            // it goes.
            headerTile->textModel->setColourAlpha(0.0f, true);
        }
        else
        {
            headerTile->textModel->setColourAlpha(0.5f, true);
            CCText label("caching ");
            label += queued;
            label += " items";
            headerTile->setText(label.get());
        }
    }
    headerTile->setTileColourAlpha(urls != nullptr && urls->priorityRequestPending ? 0.666f : 0.75f, true);
    return CCSceneAppUI::updateScene(time);
}

bool SceneMainMenu::updateCamera(const CCTime &time)
{
    // Held by a finger the view follows briskly; let go, it settles slowly.
    const float speed = gesture().controlsUITouch == nullptr ? 2.0f : 20.0f;
    straightenCamera(time);
    const bool moved = camera->interpolateCamera(time.delta, speed);
    // The flag is kept while the camera still moves and dropped on the first frame it stands
    // still.
    if (!moved && cameraNeedsRefresh)
    {
        // The bars are laid out already: one more frame is drawn, nothing more.
        cameraNeedsRefresh = false;
        return true;
    }
    return moved;
}

bool SceneMainMenu::render(CCCameraBase *, int, bool)
{
    return false;
}
