/*
 * Turns host pixel positions into rotated view fractions, and keeps two touch records and a queue
 * of input events for the frame loop. A contact enters through updateTouch(), which starts or
 * moves a record, and leaves through release(), which only marks it. Each update() then files the
 * frame's movement in the history, clears it and carries a marked release one step further.
 * Surface size and display rotation shape the results, and refreshThresholds() must run again when
 * either changes.
 */
#include "CCControls.h"

#include "CCAppManager.h"
#include "CCEngine.h"

#include <utility>

float CCControls::pixelThreshold[2] = {3.0f, 3.0f};
float CCControls::thresholdX = 0.0f;
float CCControls::thresholdY = 0.0f;
// Zero until a surface size is known, and again for an empty surface, so that scaling gives 0
// instead of dividing by zero.
float CCControls::inverseWidth = 0.0f;
float CCControls::inverseHeight = 0.0f;

CCControls::CCControls()
{
    refreshThresholds();
}

void CCControls::SetSurfaceSize(float width, float height)
{
    inverseWidth = width > 0.0f ? 1.0f / width : 0.0f;
    inverseHeight = height > 0.0f ? 1.0f / height : 0.0f;
    refreshThresholds();
}

void CCControls::refreshThresholds()
{
    const int target = static_cast<int>(CCAppManager::GetOrientationTarget());
    if (target == 90 || target == 270)
    {
        // View x runs along the surface's height here. With 3 pixels on a 600 by 300 surface,
        // thresholdX is 3/300 = 0.01, against 0.005 unrotated.
        thresholdX = pixelThreshold[1] * inverseHeight;
        thresholdY = pixelThreshold[0] * inverseWidth;
    }
    else
    {
        thresholdX = pixelThreshold[0] * inverseWidth;
        thresholdY = pixelThreshold[1] * inverseHeight;
    }
}

void CCControls::normalise(float pixelX, float pixelY, float &x, float &y)
{
    x = pixelX * inverseWidth;
    y = pixelY * inverseHeight;
    const int target = static_cast<int>(CCAppManager::GetOrientationTarget());
    // Pixel (150, 30) on a 600 by 300 surface starts as (0.25, 0.1). It ends as (0.1, 0.75) at
    // 270, (0.9, 0.25) at 90 and (0.75, 0.9) at 180.
    if (target == 270)
    {
        std::swap(x, y);
        y = 1.0f - y;
    }
    else if (target == 90)
    {
        std::swap(x, y);
        x = 1.0f - x;
    }
    else if (target == 180)
    {
        x = 1.0f - x;
        y = 1.0f - y;
    }
}

void CCControls::updateTouch(int index, CCScreenTouch *handle)
{
    CCScreenTouches &touch = touches[index];
    float x, y;
    normalise(handle->x, handle->y, x, y);
    if (touch.usingTouch != nullptr)
    {
        touch.delta[0] += x - touch.position[0];
        touch.delta[1] += y - touch.position[1];
        touch.totalDelta[0] += touch.delta[0];
        touch.totalDelta[1] += touch.delta[1];
    }
    else
    {
        touch.totalDelta[0] = touch.totalDelta[1] = 0.0f;
        touch.timeHeld = 0.0f;
        touch.startPosition[0] = x;
        touch.startPosition[1] = y;
        for (CCTouchDelta &entry : touch.lastDeltas)
        {
            entry = CCTouchDelta();
        }
        // release() finds the touch by comparing this pointer, so the same object must be passed
        // for the whole touch.
        touch.usingTouch = handle;
    }
    touch.position[0] = x;
    touch.position[1] = y;
}

void CCControls::release(CCScreenTouch *handle)
{
    CCNativeLockGuard lock;
    for (CCScreenTouches &touch : touches)
    {
        if (touch.usingTouch == handle)
        {
            touch.lastTouch = handle;
            touch.timeReleased = 0.0f;
            touch.lastTotalDelta[0] = touch.totalDelta[0];
            touch.lastTotalDelta[1] = touch.totalDelta[1];
        }
    }
}

void CCControls::advance(CCScreenTouches &touch, const CCTime &time)
{
    if (touch.usingTouch != nullptr)
    {
        touch.timeHeld += time.real;
        for (int i = CCScreenTouches::HistoryLength - 1; i > 0; --i)
        {
            touch.lastDeltas[i] = touch.lastDeltas[i - 1];
        }
        touch.lastDeltas[0].time = time.lifetime;
        touch.lastDeltas[0].x = touch.delta[0];
        touch.lastDeltas[0].y = touch.delta[1];
    }
    if (touch.lastTouch != nullptr)
    {
        // The frame after a release still shows the touch held (the cameras copied it before
        // this step); the next shows it released; then it is idle.
        if (touch.usingTouch != nullptr)
        {
            touch.usingTouch = nullptr;
        }
        else
        {
            touch.lastTouch = nullptr;
        }
    }
    else
    {
        // Counting starts on the third update after a release, since the first two clear
        // usingTouch and then lastTouch.
        touch.timeReleased += time.real;
    }
    touch.delta[0] = touch.delta[1] = 0.0f;
}

void CCControls::update(const CCTime &time)
{
    advance(touches[0], time);
    advance(touches[1], time);
}

void CCControls::averageLastDeltas(const CCScreenTouches &touch, float &x, float &y)
{
    const float now = gEngine != nullptr ? gEngine->time.lifetime : 0.0f;
    float sumX = 0.0f, sumY = 0.0f;
    int taken = 0;
    for (int i = 0; i < CCScreenTouches::HistoryLength; ++i)
    {
        const CCTouchDelta &entry = touch.lastDeltas[i];
        // Entries run from newest to oldest, so the first one a quarter second old ends the scan.
        // Dividing by the entries taken gives movement per frame, not per second.
        if (now - entry.time >= 0.25f)
        {
            break;
        }
        sumX += entry.x;
        sumY += entry.y;
        taken++;
    }
    if (taken == 0)
    {
        x = y = 0.0f;
        return;
    }
    x = sumX / static_cast<float>(taken);
    y = sumY / static_cast<float>(taken);
}

void CCControls::queueInput(const CCInputEvent &event)
{
    CCInputEvent queued = event;
    if (queued.pointerKnown)
    {
        normalise(event.x, event.y, queued.x, queued.y);
    }
    CCNativeLockGuard lock;
    inputQueue.push_back(queued);
}

void CCControls::takeInput(std::vector<CCInputEvent> &events)
{
    CCNativeLockGuard lock;
    events.clear();
    // Swapping with the cleared list empties the queue without copying events under the lock.
    events.swap(inputQueue);
}
