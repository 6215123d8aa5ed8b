#include "SceneProfile.h"

#include "CCEngine.h"
#include "Objects/CCTile3DButton.h"
#include "Rendering/CCModelText.h"
#include "SceneMainMenu.h"
#include "TileProfile.h"
#include "Tools/CCCameraAppUI.h"

SceneProfile::SceneProfile(SceneMainMenu *mainMenu, float x, float y, float width, float height)
    : mainMenu(mainMenu)
{
    camera = new CCCameraAppUI();
    camera->index = gEngine->cameras.length;
    gEngine->cameras.add(camera);
    camera->setViewport(x, y, width, height, -1);
}

void SceneProfile::setup()
{
    camera->setCameraWidth(100.0f, false);
    refreshCameraView();
    lockCameraView();
}

void SceneProfile::destruct()
{
    reset();
    CCSceneAppUI::destruct();
}

bool SceneProfile::render(CCCameraBase *, int, bool)
{
    return false;
}

namespace
{
// Runs a member of the page, if the page still exists.
class MyCallback : public CCLambdaCallback
{
public:
    MyCallback(SceneProfile *scene, void (SceneProfile::*action)())
        : scene(scene), reference(scene), action(action)
    {
    }
    void run() override
    {
        if (reference.isActive())
        {
            (scene->*action)();
        }
    }

private:
    SceneProfile *scene;
    CCLazyReference reference;
    void (SceneProfile::*action)();
};
} // namespace

void SceneProfile::setProfile(TileProfile *tile)
{
    if (mainMenu != nullptr)
    {
        trailTile = new TileProfile(mainMenu, 1.0f, tile->userID.get());
        trailTile->requestProfilePhoto(2);
        class TilePressedCallback : public CCLambdaCallback
        {
        public:
            explicit TilePressedCallback(SceneProfile *scene) : scene(scene), reference(scene) {}
            void run() override
            {
                if (reference.isActive())
                {
                    scene->back();
                }
            }

        private:
            SceneProfile *scene;
            CCLazyReference reference;
        };
        trailTile->releaseCallbacks.add(new TilePressedCallback(this));
        mainMenu->addToFooterMenu(trailTile);
    }

    profile = tile;
    titleTile = new CCTile3DButton(this);
    const float width = camera->cameraWidth;
    const float height = width / 4.0f * 0.333f;
    titleTile->setupTile(width, height, tile->name.get());
    titleTile->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
    titleTile->setTileColour(CCColour(0.25f, 0.5f, 1.0f, 1.0f), false);
    titleTile->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);
    titleTile->setPosition(0.0f, camera->cameraHeight * 0.5f - titleTile->collisionBounds.y, 0.0f);
    tiles.add(titleTile);

    delete tile->onAlbumsUpdated;
    tile->onAlbumsUpdated = new MyCallback(this, &SceneProfile::albumsDownloaded);
    delete tile->taggedPhotos.onUpdated;
    tile->taggedPhotos.onUpdated = new MyCallback(this, &SceneProfile::photosDownloaded);

    // What the friend tile has been fetching in the background is wanted now.
    tile->bufferTaggedPhotos(2, false);
    tile->bufferAlbumPhotos(3, false);
}

void SceneProfile::albumsDownloaded() {}

void SceneProfile::photosDownloaded() {}

void SceneProfile::reset()
{
    if (trailTile != nullptr && mainMenu != nullptr && !mainMenu->deleteMe)
    {
        mainMenu->removeFromFooterMenu(trailTile, false);
    }
    trailTile = nullptr;
    if (titleTile != nullptr)
    {
        tiles.remove(titleTile);
        titleTile->destruct();
        delete titleTile;
        titleTile = nullptr;
    }
    if (profile != nullptr)
    {
        delete profile->onAlbumsUpdated;
        profile->onAlbumsUpdated = nullptr;
        delete profile->taggedPhotos.onUpdated;
        profile->taggedPhotos.onUpdated = nullptr;
        profile = nullptr;
    }
}

void SceneProfile::refreshList()
{
    if (profile != nullptr)
    {
        profile->bufferAlbumPhotos(3, true);
        profile->bufferTaggedPhotos(2, true);
    }
}

bool SceneProfile::back()
{
    return false;
}

void SceneProfile::resize(float x, float y, float width, float height)
{
    camera->setViewport(x, y, width, height, -1);
    CCSceneAppUI::beginOrientationUpdate();
}

bool SceneProfile::touchAllowed(const CCScreenTouches &touch)
{
    return CCSceneAppUI::touchAllowed(touch);
}

void SceneProfile::scrollCameraToTop()
{
    CCSceneAppUI::scrollCameraToTop();
}
