/*
 * Builds a tile from a coloured square and a text child, and turns touches into animation and
 * callbacks. handleTouch decides whether a touch belongs to the tile, trackTouch sets the lean and
 * sink to aim for, and update steps the interpolators towards them. A release is only noted in
 * releasePending; a later update delivers it once lean and sink have finished. The interpolators
 * write straight into the scale, rotation, press offset and colour, so the matrix must be marked
 * dirty after a step that changes the shape.
 */
#include "CCTile3DButton.h"

#include "CCEngine.h"
#include "Rendering/CCModelBase.h"
#include "Rendering/CCModelText.h"
#include "Rendering/CCPrimitives.h"
#include "Rendering/CCRenderer.h"
#include "Rendering/CCTextureManager.h"
#include "Tools/CCControls.h"
#include "Tools/CCMathTools.h"
#include "Tools/CCOctree.h"

#include <math.h>

static const char *tileButtonFile = "../../Engine/Source/Objects/CCTile3DButton.cpp";

// A press lasting this long pushes the tile back while the finger is still down.
static const float pressTrackDelay = 0.125f;

CCTile3DButton::CCTile3DButton(CCSceneBase *scene)
{
    // Virtual calls in a constructor stop at this class, so a subclass's own construct is not
    // reached from here.
    construct(scene);
}

void CCTile3DButton::construct(CCSceneBase *scene)
{
    collideableType |= COLLISION_UI;
    if (scene != nullptr)
    {
        setScene(scene);
    }

    readDepth = false;
    setTransparent(true);

    model = new CCModelBase();
    // Square and colour belong to tileModel, while the text hangs in a child object, so
    // setTileColour does not write to the text model.
    tileModel = new CCModelBase();
    model->addModel(tileModel);

    setTileColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);
    colourInterpolator.setDuration(0.5f);
    tileSquare = nullptr;

    textObject = new CCSceneObject();
    textModel = new CCModelText(this);
    textObject->model = textModel;
    addChild(textObject);
    textObject->setTransparent(true);

    touchRotationAllowed = false;
    touchRotationMagnitude = 0.0f;
    touchRotationSpeed = 1.0f;

    // New tiles grow into view with a slight overshoot.
    setTileScale(CCVector3(1.0f, 1.0f, 1.0f), true);

    touchSlideAllowed = false;
    touchDepressInterpolator.setDuration(0.125f);
    touchDepressRange = 1.0f;
    touchDepressDepth = 3.0f;

    CCUpdateCollisions(this, true);
}

void CCTile3DButton::refreshModelMatrix()
{
    if (!updateModelMatrix)
    {
        return;
    }
    CCMatrixLoadIdentity(modelMatrix);
    CCMatrixTranslate(modelMatrix, positionPtr->x, positionPtr->y, positionPtr->z);
    // The sink is kept out of positionPtr, so touch coordinates and the placing of neighbouring
    // tiles do not shift while the tile is pressed.
    CCMatrixTranslate(modelMatrix, touchDepressPosition.x, touchDepressPosition.y, touchDepressPosition.z);
    if (scale != nullptr)
    {
        CCMatrixScale(modelMatrix, scale->x, scale->y, scale->z);
    }
    if (rotation.x != 0.0f)
    {
        CCMatrixRotate(modelMatrix, rotation.x, 1.0f, 0.0f, 0.0f);
    }
    if (rotation.y != 0.0f)
    {
        CCMatrixRotate(modelMatrix, rotation.y, 0.0f, 1.0f, 0.0f);
    }
    if (rotation.z != 0.0f)
    {
        CCMatrixRotate(modelMatrix, rotation.z, 0.0f, 0.0f, 1.0f);
    }
    if (touchRotationMagnitude != 0.0f)
    {
        // An extra turn on top of the lean: a touch at (0.3, 0.4) leads to rotation (-0.4, 0.3),
        // magnitude 0.5 and a turn of 10.
        CCMatrixRotate(modelMatrix, touchRotationMagnitude * 20.0f, 1.0f, 0.0f, 0.0f);
    }
    updateModelMatrix = false;
    dirtyWorldMatrix();
}

