#include "CCEngine.h"

#include "AI/CCUpdater.h"
#include "CCAppManager.h"
#include "CCHostServices.h"
#include "Objects/CCSceneCollideable.h"
#include "Objects/CCTile3DFrameBuffer.h"
#include "Rendering/CCOpenGL.h"
#include "Rendering/CCRenderer.h"
#include "Rendering/CCTextureManager.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCBenchReport.h"
#include "Tools/CCCameraBase.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCFileManager.h"
#include "Tools/CCInputEvents.h"
#include "Tools/CCOctree.h"
#include "Tools/CCURLManager.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>

CCEngine *gEngine = nullptr;

// Assertions here report this name with fixed positions: the numbers are the positions the
// program has always reported, not lines of this file.
static const char *engineFile = "../../Engine/Source/CCEngine.cpp";

static CCEngineClock *engineClock = nullptr;

// Frame-rate report: drawn frames and their real time since the last report.
static int fpsFrames = 0;
static float fpsTime = 0.0f;

// Engine jobs run at most this often, however many wait.
static const float engineJobInterval = 0.333f;

static std::atomic<bool> wakePending{false};
static std::atomic<CCEngineWaker *> frameWaker{nullptr};

void CCEngine::SetClock(CCEngineClock *clock)
{
    engineClock = clock;
}

CCEngineClock *CCEngine::GetClock()
{
    return engineClock;
}

CCEngine::CCEngine()
{
    CCASSERT_MESSAGE(engineClock != nullptr, "The engine needs the host clock before it is built");
    gEngine = this;
    collisionManager = new CCCollisionManager(250000.0f);
    fpsFrames = 0;
    fpsTime = 0.0f;
    updateTime();
    lastEngineJobTime = 0.0f;
}

CCEngine::~CCEngine()
{
    // Its last line names the textures still loaded, so it goes before they do.
    CCBenchReport::Finish();
    CCDestructList(scenes);
    CCDeleteList(cameras);
    CCCameraBase::SetCurrentCamera(nullptr);

    if (urlManager != nullptr)
    {
        urlManager->cancelAll();
        delete urlManager;
        urlManager = nullptr;
    }
    delete textureManager;
    textureManager = nullptr;
    delete controls;
    controls = nullptr;
    delete renderer;
    renderer = nullptr;

    // Work still queued is dropped without running: its targets are going away with us.
    CCDeleteList(nativeJobs);
    CCDeleteList(engineJobs);
    CCDeleteList(jobsThreadJobs);
    CCDestructList(updaters);
    CCFileManager::ClearQueue();

    delete collisionManager;
    collisionManager = nullptr;

    if (gEngine == this)
    {
        gEngine = nullptr;
    }
}

void CCEngine::setupNativeThread()
{
    CCFBApi::LoadSettings();
    CCBenchReport::Start();
    if (urlManager == nullptr)
    {
        urlManager = new CCURLManager();
    }
    urlManager->setInactivityTimeout(CCFBApi::Settings().inactivityTimeout * 1000);
    CCFBApi::browserCallback = nullptr;
}

bool CCEngine::setupRenderer()
{
    if (textureManager != nullptr)
    {
        textureManager->invalidateAllTextureHandles();
    }
    delete renderer;
    renderer = nullptr;
    CCCheckGLError(engineFile, 134);

    renderer = CCHostServices::Get().newRenderer();
    const bool rendererReady = renderer->setup(true);
    CCCheckGLError(engineFile, 140);

    if (textureManager == nullptr)
    {
        textureManager = new CCTextureManager();
    }
    CCCheckGLError(engineFile, 145);

    if (!rendererReady)
    {
        return false;
    }

    textureManager->loadWhiteTexture();
    CCCheckGLError(engineFile, 148);

    textureManager->loadFont("HelveticaNeueLight");
    textureManager->loadFont("HelveticaNeueBold");
    CCCheckGLError(engineFile, 151);

    renderer->setupOpenGL();
    CCCheckGLError(__FILE__, __LINE__);
    return true;
}

bool CCEngine::setupEngineThread()
{
    CCOctreeSetRenderSortCallback(CCDrawOrderSort);
    const bool ready = setupRenderer();
    if (controls == nullptr)
    {
        controls = CCHostServices::Get().newControls();
    }
    if (ready)
    {
        start();
    }
    engineThreadRunning = true;
    return ready;
}

