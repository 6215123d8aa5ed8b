#include "CCTile3DFrameBuffer.h"

#include "CCEngine.h"
#include "Rendering/CCPrimitives.h"
#include "Rendering/CCRenderer.h"
#include "Scenes/CCSceneBase.h"

#include <stdlib.h>

CCList<CCTile3DFrameBuffer *> CCTile3DFrameBuffer::renderQueue;
int CCTile3DFrameBuffer::rendersThisFrame = 0;

CCTile3DFrameBuffer::CCTile3DFrameBuffer(CCSceneBase *scene) : CCTile3DButton(scene)
{
    // No finger has been down for a while: a first touch is taken as a single one at once.
    touchState.touches[0].timeReleased = 1.0f;
    touchState.touches[1].timeReleased = 1.0f;
}

CCTile3DFrameBuffer::~CCTile3DFrameBuffer()
{
    // Whatever the way the tile goes, the queue must not keep it.
    renderQueue.remove(this);
    if (renderQueue.length == 0)
    {
        renderQueue.clear();
    }
}

void CCTile3DFrameBuffer::destruct()
{
    renderQueue.remove(this);
    if (renderQueue.length == 0)
    {
        renderQueue.clear();
    }
    scenes.clear();
    CCTile3DButton::destruct();
}

void CCTile3DFrameBuffer::NewFrame()
{
    rendersThisFrame = 0;
}

int CCTile3DFrameBuffer::RendersThisFrame()
{
    return rendersThisFrame;
}

bool CCTile3DFrameBuffer::IsWaiting(const CCTile3DFrameBuffer *tile)
{
    return renderQueue.contains(const_cast<CCTile3DFrameBuffer *>(tile));
}

