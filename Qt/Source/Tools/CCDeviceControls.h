// The host's half of the touch state: mouse and touch-screen events written into the records.
#ifndef CCDEVICECONTROLS_H
#define CCDEVICECONTROLS_H

#include "Tools/CCControls.h"

// A touch-screen point as the GL view hands it over, in widget pixels.
struct CCTouchPoint
{
    float x = 0.0f, y = 0.0f;
    int id = -1;
    bool released = false;
};

class CCDeviceControls : public CCControls
{
public:
    void mousePress(CCScreenTouch &) {}
    void mouseMove(CCScreenTouch &) {}
    void mouseRelease(CCScreenTouch &) {}
    void touchBegin(const CCList<CCTouchPoint *> &) {}
    void touchMove(const CCList<CCTouchPoint *> &) {}
    void touchEnd(const CCList<CCTouchPoint *> &) {}

    CCScreenTouch screenTouches[2];
};

#endif
