#include "TileSocial.h"

#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Rendering/CCModelBase.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "Engine/Source/Rendering/CCPrimitives.h"
#include "Engine/Source/Rendering/CCRenderer.h"
#include "Engine/Source/Rendering/CCTextureManager.h"
#include "Engine/Source/Scenes/CCSceneAppUI.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"
#include "Engine/Source/Tools/CCMathTools.h"

TileSocial::TileSocial(CCSceneBase *scene, float width, float height, const char *text)
    : CCTile3DButton(scene)
{
    drawOrder = 200;
    frameWidth = 2.0f;

    frameSquare = new CCPrimitiveSquare();
    model->addPrimitive(frameSquare);

    setupTile(width, height);

    model->setColour(CCColour(1.0f, 1.0f, 1.0f, 0.5f));
    model->setOutlineColour(CCColour(200.0f / 255.0f, 210.0f / 255.0f, 220.0f / 255.0f, 0.5f));

    // The first text given to a tile paints it black, so the text exists before its colour is
    // set; a tile without text may still be given one later and keeps the white.
    if (text != nullptr)
    {
        setText(text, collisionSize.height);
    }
    else
    {
        setText("");
    }
    textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);

    rotationInterpolator.setDuration(0.5f);
    setRotationY(CCRandomSign() * 90.0f);
    rotationFadeIn();
}

void TileSocial::setTileSize(float width, float height)
{
    CCTile3DButton::setTileSize(width, height);
    frameSquare->setup(collisionSize.width, collisionSize.height);
    tileSquare->setup(width - frameWidth, height - frameWidth);
}

bool TileSocial::update(const CCTime &time)
{
    bool changed = CCTile3DButton::update(time);
    if (rotationInterpolator.update(time.delta))
    {
        dirtyModelMatrix();
        changed = true;
    }
    return changed;
}

void TileSocial::rotationFadeIn()
{
    setTileColourAlpha(1.0f, true);
    rotationInterpolator.pushV3(&rotation, CCVector3(0.0f, 0.0f, 0.0f), true);
    enabled = true;
    shouldRender = true;
}

void TileSocial::rotationFadeOut(CCLambdaCallback *onDone)
{
    enabled = false;

    // Out of sight, or still turning: nothing worth animating.
    if (!visible || rotation.y != 0.0f)
    {
        if (onDone != nullptr)
        {
            onDone->run();
            delete onDone;
        }
        shouldRender = false;
        return;
    }

    setTileColourAlpha(0.0f, true);
    if (onDone == nullptr)
    {
        // Hides the tile once it has turned away, if it still exists.
        using TileCallback = CCWeakCallback<TileSocial>;
        onDone = new TileCallback(this, [](TileSocial &tile) { tile.shouldRender = false; });
    }
    rotationInterpolator.pushV3(&rotation, CCVector3(0.0f, CCRandomSign() * 90.0f, 0.0f), false, onDone);
}

CCPixelSize TileSocial::pictureBox(CCPictureKind kind) const
{
    const CCRenderer *renderer = gEngine != nullptr ? gEngine->renderer : nullptr;
    if (renderer == nullptr || renderer->logicalWidth <= 0.0f || renderer->screenWidth <= 0.0f)
    {
        return CCPixelSize();
    }
    const float pixelRatio = renderer->screenWidth / renderer->logicalWidth;
    float side = 0.0f;
    const CCSceneAppUI *scene = dynamic_cast<const CCSceneAppUI *>(inScene);
    const CCCameraAppUI *camera = scene != nullptr ? scene->camera : nullptr;
    if (camera != nullptr && camera->cameraVisibleWidth > 0.0f)
    {
        // World units to the camera's device pixels, then to logical pixels.
        side = collisionSize.width / camera->cameraVisibleWidth * static_cast<float>(camera->viewportWidth) / pixelRatio;
    }
    if (kind != CCPictureKind::FullView && side <= 0.0f)
    {
        return CCPixelSize();
    }
    return CCPictureBox(kind, side, renderer->logicalWidth, renderer->logicalHeight, pixelRatio);
}

void TileSocial::showPicture(const char *file, CCPictureKind kind)
{
    setTileTexture(file, Resource_Cached, false, false);
    if (gEngine != nullptr && gEngine->textureManager != nullptr && tileSquare != nullptr &&
        tileSquare->textureInfo != nullptr)
    {
        gEngine->textureManager->setDisplaySize(tileSquare->textureInfo->primaryIndex, pictureBox(kind));
        // The photo the user zoomed into is drawn now for sure; its decode starts at once.
        // Other tiles wait for their first bind, which only those in view get.
        if (kind == CCPictureKind::FullView)
        {
            gEngine->textureManager->prepareTexture(tileSquare->textureInfo->primaryIndex);
        }
    }
}
