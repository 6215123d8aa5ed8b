// The touch state the engine owns: two touch records fed by the host's mouse and touch events.
#ifndef CCCONTROLS_H
#define CCCONTROLS_H

#include "Tools/CCBaseTypes.h"

struct CCTime;

// One physical contact as the host reports it.
struct CCScreenTouch
{
    float x = 0.0f, y = 0.0f;
    int id = -1;
};

struct CCTouchDelta
{
    float time = 0.0f, x = 0.0f, y = 0.0f;
};

// One touch record: the contact driving it and how it has moved.
struct CCScreenTouches
{
    CCScreenTouch *usingTouch = nullptr;
    CCScreenTouch *lastTouch = nullptr;
    float startPosition[2] = {0.0f, 0.0f};
    float position[2] = {0.0f, 0.0f};
    float delta[2] = {0.0f, 0.0f};
    float totalDelta[2] = {0.0f, 0.0f};
    float lastTotalDelta[2] = {0.0f, 0.0f};
    float timeHeld = 0.0f;
    float timeReleased = 0.0f;
    CCTouchDelta lastDeltas[50];
};

class CCControls
{
public:
    virtual ~CCControls() = default;

    // Advances both touch records by one frame.
    virtual void update(const CCTime &) {}

    bool touchHeld(int index) const { return touches[index].usingTouch != nullptr; }

    bool inUse = false;
    CCScreenTouches touches[2];
};

#endif