bool CCEngine::updateTime()
{
    double now = engineClock->now();
    // The clock is monotonic; should it ever step backwards, measure from the new reading
    // instead of waiting for the old one to come round again or running lifetime backwards.
    if (now < lastFrameTime)
    {
        lastFrameTime = now;
    }
    double real = now - lastFrameTime;
    while (static_cast<double>(minFrameTime) > real)
    {
        engineClock->sleep(static_cast<double>(minFrameTime) - real);
        now = engineClock->now();
        if (now < lastFrameTime)
        {
            lastFrameTime = now;
        }
        real = now - lastFrameTime;
    }
    sinceLastFrame = real;
    // The frame that ends a rest is charged with what the engine meant to wait (a deadline that
    // came due), at most, never with the rest itself: a finger that wakes a still window has not
    // been held for the minutes it stood still, and nothing animates across them.
    // A paced animation's short waits (the login drift's steps) are its frames' pace; a longer
    // wait is the engine standing still.
    endsRest = plannedRest > RestFrom;
    if (plannedRest > 0.0)
    {
        const double charged = plannedRest >= Never ? static_cast<double>(minFrameTime)
                                                     : std::max(plannedRest, static_cast<double>(minFrameTime));
        real = std::min(real, charged);
    }
    time.real = static_cast<float>(real);
    time.delta = time.real < 0.04f ? time.real : 0.04f;
    lastFrameTime = now;
    return true;
}

double CCEngine::clockNow() const
{
    return engineClock != nullptr ? engineClock->now() : lastFrameTime;
}

double CCEngine::lifetimeNow() const
{
    return static_cast<double>(time.lifetime) + std::max(0.0, clockNow() - lastFrameTime);
}

void CCEngine::Wake()
{
    wakePending.store(true);
    if (CCEngineWaker *waker = frameWaker.load())
    {
        waker->wake();
    }
}

void CCEngine::SetWaker(CCEngineWaker *waker)
{
    frameWaker.store(waker);
}

void CCEngine::Reschedule()
{
    if (CCEngineWaker *waker = frameWaker.load())
    {
        waker->wake();
    }
}

double CCEngine::nextFrameIn() const
{
    return nextFrameIn(true);
}

bool CCEngine::nextFrameIsQuiet() const
{
    if (!running || paused)
    {
        return false;
    }
    return nextFrameIn(true) <= 0.0 && nextFrameIn(false) > 0.0;
}

void CCEngine::runQuietFrame()
{
    quietFrame = true;
    updateEngineThread();
    quietFrame = false;
}

double CCEngine::nextFrameIn(bool withQuietWork) const
{
    if (!running)
    {
        return Never;
    }
    if (paused)
    {
        // Only the host-side jobs run (the host's bridge resumes the engine through them).
        return nativeJobs.length > 0 || wakePending.load() ? 0.0 : Never;
    }
    if (wakePending.load() || frameRequests.load() != 0 || unchangedFrames < IdleAfterFrames)
    {
        return 0.0;
    }
    if (nativeJobs.length > 0 || jobsThreadJobs.length > 0 || CCFileManager::QueuedCount() > 0)
    {
        return 0.0;
    }
    if ((controls != nullptr && controls->wantsFrame()) || (textureManager != nullptr && textureManager->uploadsWaiting()))
    {
        return 0.0;
    }

    double next = Never;
    const double sinceFrame = std::max(0.0, clockNow() - lastFrameTime);
    const double lifetime = static_cast<double>(time.lifetime) + sinceFrame;
    if (engineJobs.length > 0 && (withQuietWork || engineJobs.items[0]->changesView()))
    {
        next = std::min(next, static_cast<double>(lastEngineJobTime + engineJobInterval) - lifetime);
    }
    if (withQuietWork && trimTexturesAt < Never)
    {
        next = std::min(next, trimTexturesAt - lifetime);
    }
    if (urlManager != nullptr)
    {
        next = std::min(next, urlManager->nextWorkIn());
    }
    // Scenes and updaters count their deadlines from the last frame.
    const auto fromLastFrame = [&](double deadline)
    {
        if (deadline < Never)
        {
            next = std::min(next, deadline - sinceFrame);
        }
    };
    for (int i = 0; i < scenes.length; ++i)
    {
        fromLastFrame(scenes.items[i]->nextUpdateIn());
        if (withQuietWork)
        {
            fromLastFrame(scenes.items[i]->nextQuietUpdateIn());
        }
    }
    for (int i = 0; i < updaters.length; ++i)
    {
        fromLastFrame(updaters.items[i]->nextUpdateIn());
    }
    return next >= Never ? Never : std::max(0.0, next);
}