bool CCTile3DButton::update(const CCTime &time)
{
    bool changed = CCTile3D::update(time);

    if (scale != nullptr && tileScaleInterpolator.update(time.delta))
    {
        dirtyModelMatrix();
        changed = true;
    }

    if (touchDepressRange > 0.0f && touchDepressInterpolator.update(time.delta))
    {
        dirtyModelMatrix();
        changed = true;
    }

    if (touchRotationAllowed)
    {
        // Lean runs at triple speed while touched or waiting to report a release, since an
        // unfinished lean holds the release back.
        const float factor = (touching || releasePending) ? 3.0f : touchRotationSpeed;
        if (touchRotationInterpolator.update(factor * time.delta))
        {
            const float magnitude = sqrtf(rotation.x * rotation.x + rotation.y * rotation.y);
            touchRotationMagnitude = magnitude < 1.0f ? magnitude : 1.0f;
            dirtyModelMatrix();
            changed = true;
        }
    }

    // A new press during the wait keeps touching true, so the pending release stays put until that
    // touch has ended too.
    if (touching)
    {
        touchingTime += time.real;
    }
    else if (releasePending && touchDepressInterpolator.finished() && touchRotationInterpolator.finished())
    {
        // The press animation has played out: now the release counts.
        deliverRelease();
        changed = true;
    }

    // The |= form still makes each call when changed is already true; a short-circuiting || would
    // freeze the colour and text animations.
    changed |= colourInterpolator.update(time.delta);
    if (textModel != nullptr)
    {
        changed |= textModel->update(time.delta);
    }
    return changed;
}

void CCTile3DButton::renderModel(bool alpha)
{
    // Tiles are drawn without the depth test by default, in draw order; readDepth tiles take
    // part in it.
    if (!readDepth)
    {
        // The test is switched only where the pass differs from what the tile wants, then put
        // back. This relies on the opaque pass arriving with the test on and the transparent pass
        // with it off.
        if (!alpha)
        {
            GLDisableDepthTest();
        }
        CCTile3D::renderModel(alpha);
        if (!alpha)
        {
            GLEnableDepthTest();
        }
    }
    else
    {
        if (alpha)
        {
            GLEnableDepthTest();
        }
        CCTile3D::renderModel(alpha);
        if (alpha)
        {
            GLDisableDepthTest();
        }
    }
}

void CCTile3DButton::setTileSize(float width, float height)
{
    // The square exists only after the first sizing; later calls reshape the same one, so its
    // texture setting is not lost to a new object.
    if (tileSquare == nullptr)
    {
        tileSquare = new CCPrimitiveSquare();
        tileModel->addPrimitive(tileSquare);
    }
    setCollisionBounds(width * 0.5f, height * 0.5f, 0.01f);
    CCUpdateCollisions(this, true);
    // The index must know the new size, or the tile is culled and picked by its old one.
    CCOctreeRefreshObject(this);
    // Built from collisionSize and not from the arguments, so the bounds have to be set before
    // this.
    tileSquare->setup(collisionSize.width, collisionSize.height);
}

void CCTile3DButton::setText(const char *text, float height)
{
    textModel->setText(text, height);
}

void CCTile3DButton::setTextHeight(float height)
{
    textModel->setHeight(height);
}

bool CCTile3DButton::handleTouch(const CCTouchLine &touchLine, CCSceneCollideable *hitObject,
                                 const CCVector3 &hitPosition, const CCScreenTouches &touch, int touchAction)
{
    const bool moving = CCControls::TouchActionMoving(touchAction);
    // Scaled so the edges lie at -1 and 1: with the centre at 100 and a half width of 20, a hit at
    // 110 gives 0.5. A tile without extent gives 0 instead of dividing by zero.
    const float x = collisionBounds.x != 0.0f ? (hitPosition.x - positionPtr->x) / collisionBounds.x : 0.0f;
    const float y = collisionBounds.y != 0.0f ? (hitPosition.y - positionPtr->y) / collisionBounds.y : 0.0f;
    CCSceneCollideable *self = this;

    if (!enabled)
    {
        return false;
    }

    // A touch must start on the tile, unless sliding is allowed: then a finger already down can
    // also enter it. The touching check inside makes the press callbacks run once per touch,
    // although touch_pressed keeps arriving while the finger is held.
    if (hitObject == self && (touchAction == touch_pressed || (touchSlideAllowed && moving)))
    {
        if (!touching)
        {
            touching = true;
            touchingTime = 0.0f;
            firePress();
        }
    }

    if (!touching)
    {
        return false;
    }

    if (touchAction == touch_pressed)
    {
        // A tap shorter than the delay shows no movement yet; the release branch starts its
        // animation instead.
        if (touch.timeHeld >= pressTrackDelay)
        {
            trackTouch(x, y, touch, touch_pressed);
        }
        return false;
    }

    if (touchSlideAllowed && moving)
    {
        if (hitObject == self)
        {
            trackTouch(x, y, touch, touchAction);
            return false;
        }
        // Sliding off the tile ends the touch as lost; touching is still true here, so the
        // repeated call runs through to the ending below.
        return handleTouch(touchLine, hitObject, hitPosition, touch, touch_lost);
    }

    if (touchAction == touch_released)
    {
        // Too much travel on either axis cancels the tap. Sliding tiles are exempt, as movement is
        // part of using them.
        const float travelX = fabsf(touch.totalDelta[0]), travelY = fabsf(touch.totalDelta[1]);
        if (!touchSlideAllowed && (travelX > CCControls::thresholdX || travelY > CCControls::thresholdY))
        {
            // The finger travelled too far for a tap.
            return handleTouch(touchLine, hitObject, hitPosition, touch, touch_lost);
        }
        // Starts the press animation even for a quick tap, and has to precede touchEnded so that
        // update finds something to wait for. Passing touch_pressed keeps this from counting as a
        // move. Only this branch returns true.
        trackTouch(x, y, touch, touch_pressed);
        touching = false;
        touchEnded(touch_released);
        return true;
    }

    // Reached by touch_lost and, on tiles without sliding, by a move. Both end the touch, but
    // touchEnded runs the loss callbacks for touch_lost alone.
    touching = false;
    touchEnded(touchAction);
    return false;
}

