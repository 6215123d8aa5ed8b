/*
 * Shows one packaged picture through a full-screen camera of its own. The constructor registers
 * that camera with the engine, and setup then builds a single tile, sized by comparing the shape
 * of the view with that of the picture.
 */
#include "SceneBackground.h"

#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Rendering/CCTextureBase.h"
#include "Engine/Source/Rendering/CCTextureManager.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"

static const char *backgroundPicture = "Resources/background.png";

SceneBackground::SceneBackground()
{
    camera = new CCCameraAppUI();
    // The index is the place the camera is about to take in the engine's list, so it is read
    // before the add.
    camera->index = gEngine->cameras.length;
    gEngine->cameras.add(camera);
    camera->setViewport(0.0f, 0.0f, 1.0f, 1.0f, -1);
}

void SceneBackground::setup()
{
    camera->setCameraWidth(100.0f, false);

    CCTile3DButton *tile = new CCTile3DButton(this);
    // A picture that cannot be loaded counts as a white square, which still covers the view.
    float pictureAspect = 1.0f;
    if (gEngine->textureManager != nullptr)
    {
        const CCTextureBase *picture =
            gEngine->textureManager->getTexture(backgroundPicture, Resource_Packaged);
        if (picture != nullptr && picture->imageHeight > 0)
        {
            pictureAspect =
                static_cast<float>(picture->imageWidth) / static_cast<float>(picture->imageHeight);
        }
    }
    // The picture covers the whole view and is cropped along the other side, never
    // letter-boxed.
    if (camera->aspectRatio >= pictureAspect)
    {
        // With a view of aspect 1.5 and a picture of 1.0, the tile is 100 wide and so 100 tall,
        // and what exceeds the view's height is cropped.
        tile->setupTexturedWidth(camera->cameraWidth, backgroundPicture, false);
    }
    else
    {
        tile->setupTexturedHeight(camera->cameraHeight, backgroundPicture);
    }
    tile->collideableType &= ~static_cast<unsigned>(COLLISION_ACTIVE);
    tile->enabled = false;
    tile->setTransparent(false);

    refreshCameraView();
    lockCameraView();
}

bool SceneBackground::handleTouches(const CCScreenTouches &, const CCScreenTouches &, const CCTime &)
{
    return false;
}

bool SceneBackground::render(CCCameraBase *, int, bool)
{
    return false;
}