void CCEngine::updateNativeThread()
{
    // Jobs posted while this batch runs wait for the next frame instead of being lost.
    CCList<CCLambdaCallback *> batch;
    // What arrives from here on is for the frame after this one.
    wakePending.store(false);
    {
        CCNativeLockGuard lock;
        nativeJobs.moveTo(batch);
        jobsRan |= batch.length > 0;
        for (int i = 0; i < batch.length; ++i)
        {
            batch.items[i]->run();
            delete batch.items[i];
        }
        batch.clear();
    }
    if (urlManager != nullptr)
    {
        urlManager->updateNativeThread();
    }
}

bool CCEngine::updateJobsThread()
{
    if (jobsThreadJobs.length == 0)
    {
        return false;
    }
    CCJobsThreadLock();
    CCLambdaCallback *job = jobsThreadJobs.pop();
    CCJobsThreadUnlock();
    job->run();
    delete job;
    jobsRan = true;
    return true;
}

void CCEngine::updateEngineThread()
{
    updateTime();
    const double workStart = engineClock->preciseNow();
    // Lifetime keeps to the clock, rests included, so that deadlines kept on it fall due.
    time.lifetime += static_cast<float>(sinceLastFrame);
    framesRun++;
    const bool drawn = !skipRender && !quietFrame;
    // The pace of frames while they run: a frame that ends a rest is not one of a run.
    if (drawn && !endsRest)
    {
        fpsFrames++;
        fpsTime += time.real;
        if (fpsTime > 1.0f)
        {
            printf("Average FPS: %f \n", static_cast<double>(fpsFrames / fpsTime));
            fpsFrames = 0;
            fpsTime = 0.0f;
        }
    }

    // A job's effects mostly show as movement, which the scenes report; the frame after it is
    // run anyway, for whatever it set going.
    if (jobsRan)
    {
        requestFrame(FrameForJob);
    }
    jobsRan = false;
    if (time.lifetime - lastEngineJobTime >= engineJobInterval && engineJobs.length > 0)
    {
        lastEngineJobTime = time.lifetime;
        CCNativeThreadLock();
        CCJobsThreadLock();
        CCLambdaCallback *job = engineJobs.pop();
        CCJobsThreadUnlock();
        CCNativeThreadUnlock();
        const bool shows = job->changesView();
        job->run();
        delete job;
        if (shows)
        {
            requestFrame(FrameForJob);
        }
    }

    const int scenesBefore = scenes.length;
    updateSystems();
    // A picture decoded meanwhile goes up after this frame is drawn.
    if (textureManager != nullptr && textureManager->collectDecodes())
    {
        requestFrame(FrameForDecodedPicture);
    }
    bool changed = updateLoop();
    changed |= scenes.length != scenesBefore;
    if (controls != nullptr)
    {
        for (const CCScreenTouches &touch : controls->touches)
        {
            // A release is followed a moment longer: what it started may only show later.
            changed |= touch.usingTouch != nullptr || touch.lastTouch != nullptr || touch.timeReleased < 1.0f;
        }
    }
    // What was asked for so far is drawn by this frame; what is asked from here on, by the next.
    frameRequests.store(0);

    if (drawn)
    {
        CCAppManager::UpdateOrientation(time.delta);
        if (renderer != nullptr)
        {
            renderer->clear();
            renderFrame();
            // Decoded pictures go up once the frame is drawn, so that nothing it drew is evicted
            // for them; they show in the next frame, which their fades and fits also need.
            changed |= textureManager != nullptr && textureManager->uploadDecoded();
            renderer->endFrame();
        }
    }
    // Downloads that start or finish change what the header counts and what the tiles show;
    // a long queue that only waits changes nothing.
    const int downloads = urlManager != nullptr ? urlManager->currentRequests.length + urlManager->queuedCount() : 0;
    if (downloads != downloadsSeen)
    {
        downloadsSeen = downloads;
        requestFrame(FrameForDownloads);
    }
    unchangedFrames = changed ? 0 : unchangedFrames + 1;
    if (drawn)
    {
        // Left still, the view lets go of the textures it does not show a little later; quiet
        // frames (a backlog of jobs that change nothing drawn) do not count as moving.
        trimTexturesAt = Never;
        if (textureManager != nullptr && nextFrameIn(false) > RestFrom)
        {
            trimTexturesAt = static_cast<double>(time.lifetime) + TrimTexturesAfter;
        }
    }
    else if (quietFrame && trimTexturesAt <= static_cast<double>(time.lifetime))
    {
        trimTexturesAt = Never;
        if (textureManager != nullptr)
        {
            textureManager->trimToLastFrame();
        }
    }
    plannedRest = nextFrameIn();
    lastFrameWork = engineClock->preciseNow() - workStart;
    CCBenchReport::Frame(lastFrameWork, drawn);
}