void CCTile3DButton::trackTouch(float x, float y, const CCScreenTouches &touch, int touchAction)
{
    if (touchRotationAllowed)
    {
        float clampedX = x, clampedY = y;
        CCClampf(clampedX, -1.0f, 1.0f);
        CCClampf(clampedY, -1.0f, 1.0f);
        // The axes swap because leaning towards a point above the centre turns about x: a touch at
        // (0.5, 0.25) aims for (-0.25, 0.5, 0).
        touchRotationInterpolator.pushV3(&rotation, CCVector3(-clampedY, clampedX, 0.0f), true);
    }
    if (touchDepressRange > 0.0f)
    {
        // Uses the unclamped position, so with range 1 a finger at x = 1.2 lets the tile rise
        // again. A range of 0 turns sinking off altogether.
        const bool inside = fabsf(x) < touchDepressRange && fabsf(y) < touchDepressRange;
        const CCVector3 target(0.0f, 0.0f, inside ? -touchDepressDepth : 0.0f);
        touchDepressInterpolator.pushV3(&touchDepressPosition, target, true);
    }
    if (CCControls::TouchActionMoving(touchAction))
    {
        touchMoved(x, y, touch, touchAction);
    }
}

void CCTile3DButton::touchMoved(float, float, const CCScreenTouches &, int)
{
    fireMove();
}

void CCTile3DButton::touchEnded(int touchAction)
{
    if (touchAction == touch_released)
    {
        releasePending = true;
        return;
    }
    // A release from an earlier tap may still be pending; it is delivered here, ahead of the loss
    // callbacks.
    deliverRelease();
    if (touchAction == touch_lost)
    {
        fireLoss();
    }
}

void CCTile3DButton::deliverRelease()
{
    if (releasePending)
    {
        // Cleared before the callbacks run, so one that leads back here cannot deliver the same
        // release twice.
        releasePending = false;
        fireRelease();
    }
    // The tile returns to rest whether or not a release was pending, which is how a lost touch
    // undoes its lean and sink.
    if (touchRotationAllowed)
    {
        touchRotationInterpolator.pushV3(&rotation, CCVector3(), false);
    }
    if (touchDepressRange > 0.0f)
    {
        touchDepressInterpolator.pushV3(&touchDepressPosition, CCVector3(), true);
    }
}

void CCTile3DButton::setupTile(float width, float height, const char *text)
{
    setTileSize(width, height);
    if (text != nullptr)
    {
        setText(text, height);
    }
}

void CCTile3DButton::setupTextTile(const char *text, float height, bool centred, bool showTile)
{
    textModel->setText(text, height);
    const float width = textModel->getWidth();
    const float textHeight = textModel->getHeight();
    // Set even when no square is shown, so the bounds fit the text. Without showTile no square is
    // created, and setTileTexture needs one.
    setCollisionBounds(width * 0.5f, textHeight * 0.5f, 0.01f);
    CCOctreeRefreshObject(this);
    textModel->setCentred(centred);
    if (!centred)
    {
        // The left edge stays where the centre was.
        translate(collisionBounds.x, 0.0f, 0.0f);
    }
    if (showTile)
    {
        setTileSize(width, textHeight);
    }
}

