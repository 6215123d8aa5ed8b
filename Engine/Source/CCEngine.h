// The root of the running program: owns every system and runs one frame each time the host
// asks for it.
#ifndef CCENGINE_H
#define CCENGINE_H

#include "CCHostServices.h"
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
    // Whether this frame draws: set by the host from wantsRender for the frames it runs
    // between drawn ones, true otherwise.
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
    // What a drawn frame shows besides the scenes: bits of RenderFlag. Nothing in this program
    // sets the debug aids.
    enum RenderFlag
    {
        // Set from the start; no step reads it.
        RenderDefault = 1,
        // Each active collideable's collision box, in its own sub-pass.
        RenderCollisionBoxes = 2,
        // The octree's outlines, after the opaque objects of the second pass.
        RenderCollisionTree = 4,
    };
    int renderFlags = RenderDefault;
    float minFrameTime = 0.02f;
    float lastEngineJobTime = 0.0f;

    CCList<CCLambdaCallback *> nativeJobs;
    CCList<CCLambdaCallback *> engineJobs;
    CCList<CCLambdaCallback *> jobsThreadJobs;

    // Engine-step work of the last frame in seconds, without the frame-floor wait.
    double lastFrameWork = 0.0;

    // Whether the next frame should be drawn: the one place that decides it. The host runs a
    // frame either way (the engine's work goes on at the frame floor) and draws it when this
    // says so; the others it runs without drawing, the picture on screen staying as it is.
    // Who asks for a drawn frame, and why:
    // - the frame's own step, for IdleAfterFrames frames after anything reported a change:
    //   a scene or updater that moved, a scene added or removed, a finger down or lifted less
    //   than a second ago, a decoded picture uploaded, the login page open (skipRender);
    // - work that changed something without moving it, through requestFrame, once: a job
    //   that ran, a download that started or ended, a picture that finished decoding;
    // - time: a picture older than IdleRedrawInterval, which bounds how stale a change that
    //   nothing reported can be.
    bool wantsRender() const;
    enum FrameRequest
    {
        FrameForJob = 1,
        FrameForDownloads = 2,
        FrameForDecodedPicture = 4,
    };
    // Asks for the next frame to be drawn; the reasons are kept until it is.
    void requestFrame(FrameRequest reason) { frameRequests |= reason; }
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
    // Why a drawn frame was asked for since the last one (FrameRequest bits; 0: nobody asked).
    unsigned frameRequests = 0;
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