void CCEngine::updateSystems()
{
    CCFileManager::ProcessQueue();
    if (urlManager != nullptr)
    {
        urlManager->updateEngineThread();
    }
    if (collisionManager->pruneTrees > 0.0f)
    {
        collisionManager->pruneTrees -= time.real;
        if (collisionManager->pruneTrees <= 0.0f)
        {
            CCOctreePruneTree(*collisionManager);
        }
    }
}

bool CCEngine::updateLoop()
{
    bool changed = false;
    for (int i = 0; i < scenes.length;)
    {
        CCSceneBase *scene = scenes.items[i];
        if (scene->deleteMe)
        {
            removeScene(scene);
            changed = true;
            continue;
        }
        ++i;
    }

    {
        CCNativeLockGuard lock;
        if (controls != nullptr)
        {
            // Each camera sees the touches of this frame in its own viewport's terms.
            for (int i = 0; i < cameras.length; ++i)
            {
                cameras.items[i]->updateControls();
            }
            controls->update(time);
        }
    }

    for (int i = 0; i < scenes.length; ++i)
    {
        if (scenes.items[i]->updateControls(time) && controls != nullptr && controls->touchHeld(0))
        {
            changed = true;
            break;
        }
    }
    // Wheel and key events go the same way as touches, after them.
    changed |= CCDispatchInput(*this);

    for (int i = 0; i < updaters.length;)
    {
        CCUpdater *updater = updaters.items[i];
        if (!updater->update(time.delta))
        {
            updaters.removeAt(i);
            updater->destruct();
            delete updater;
            changed = true;
            continue;
        }
        // One that only waits for its time (a timer) changes nothing meanwhile.
        changed |= updater->nextUpdateIn() <= 0.0f;
        ++i;
    }

    for (int i = 0; i < scenes.length; ++i)
    {
        changed |= scenes.items[i]->update(time);
    }
    return changed;
}

void CCEngine::renderVisibleCollideables(CCCameraBase *camera, int pass, bool alpha)
{
    CCList<int> &order = camera->visibleOrder;
    CCList<CCSceneCollideable *> &visible = camera->visibleCollideables;
    const CCOctreeRenderSort sort = CCOctreeGetRenderSortCallback();
    if (alpha && pass == 1 && sort != nullptr)
    {
        // Stable, so objects of equal order keep the order the scan found them in.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return sort(visible.items[a], visible.items[b], camera);
        });
    }
    for (int i = 0; i < order.length; ++i)
    {
        if (order.items[i] >= visible.length)
        {
            continue;
        }
        CCSceneCollideable *object = visible.items[order.items[i]];
        if (object->renderPass != pass || object->deleteMe != 0 || (alpha && !object->transparentParent))
        {
            continue;
        }
        drawCounter++;
        if (object->inScene != nullptr)
        {
            object->inScene->renderOctreeObject(object, camera, pass, alpha);
        }
        else
        {
            object->render(camera, alpha);
        }
    }
}

static void renderCollisionTreeDebug()
{
    if (gEngine != nullptr && gEngine->collisionManager != nullptr)
    {
        if (gEngine->textureManager != nullptr)
        {
            gEngine->textureManager->bindTexture(0);
        }
        CCOctreeRenderDebug(gEngine->collisionManager->tree);
    }
}

void CCEngine::renderCamera(CCCameraBase *camera, const CCList<CCSceneBase *> &drawScenes)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        GLDisableBlend();
        for (int s = 0; s < drawScenes.length; ++s)
        {
            drawScenes.items[s]->render(camera, pass, false);
        }
        renderVisibleCollideables(camera, pass, false);

        GLEnableBlend();
        if (pass == 1)
        {
            if ((renderFlags & RenderCollisionTree) != 0)
            {
                renderCollisionTreeDebug();
            }
            GLDisableDepthTest();
        }
        for (int s = 0; s < drawScenes.length; ++s)
        {
            drawScenes.items[s]->render(camera, pass, true);
        }
        renderVisibleCollideables(camera, pass, true);
    }
}

