// The touch state the engine owns: two touch records fed by the host's mouse and touch events.
// Positions are fractions of the view (x to the right, y down, 0 to 1), after the display
// rotation.
#ifndef CCCONTROLS_H
#define CCCONTROLS_H

#include "Tools/CCBaseTypes.h"
#include "Tools/CCInputEvents.h"

#include <vector>

struct CCTime;

// One physical contact as the host reports it.
struct CCScreenTouch
{
    float x = 0.0f, y = 0.0f;
    int id = -1;
};

// One frame of movement in a record's history.
struct CCTouchDelta
{
    float time = 0.0f, x = 0.0f, y = 0.0f;
};

// One touch record: the contact driving it and how it has moved.
struct CCScreenTouches
{
    enum
    {
        HistoryLength = 50
    };

    CCScreenTouch *usingTouch = nullptr;
    CCScreenTouch *lastTouch = nullptr;
    float startPosition[2] = {0.0f, 0.0f};
    float position[2] = {0.0f, 0.0f};
    float delta[2] = {0.0f, 0.0f};
    float totalDelta[2] = {0.0f, 0.0f};
    float lastTotalDelta[2] = {0.0f, 0.0f};
    float timeHeld = 0.0f;
    float timeReleased = 0.0f;
    CCTouchDelta lastDeltas[HistoryLength];
};

class CCControls
{
public:
    CCControls();
    virtual ~CCControls() = default;

    // Advances both touch records by one frame; run after the cameras have copied them.
    virtual void update(const CCTime &time);

    bool touchHeld(int index) const { return touches[index].usingTouch != nullptr; }
    // Whether a touch is under way: a finger down, or a release the scenes have yet to see.
    bool wantsFrame() const
    {
        return inUse || touches[0].usingTouch != nullptr || touches[1].usingTouch != nullptr ||
               touches[0].lastTouch != nullptr || touches[1].lastTouch != nullptr;
    }

    // The mean frame movement over the last quarter second, for flicks.
    static void averageLastDeltas(const CCScreenTouches &touch, float &x, float &y);

    // Touch actions 1, 2 and 3 are movements.
    static bool TouchActionMoving(int touchAction) { return touchAction >= 1 && touchAction <= 3; }

    // The size of the surface touches are measured on, in the host's logical pixels; the
    // host sets it whenever the view is resized.
    static void SetSurfaceSize(float width, float height);

    // Recomputes the normalised movement thresholds from the pixel threshold, the surface
    // size and the display rotation.
    static void refreshThresholds();

    // Wheel and key events wait here, beside the touches, for the next frame's update; the
    // pointer position is taken in the host's logical pixels and kept as view fractions.
    void queueInput(const CCInputEvent &event);
    // Hands the waiting events over, oldest first, and empties the queue.
    void takeInput(std::vector<CCInputEvent> &events);
    bool inputWaiting() const { return !inputQueue.empty(); }

    bool inUse = false;
    CCScreenTouches touches[2];

    static float pixelThreshold[2];
    static float thresholdX, thresholdY;
    static float inverseWidth, inverseHeight;

protected:
    // Pixel position to view fractions, with the display rotation applied.
    static void normalise(float pixelX, float pixelY, float &x, float &y);

    void updateTouch(int index, CCScreenTouch *handle);
    void release(CCScreenTouch *handle);
    static void advance(CCScreenTouches &touch, const CCTime &time);

    std::vector<CCInputEvent> inputQueue;
};

#endif
