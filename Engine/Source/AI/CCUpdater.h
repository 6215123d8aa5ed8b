// Anything advanced once per frame with the frame's time step: animations and timers.
#ifndef CCUPDATER_H
#define CCUPDATER_H

#include "Tools/CCBaseTypes.h"

class CCUpdater : public CCBaseType
{
public:
    // Every updater is torn down with destruct() before it is deleted.
    ~CCUpdater() override { CCASSERT(destructed); }
    void destruct() override { destructed = true; }

    // Returns whether it changed something; an engine updater that returns false is removed.
    virtual bool update(float delta) = 0;
    // Seconds from the last frame until it next has something to do: 0 while it moves (the
    // engine then runs frame after frame), more while it only waits for its time.
    virtual double nextUpdateIn() const { return 0.0; }

protected:
    bool destructed = false;
};

// Counts real time down and runs its callbacks each time it expires.
class CCTimer : public CCUpdater
{
public:
    ~CCTimer() override;

    void start(float seconds);
    void stop() { running = false; }
    void restart();
    // Counts down by the frame's real (unclamped) duration, not by delta.
    bool update(float delta) override;
    // Its expiry while it runs; otherwise never (CCEngine::Never).
    double nextUpdateIn() const override;

    bool running = false;
    float time = 0.0f;
    float interval = 0.0f;
    // Owned; they stay in the list and run again on every expiry.
    CCList<CCLambdaCallback *> onTime;
};

#endif