void CCEngine::renderFrame()
{
    if (textureManager != nullptr)
    {
        textureManager->updateLoadThrottle();
    }
    // The cameras' scans set the flags again for this frame.
    for (int i = 0; i < collisionManager->collideables.length; ++i)
    {
        collisionManager->collideables.items[i]->visible = false;
    }
    drawCounter = 0;
    CCTile3DFrameBuffer::NewFrame();
    for (int c = 0; c < cameras.length; ++c)
    {
        CCCameraBase *camera = cameras.items[c];
        if (!camera->enabled || camera->frameBufferId != -1)
        {
            continue;
        }
        CCCameraBase::SetCurrentCamera(camera);
        camera->applyViewport();
        GLEnableDepthTest();
        GLSetProjectionEnabled(true);
        camera->update();
        // Flat drawing under the camera's view, then over it once both passes are done.
        for (int s = 0; s < scenes.length; ++s)
        {
            scenes.items[s]->render2DBackground(c);
        }
        renderCamera(camera, scenes);
        GLSetProjectionEnabled(false);
        for (int s = 0; s < scenes.length; ++s)
        {
            scenes.items[s]->render2DForeground(c);
        }
    }
}

void CCEngine::renderFrameBuffer(int index)
{
    renderFrameBuffer(index, scenes);
}

void CCEngine::renderFrameBuffer(int index, const CCList<CCSceneBase *> &drawScenes)
{
    if (renderer == nullptr)
    {
        return;
    }
    CCCameraBase *previousCamera = CCCameraBase::CurrentCamera;
    const bool depthTest = GLIsDepthTestEnabled();
    const bool blend = GLIsBlendEnabled();
    const bool projection = GLIsProjectionEnabled();

    bool bound = false;
    for (int c = 0; c < cameras.length; ++c)
    {
        CCCameraBase *camera = cameras.items[c];
        if (!camera->enabled || camera->frameBufferId != index)
        {
            continue;
        }
        if (!bound)
        {
            renderer->frameBufferManager.bindFrameBuffer(index);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            bound = true;
        }
        CCCameraBase::SetCurrentCamera(camera);
        camera->applyViewport();
        GLEnableDepthTest();
        GLSetProjectionEnabled(true);
        camera->update();
        renderCamera(camera, drawScenes);
    }
    if (!bound)
    {
        return;
    }
    renderer->frameBufferManager.releaseFrameBuffer();

    CCCameraBase::SetCurrentCamera(previousCamera);
    if (previousCamera != nullptr)
    {
        previousCamera->applyViewport();
    }
    depthTest ? GLEnableDepthTest() : GLDisableDepthTest();
    blend ? GLEnableBlend() : GLDisableBlend();
    GLSetProjectionEnabled(projection);
}

void CCEngine::restart()
{
    if (urlManager != nullptr)
    {
        urlManager->cancelAll();
    }
    while (scenes.length > 0)
    {
        removeScene(scenes.items[scenes.length - 1]);
    }
    start();
}

void CCEngine::addScene(CCSceneBase *scene, int index)
{
    scenes.add(scene);
    scene->setup();
    if (index != -1)
    {
        scenes.remove(scene);
        scenes.add(scene, index < scenes.length ? index : -1);
    }
}

void CCEngine::removeScene(CCSceneBase *scene)
{
    const bool removed = scenes.remove(scene);
    CCAssert(removed, engineFile, 210);
    scene->destruct();
    delete scene;
}

void CCEngine::addCollideable(CCSceneCollideable *collideable)
{
    collisionManager->addCollideable(collideable);
}

void CCEngine::removeCollideable(CCSceneCollideable *collideable)
{
    collisionManager->removeCollideable(collideable);
}

void CCEngine::runOnNativeThread(CCLambdaCallback *job)
{
    {
        CCNativeLockGuard lock;
        nativeJobs.add(job);
    }
    Wake();
}

void CCEngine::runOnEngineThread(CCLambdaCallback *job, int index)
{
    engineJobs.add(job, index == -1 ? -1 : (index < engineJobs.length ? index : -1));
    // The job runs at the queue's pace, which nextFrameIn counts: no frame is needed before.
    Reschedule();
}

void CCEngine::engineThreadCallback(CCLambdaCallback *job)
{
    CCNativeLockGuard lock;
    runOnEngineThread(job, 0);
}

void CCEngine::runOnJobsThread(CCLambdaCallback *job, bool first)
{
    CCJobsThreadLock();
    jobsThreadJobs.add(job, first ? 0 : -1);
    CCJobsThreadUnlock();
    Wake();
}