float CCTile3DButton::textureAspect(const char *texture, bool mipmap)
{
    // 0 stands for every failure, and callers test for it before dividing by the aspect.
    if (gEngine == nullptr || gEngine->textureManager == nullptr || texture == nullptr)
    {
        return 0.0f;
    }
    CCTextureManager *manager = gEngine->textureManager;
    const int index = manager->assignTextureIndex(texture, Resource_Packaged, mipmap, true, false);
    const CCTextureBase *loaded = manager->getTexture(index);
    if (loaded == nullptr || loaded->imageWidth <= 0 || loaded->imageHeight <= 0)
    {
        return 0.0f;
    }
    return static_cast<float>(loaded->imageWidth) / static_cast<float>(loaded->imageHeight);
}

void CCTile3DButton::setupTexturedWidth(float width, const char *texture, bool mipmap)
{
    const float aspect = textureAspect(texture, mipmap);
    if (aspect <= 0.0f)
    {
        setTileSize(width, width);
        return;
    }
    // A 200 by 100 picture has aspect 2, so width 50 gives height 25. Sizing comes first because
    // it creates the square that takes the texture.
    setTileSize(width, width / aspect);
    setTileTexture(texture, Resource_Packaged, mipmap, false);
}

void CCTile3DButton::setupTexturedHeight(float height, const char *texture)
{
    const float aspect = textureAspect(texture, false);
    if (aspect <= 0.0f)
    {
        setTileSize(height, height);
        return;
    }
    setTileSize(aspect * height, height);
    setTileTexture(texture, Resource_Packaged, false, false);
}

void CCTile3DButton::setTileTexture(const char *name, CCResourceType resourceType, bool mipmap, bool load)
{
    CCAssert(tileSquare != nullptr, tileButtonFile, __LINE__, "A tile needs a size before a texture");
    if (tileSquare != nullptr)
    {
        tileSquare->setTexture(name, resourceType, mipmap, load, false);
    }
}

void CCTile3DButton::setTileColour(const CCColour &colour, bool interpolate)
{
    if (interpolate && tileModel->colour != nullptr)
    {
        // current points at the model's own colour, so each step of the fade shows directly. A
        // model without a colour takes the immediate path below.
        colourInterpolator.current = tileModel->colour;
        colourInterpolator.target = colour;
        colourInterpolator.updating = true;
        return;
    }
    tileModel->setColour(colour);
    // Taken after setColour, so the pointer refers to the colour now in use. Giving target the
    // same value stops an earlier fade from pulling the tile back.
    colourInterpolator.current = tileModel->colour;
    colourInterpolator.target = colour;
    colourInterpolator.updating = true;
}

void CCTile3DButton::setTileColourAlpha(float alpha, bool interpolate)
{
    if (interpolate && tileModel->colour != nullptr)
    {
        // A fade already heading for this alpha is left alone, together with its callbacks.
        if (colourInterpolator.target.alpha == alpha)
        {
            return;
        }
        // Only alpha is redirected, so a running change of red, green and blue keeps its target.
        // Callbacks of the earlier fade are then dropped without being run.
        colourInterpolator.target.alpha = alpha;
        colourInterpolator.updating = true;
        colourInterpolator.deleteCallbacks();
        return;
    }
    if (tileModel->colour == nullptr)
    {
        tileModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f));
    }
    tileModel->setColourAlpha(alpha);
    colourInterpolator.current = tileModel->colour;
    colourInterpolator.target = *tileModel->colour;
    colourInterpolator.updating = true;
}

void CCTile3DButton::setTileScale(const CCVector3 &target, bool interpolate, CCLambdaCallback *onInterpolated)
{
    if (scale == nullptr)
    {
        // The first scale starts flat, with x and y at 0, which is what makes a new tile grow into
        // view.
        scale = new CCVector3(0.0f, 0.0f, 1.0f);
    }
    // Callbacks of a scaling that is replaced before it finishes are deleted and never run.
    tileScaleInterpolator.deleteCallbacks();
    if (interpolate)
    {
        tileScaleInterpolator.setup(scale, target, true);
        if (onInterpolated != nullptr)
        {
            tileScaleInterpolator.onInterpolated.add(onInterpolated);
        }
    }
    else
    {
        *scale = target;
        // Detaches all three axes, so a scaling still under way cannot overwrite the value just
        // set.
        tileScaleInterpolator.x.current = nullptr;
        tileScaleInterpolator.y.current = nullptr;
        tileScaleInterpolator.z.current = nullptr;
        // Ownership came with the call, and with no interpolation to finish the callback is freed
        // without running.
        delete onInterpolated;
    }
    dirtyModelMatrix();
}

const CCColour *CCTile3DButton::getTileColour() const
{
    // Points at the live colour, which changes during a fade; null when there is no model or no
    // colour.
    return tileModel != nullptr ? tileModel->colour : nullptr;
}