void CCTile3DFrameBuffer::setFrameBufferId(int id)
{
    frameBufferId = id;
    renderPending = true;
    if (tileSquare == nullptr)
    {
        return;
    }
    tileSquare->frameBufferId = id;
    // A frame buffer's first row is the bottom of its picture, where a loaded picture's first
    // row is the top: the face reads it upside down from the default coordinates.
    if (tileSquare->customUVs == nullptr)
    {
        tileSquare->customUVs = static_cast<float *>(malloc(sizeof(float) * 8));
        CCAssert(tileSquare->customUVs != nullptr, __FILE__, __LINE__);
    }
    const float uvs[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
    {
        tileSquare->customUVs[i] = uvs[i];
    }
}

void CCTile3DFrameBuffer::setTileSize(float width, float height)
{
    const bool first = tileSquare == nullptr;
    CCTile3DButton::setTileSize(width, height);
    if (first && frameBufferId >= 0)
    {
        setFrameBufferId(frameBufferId);
    }
}

bool CCTile3DFrameBuffer::handleTouch(const CCTouchLine &touchLine, CCSceneCollideable *hitObject,
                                      const CCVector3 &hitPosition, const CCScreenTouches &touch, int touchAction)
{
    if (!enabled)
    {
        return false;
    }
    if (touchPassThrough)
    {
        return forwardTouch(touchLine, hitObject, hitPosition, touch, touchAction);
    }
    return CCTile3DButton::handleTouch(touchLine, hitObject, hitPosition, touch, touchAction);
}

bool CCTile3DFrameBuffer::forwardTouch(const CCTouchLine &, CCSceneCollideable *hitObject,
                                       const CCVector3 &hitPosition, const CCScreenTouches &, int touchAction)
{
    const float width = collisionSize.width, height = collisionSize.height;
    const float u = width != 0.0f ? (hitPosition.x - positionPtr->x) / width + 0.5f : -1.0f;
    const float v = height != 0.0f ? 1.0f - ((hitPosition.y - positionPtr->y) / height + 0.5f) : -1.0f;
    CCSceneCollideable *self = this;
    const bool onFace = hitObject == self && u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;

    // The private record follows the finger as the controls follow theirs. Only a touch that
    // begins on the face is followed: one that begins elsewhere is none of the face's business.
    CCScreenTouches &record = touchState.touches[0];
    if (touchAction == touch_pressed && !touching)
    {
        if (onFace)
        {
            record.usingTouch = &faceTouch;
            record.lastTouch = nullptr;
            record.startPosition[0] = u;
            record.startPosition[1] = v;
            record.delta[0] = record.delta[1] = 0.0f;
            record.totalDelta[0] = record.totalDelta[1] = 0.0f;
            record.timeHeld = 0.0f;
            for (CCTouchDelta &entry : record.lastDeltas)
            {
                entry = CCTouchDelta();
            }
            faceTouch.x = u;
            faceTouch.y = v;
            touching = true;
            touchingTime = 0.0f;
            firePress();
        }
    }
    else if (touching)
    {
        const float moveX = u - lastTouchPosition[0], moveY = v - lastTouchPosition[1];
        record.delta[0] += moveX;
        record.delta[1] += moveY;
        record.totalDelta[0] += moveX;
        record.totalDelta[1] += moveY;
        if (touchAction == touch_released || touchAction == touch_lost)
        {
            // The outer scene hears of a release in the frame that shows the finger lifted, so
            // the scenes get that frame too: no longer held, and the handle kept only when it
            // was a release.
            record.usingTouch = nullptr;
            record.lastTouch = touchAction == touch_released ? &faceTouch : nullptr;
            record.timeReleased = 0.0f;
            record.lastTotalDelta[0] = record.totalDelta[0];
            record.lastTotalDelta[1] = record.totalDelta[1];
            touching = false;
            touchEnded(touchAction);
        }
    }
    record.position[0] = lastTouchPosition[0] = u;
    record.position[1] = lastTouchPosition[1] = v;

    const CCTime now = gEngine != nullptr ? gEngine->time : CCTime();
    const bool ending = touchAction == touch_released || touchAction == touch_lost;
    bool handled = false;
    // A callback may change the list, so it is walked against its current length.
    for (int i = 0; i < scenes.length; ++i)
    {
        if (scenes.items[i]->handleTouches(touchState.touches[0], touchState.touches[1], now))
        {
            handled = true;
            if (onFace && !ending)
            {
                break;
            }
        }
    }
    // Off the face the scenes are still told, so a finger that slid off ends cleanly in them.
    return onFace && handled;
}

bool CCTile3DFrameBuffer::update(const CCTime &time)
{
    bool changed = CCTile3DButton::update(time);
    if (visible)
    {
        if (touchPassThrough)
        {
            touchState.update(time);
        }
        for (int i = 0; i < scenes.length; ++i)
        {
            changed |= scenes.items[i]->update(time);
        }
    }
    return changed;
}

bool CCTile3DFrameBuffer::canRender() const
{
    if (gEngine == nullptr || gEngine->renderer == nullptr || frameBufferId < 0)
    {
        return false;
    }
    const CCFrameBufferManager &manager = gEngine->renderer->frameBufferManager;
    return frameBufferId < manager.frameBuffers.length && manager.current == -1;
}

void CCTile3DFrameBuffer::renderScenes()
{
    rendersThisFrame++;
    gEngine->renderFrameBuffer(frameBufferId, scenes);
}

void CCTile3DFrameBuffer::renderModel(bool alpha)
{
    // Inside another tile's off-screen render the face shows what it last held: frame buffers do
    // not nest.
    if (canRender())
    {
        if (renderPending)
        {
            renderPending = false;
            renderQueue.remove(this);
            renderScenes();
        }
        else if (rendersThisFrame < MaxRendersPerFrame)
        {
            // The oldest waiting tile goes first; this one then waits its turn behind the
            // others, so that no tile is left showing an old picture for ever.
            CCTile3DFrameBuffer *next = renderQueue.length > 0 ? renderQueue.pop() : this;
            if (next != this && !renderQueue.contains(this))
            {
                renderQueue.add(this);
            }
            if (next->canRender())
            {
                next->renderScenes();
            }
        }
        else if (!renderQueue.contains(this))
        {
            renderQueue.add(this);
        }
    }
    CCTile3DButton::renderModel(alpha);
}
