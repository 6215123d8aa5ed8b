#include "CCAppManager.h"

#include "CCAppEngine.h"
#include "CCGLView.h"
#include "CCMainWindow.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCCameraBase.h"
#include "Tools/CCFileManager.h"

CCAppManager *CCAppManager::instance = nullptr;

static float orientationTarget = 0.0f;
static float orientationCurrent = 0.0f;
static int orientationPending = 0;

CCAppManager::CCAppManager()
{
    instance = this;
}

CCAppManager::~CCAppManager()
{
    delete glView;
    glView = nullptr;
    if (instance == this)
    {
        instance = nullptr;
    }
}

void CCAppManager::Startup()
{
    // A first start must be able to cache what it downloads.
    CCFileManager::EnsureCacheFolders();

    instance->glView = new CCGLView(gMainWindow);
    gEngine = new CCAppEngine();
    gMainWindow->addChild(instance->glView);
}

void CCAppManager::Shutdown()
{
    if (gEngine == nullptr)
    {
        return;
    }
    gEngine->running = false;
    gEngine->engineThreadRunning = false;
    gEngine->onShutdown(true);

    // Textures, shader programs and frame buffers are freed as the engine goes: they need
    // the view's context, even though the event loop has already ended.
    CCGLView *view = instance != nullptr ? instance->glView : nullptr;
    if (view != nullptr)
    {
        view->makeCurrent();
    }
    delete gEngine;
    gEngine = nullptr;
    if (view != nullptr)
    {
        view->doneCurrent();
    }
}

void CCAppManager::SetOrientation(float angle, bool animate)
{
    orientationTarget = angle;
    orientationPending = animate ? 1 : 2;
}

void CCAppManager::UpdateOrientation(float)
{
    if (gEngine == nullptr)
    {
        return;
    }
    if (orientationPending != 0)
    {
        for (int i = gEngine->scenes.length - 1; i >= 0; --i)
        {
            gEngine->scenes.items[i]->beginOrientationUpdate();
        }
        if (orientationPending == 2)
        {
            orientationCurrent = orientationTarget - 0.01f;
        }
        orientationPending = 0;
    }
    if (orientationCurrent != orientationTarget)
    {
        orientationCurrent = orientationTarget;
        for (int i = 0; i < gEngine->cameras.length; ++i)
        {
            gEngine->cameras.items[i]->updating = true;
        }
        for (int i = 0; i < gEngine->scenes.length; ++i)
        {
            gEngine->scenes.items[i]->finishOrientationUpdate();
        }
    }
}

float CCAppManager::GetOrientationTarget()
{
    return orientationTarget;
}

float CCAppManager::GetOrientationCurrent()
{
    return orientationCurrent;
}

void CCAppManager::Pause()
{
    if (gEngine != nullptr)
    {
        gEngine->paused = true;
    }
}

void CCAppManager::Resume()
{
    if (gEngine != nullptr)
    {
        gEngine->paused = false;
    }
}
