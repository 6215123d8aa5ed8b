#include "CCDeviceAppManager.h"

#include "App/Source/CCAppEngine.h"
#include "CCGLView.h"
#include "CCMainWindow.h"
#include "Engine/Source/Tools/CCFileManager.h"

CCDeviceAppManager *CCDeviceAppManager::instance = nullptr;

static CCDeviceAppManager::EngineFactory engineFactory = nullptr;

CCDeviceAppManager::CCDeviceAppManager()
{
    instance = this;
}

CCDeviceAppManager::~CCDeviceAppManager()
{
    delete glView;
    glView = nullptr;
    if (instance == this)
    {
        instance = nullptr;
    }
}

void CCDeviceAppManager::Startup()
{
    // A first start must be able to cache what it downloads.
    CCFileManager::EnsureCacheFolders();

    instance->glView = new CCGLView(gMainWindow);
    gEngine = engineFactory != nullptr ? engineFactory() : new CCAppEngine();
    gMainWindow->addChild(instance->glView);
}

void CCDeviceAppManager::SetEngineFactory(EngineFactory factory)
{
    engineFactory = factory;
}

void CCDeviceAppManager::Shutdown()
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
