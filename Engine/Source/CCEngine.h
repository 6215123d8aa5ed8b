// The root of the running program: owns every system and runs one frame each time the host
// asks for it.
#ifndef CCENGINE_H
#define CCENGINE_H

#include "CCHostServices.h"
#include "Tools/CCBaseTypes.h"
#include "Tools/CCCallbacks.h"

#include <atomic>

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

    // How long until the next frame has work to do, in seconds on the engine clock: the one
    // place that decides when the host runs a frame (every frame it runs is drawn). 0 when
    // something moves or waits now:
    // - work arrived (Wake): a posted job, a finished download or decode, input;
    // - a frame was asked for (requestFrame), or the last few frames changed something (a scene,
    //   camera or updater moved, a scene came or went): IdleAfterFrames of them after the last;
    // - a finger is down, or lifted less than a second ago;
    // - native or jobs-thread jobs, queued file checks, decoded pictures waiting to go up;
    // - a download to deliver or to start (CCURLManager::nextWorkIn).
    // Otherwise the earliest deadline: the engine job queue's pace, a download's start time or
    // its domain's pace, a scene's or an updater's own (CCSceneBase::nextUpdateIn,
    // CCUpdater::nextUpdateIn). Never when nothing at all is due: the host then waits for Wake.
    double nextFrameIn() const;
    static constexpr double Never = 1.0e9;
    // Whether the frame due now is due only for work that changes nothing drawn: a queued engine
    // job whose CCLambdaCallback::changesView is false, a scene's nextQuietUpdateIn, the texture
    // trim after a rest. The host then runs it with runQuietFrame, which updates but neither
    // draws nor presents, so a long backlog of such work costs next to nothing.
    bool nextFrameIsQuiet() const;
    // One frame of updates without drawing; what it sets moving asks for drawn frames itself.
    void runQuietFrame();
    // When the next frame that is drawn is due, leaving out the quiet frames before it.
    double nextDrawnFrameIn() const { return nextFrameIn(false); }
    // Seconds of standing still after which the textures not drawn are freed.
    static constexpr double TrimTexturesAfter = 2.0;
    // The engine's lifetime as it reads now, between frames too.
    double lifetimeNow() const;

    // Says that work arrived for the engine: the host runs a frame soon. Safe from any thread
    // and inside a frame (the frame after it then runs at once), and cheap enough to call for
    // every job, download, decode and input event.
    static void Wake();
    // Where Wake reaches the host; the host installs its own while it can run frames.
    static void SetWaker(CCEngineWaker *waker);

    enum FrameRequest
    {
        FrameForJob = 1,
        FrameForDownloads = 2,
        FrameForDecodedPicture = 4,
        // Something outside the engine's own steps changed what is drawn (a test, a resize).
        FrameForHost = 8,
    };
    // Asks for the next frame to be run and drawn; the reasons are kept until it is.
    void requestFrame(FrameRequest reason)
    {
        frameRequests |= reason;
        Wake();
    }
    // Frames in a row in which nothing reported a change.
    int unchangedFrames = 0;
    // A short run of frames after the last reported change, so that what a change sets going
    // in its last frame (a callback starting the next animation) gets its first update.
    static const int IdleAfterFrames = 10;
    // Frames run and drawn since the engine was built.
    int framesRun = 0;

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
    // Why a frame was asked for since the last one (FrameRequest bits; 0: nobody asked).
    std::atomic<unsigned> frameRequests{0};
    int downloadsSeen = 0;
    // What nextFrameIn said when the last frame ended: how long the engine meant to rest. The
    // frame that ends a rest is not charged with it (updateTime).
    double plannedRest = 0.0;
    // The frame under way ends a rest: its time says how long the engine stood still, not how
    // fast frames run, so the frame rate line leaves it out.
    bool endsRest = false;
    static constexpr double RestFrom = 0.25;
    // Seconds between the last two frames as the clock measured them, rests included.
    double sinceLastFrame = 0.0;
    // The engine clock's reading when the last frame's time was taken.
    double clockNow() const;
    // nextFrameIn, with or without the work a quiet frame does (engine jobs that change
    // nothing drawn, the texture trim after a rest).
    double nextFrameIn(bool withQuietWork) const;
    // The lifetime at which the textures the view does not show are freed (Never: not due);
    // set when a drawn frame leaves the engine to rest.
    double trimTexturesAt = Never;
    // Tells the host to ask nextFrameIn again, without asking for a frame now: work that falls
    // due at a deadline the engine knows (a queued engine job) was added.
    static void Reschedule();
    // The frame under way is a quiet one (runQuietFrame).
    bool quietFrame = false;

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
