// The host's half of the touch state: mouse and touch-screen events written into the records.
#ifndef CCDEVICECONTROLS_H
#define CCDEVICECONTROLS_H

#include "Tools/CCControls.h"

// A touch-screen point as the GL view hands it over, in the widget's logical pixels.
struct CCTouchPoint
{
    float x = 0.0f, y = 0.0f;
    int id = -1;
    bool released = false;
};

class CCDeviceControls : public CCControls
{
public:
    // The desktop mouse is the first finger; positions in the widget's logical pixels.
    void mousePress(CCScreenTouch &handle);
    void mouseMove(CCScreenTouch &handle);
    void mouseRelease(CCScreenTouch &handle);

    void touchBegin(const CCList<CCTouchPoint *> &points);
    void touchMove(const CCList<CCTouchPoint *> &points);
    void touchEnd(const CCList<CCTouchPoint *> &points);

    // Slots for touch-screen contacts; a record's usingTouch points at one of them.
    CCScreenTouch screenTouches[2];

private:
    void updateFromPoint(const CCTouchPoint &point);
    void refreshInUse();
};

#endif
