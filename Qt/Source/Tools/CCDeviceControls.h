// The host's half of the touch state: mouse and touch-screen events written into the records.
#ifndef CCDEVICECONTROLS_H
#define CCDEVICECONTROLS_H

#include "Engine/Source/Tools/CCControls.h"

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
    CCDeviceControls();
    ~CCDeviceControls() override;
    CCDeviceControls(const CCDeviceControls &) = delete;
    CCDeviceControls &operator=(const CCDeviceControls &) = delete;

    // The touch state the engine built last and still has (CCHostServices::newControls), where
    // the GL view writes its mouse and touch events; null without an engine.
    static CCDeviceControls *Current();

    // The frame's step, then any contact that was waiting for a release to be seen starts.
    void update(const CCTime &time) override;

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
    // A contact that began before the scenes had seen the last release. Taken at once it
    // would be read as the released finger moving on (the mouse has one handle for every
    // click) or as a second finger, and both taps would be lost; so it waits its turn.
    struct PendingContact
    {
        CCScreenTouch *mouse = nullptr;
        int id = -1;
        float startX = 0.0f, startY = 0.0f, x = 0.0f, y = 0.0f;
        bool released = false;
    };
    enum
    {
        MaxPending = 8
    };

    bool releaseUnseen() const;
    bool mustWait() const { return pendingCount > 0 || releaseUnseen(); }
    void queueContact(CCScreenTouch *mouse, int id, float x, float y);
    PendingContact *pendingContact(CCScreenTouch *mouse, int id);
    void startPending();

    void updateFromPoint(const CCTouchPoint &point);
    void trackPoint(const CCTouchPoint &point);
    void releasePoint(int id);
    void refreshInUse();

    PendingContact pending[MaxPending];
    int pendingCount = 0;
};

#endif
