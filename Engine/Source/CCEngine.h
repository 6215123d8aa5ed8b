// The root of the running program: owns every system and runs one frame each time the host
// asks for it.
#ifndef CCENGINE_H
#define CCENGINE_H

#include "Tools/CCBaseTypes.h"
#include "Tools/CCCallbacks.h"

class CCRenderer;
class CCControls;
class CCTextureManager;
class CCURLManager;
class CCCameraBase;
class CCSceneBase;
class CCSceneCollideable;
class CCUpdater;
struct CCCollisionManager;

struct CCTime
{
    float real = 0.0f;     // seconds since the previous frame, as measured
    float delta = 0.0f;    // real, clamped to 0.04 s: what every animation uses
    float lifetime = 0.0f; // sum of real over all frames
};

// Where the engine reads the time and waits out the frame floor. The host installs one that
// reads the GL view's monotonic clock; tests install their own.
class CCEngineClock
{
public:
    virtual ~CCEngineClock() = default;
    virtual double now() = 0;
    virtual void sleep(double seconds) = 0;
    // For measuring the work inside a frame, where whole milliseconds are too coarse; the
    // frame loop's own time stays on now().
    virtual double preciseNow() { return now(); }
};

class CCEngine
{
public:
    CCEngine();
    virtual ~CCEngine();

    CCEngine(const CCEngine &) = delete;
    CCEngine &operator=(const CCEngine &) = delete;

    virtual void setupNativeThread();
    virtual bool setupEngineThread();
    virtual bool updateTime();
    virtual void updateNativeThread();
    virtual void updateEngineThread();
    virtual bool updateJobsThread();
    virtual void start() = 0;
    // Runs touches, updaters and scenes; true when any of them changed something.
    virtual bool updateLoop();
    virtual void updateSystems();
    virtual void restart();
    virtual bool onShutdown(bool) { return false; }

    void addScene(CCSceneBase *scene, int index = -1);
    void removeScene(CCSceneBase *scene);

    // Keeps the collision manager's list and tree in step with the scenes' collideables.
    void addCollideable(CCSceneCollideable *collideable);
    void removeCollideable(CCSceneCollideable *collideable);

    void runOnNativeThread(CCLambdaCallback *job);
    void runOnEngineThread(CCLambdaCallback *job, int index = -1);
    void engineThreadCallback(CCLambdaCallback *job);
    void runOnJobsThread(CCLambdaCallback *job, bool first = false);

    static void SetClock(CCEngineClock *clock);
    static CCEngineClock *GetClock();

    bool running = true;
    bool paused = false;
    bool engineThreadRunning = false;
    bool skipRender = false;
    // Whether this frame draws. A host that finds nothing has changed for a while (see
    // wantsRender) runs frames without drawing them, the picture on screen staying as it is.
    bool renderThisFrame = true;

    CCRenderer *renderer = nullptr;
    CCControls *controls = nullptr;
    CCTextureManager *textureManager = nullptr;
    CCURLManager *urlManager = nullptr;

    CCList<CCCameraBase *> cameras;
    CCList<CCSceneBase *> scenes;
    CCCollisionManager *collisionManager = nullptr;
    CCList<CCUpdater *> updaters;

    CCTime time;
    double lastFrameTime = 0.0;
    int renderFlags = 1;
    float minFrameTime = 0.02f;
    float lastEngineJobTime = 0.0f;

    CCList<CCLambdaCallback *> nativeJobs;
    CCList<CCLambdaCallback *> engineJobs;
    CCList<CCLambdaCallback *> jobsThreadJobs;

    // Engine-step work of the last frame in seconds, without the frame-floor wait.
    double lastFrameWork = 0.0;

    // Whether the next frame should be drawn: something changed in the last few frames (a
    // scene or updater moved, a touch, a texture), a job ran or a download started or ended
    // since the last drawn frame, or the picture is older than IdleRedrawInterval, which
    // bounds how stale a change nothing reported can be.
    bool wantsRender() const;
    // Frames in a row in which nothing reported a change.
    int unchangedFrames = 0;
    // Seconds since a frame was last drawn.
    float sinceRender = 0.0f;
    static const int IdleAfterFrames = 25;
    static constexpr float IdleRedrawInterval = 0.25f;

    // Objects drawn from the cameras' visible lists this frame (one per object and sub-pass).
    int drawCounter = 0;

    // Draws the cameras whose target is frame buffer index into it, then restores the
    // camera, viewport and depth and blend states that were current.
    void renderFrameBuffer(int index);
    // The same with the given scenes instead of the engine's (a frame-buffer tile's own).
    void renderFrameBuffer(int index, const CCList<CCSceneBase *> &drawScenes);

protected:
    // Whether a native or jobs-thread job ran since the last engine frame.
    bool jobsRan = false;
    // Whether a job ran or the number of downloads changed since the last drawn frame.
    bool renderSoon = false;
    int downloadsSeen = 0;

    bool setupRenderer();
    void renderFrame();
    // Both passes of one camera over the given scenes, opaque then transparent objects in each.
    void renderCamera(CCCameraBase *camera, const CCList<CCSceneBase *> &drawScenes);
    // The camera's visible collideables of one pass and sub-pass; transparent ones of pass 1
    // in the registered draw order.
    void renderVisibleCollideables(CCCameraBase *camera, int pass, bool alpha);
};

// The single engine, or null while none exists.
extern CCEngine *gEngine;

#endif
