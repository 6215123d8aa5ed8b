#include "CCAppManager.h"
#include "Tools/CCControls.h"

#include "CCAppEngine.h"
#include "CCGLView.h"
#include "CCMainWindow.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCCameraBase.h"
#include "Tools/CCFileManager.h"
#include "Tools/CCMathTools.h"

#include <QDesktopServices>
#include <QUrl>

#include <stdio.h>

CCAppManager *CCAppManager::instance = nullptr;
CCList<CCTextParametersCallback *> CCAppManager::webPageLoadedCallbacks;
CCList<CCTextParametersCallback *> CCAppManager::webPageUpdatedCallbacks;

static CCAppManager::EngineFactory engineFactory = nullptr;

static float orientationTarget = 0.0f;
static float orientationCurrent = 0.0f;
static int orientationPending = 0;

static bool systemBrowserOpener(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

static CCAppManager::BrowserOpener browserOpener = systemBrowserOpener;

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
    gEngine = engineFactory != nullptr ? engineFactory() : new CCAppEngine();
    gMainWindow->addChild(instance->glView);
}

void CCAppManager::SetEngineFactory(EngineFactory factory)
{
    engineFactory = factory;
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

// Posts a host-side job; without an engine there is no frame to run it, so it is dropped.
static void postToHost(CCLambdaCallback *job)
{
    if (gEngine == nullptr)
    {
        delete job;
        return;
    }
    gEngine->runOnNativeThread(job);
}

void CCAppManager::OpenWebPage(const char *url, bool nativeControls)
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        ThreadCallback(const char *url, bool nativeControls) : url(url), nativeControls(nativeControls) {}
        // No embedded page on this host.
        void run() override {}
        CCText url;
        bool nativeControls;
    };
    postToHost(new ThreadCallback(url, nativeControls));
}

void CCAppManager::CloseWebPage()
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override {}
    };
    postToHost(new ThreadCallback());
}

bool CCAppManager::IsBrowserAddress(const char *url)
{
    if (url == nullptr)
    {
        return false;
    }
    const QUrl address(QString::fromUtf8(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == "http" || scheme == "https") && !address.host().isEmpty();
}

void CCAppManager::SetBrowserOpener(BrowserOpener opener)
{
    browserOpener = opener != nullptr ? opener : systemBrowserOpener;
}

void CCAppManager::LaunchWebBrowser(const char *url)
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        explicit ThreadCallback(const char *url) : url(url) {}
        void run() override
        {
            // The address comes from the service's data: only web pages go to the browser,
            // never a file, a script or another program's scheme.
            if (!IsBrowserAddress(url.get()))
            {
                printf("CCAppManager::LaunchWebBrowser refused an address that is not http or https: %s\n", url.get());
                return;
            }
            browserOpener(QUrl(QString::fromUtf8(url.get()), QUrl::StrictMode));
        }
        CCText url;
    };
    postToHost(new ThreadCallback(url));
}

void CCAppManager::RequestWebPageData(const char *url)
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        explicit ThreadCallback(const char *url) : url(url) {}
        void run() override { UpdatedWebPageNativeThread(nullptr); }
        CCText url;
    };
    postToHost(new ThreadCallback(url));
}

void CCAppManager::SetKeyboard(bool show, const char *text)
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        ThreadCallback(bool show, const char *text) : show(show), text(text) {}
        // No on-screen keyboard on this host.
        void run() override {}
        bool show;
        CCText text;
    };
    postToHost(new ThreadCallback(show, text));
}

void CCAppManager::ToggleAdverts(bool show)
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        explicit ThreadCallback(bool show) : show(show) {}
        // No adverts on this host.
        void run() override {}
        bool show;
    };
    postToHost(new ThreadCallback(show));
}

void CCAppManager::startVideoView(const char *file)
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        explicit ThreadCallback(const char *file) : file(file) {}
        // No video view on this host.
        void run() override {}
        CCText file;
    };
    postToHost(new ThreadCallback(file));
}

void CCAppManager::stopVideoView()
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override {}
    };
    postToHost(new ThreadCallback());
}

void CCAppManager::startARView()
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override {}
    };
    postToHost(new ThreadCallback());
}

void CCAppManager::stopARView()
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override {}
    };
    postToHost(new ThreadCallback());
}

void CCAppManager::LoadedWebPageNativeThread(const char *url, const char *data)
{
    if (gEngine == nullptr)
    {
        return;
    }
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        ThreadCallback(const char *url, const char *data) : url(url), data(data) {}
        void run() override
        {
            for (int i = 0; i < webPageLoadedCallbacks.length; ++i)
            {
                CCTextParametersCallback *listener = webPageLoadedCallbacks.items[i];
                listener->ensureParameters(2);
                *listener->parameters.items[0] = url;
                *listener->parameters.items[1] = data;
                listener->run();
            }
        }
        CCText url, data;
    };
    gEngine->engineThreadCallback(new ThreadCallback(url, data));
}

void CCAppManager::UpdatedWebPageNativeThread(const char *url)
{
    if (gEngine == nullptr)
    {
        return;
    }
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        explicit ThreadCallback(const char *url) : hasURL(url != nullptr), url(url != nullptr ? url : "") {}
        void run() override
        {
            for (int i = 0; i < webPageUpdatedCallbacks.length; ++i)
            {
                CCTextParametersCallback *listener = webPageUpdatedCallbacks.items[i];
                listener->ensureParameters(1);
                if (hasURL)
                {
                    *listener->parameters.items[0] = url;
                }
                listener->run();
            }
        }
        bool hasURL;
        CCText url;
    };
    gEngine->engineThreadCallback(new ThreadCallback(url));
}

void CCAppManager::SetOrientation(float angle, bool animate)
{
    orientationTarget = angle;
    orientationPending = animate ? 1 : 2;
    // A drag threshold is measured along the screen's axes, which the rotation swaps.
    CCControls::refreshThresholds();
}

void CCAppManager::UpdateOrientation(float delta)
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
        if (CCToRotation(orientationCurrent, orientationTarget, delta * 360.0f))
        {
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
}

float CCAppManager::GetOrientationTarget()
{
    return orientationTarget;
}

float CCAppManager::GetOrientationCurrent()
{
    return orientationCurrent;
}

void CCAppManager::MapToOrientation(float &x, float &y)
{
    const float inX = x, inY = y;
    if (orientationTarget == 90.0f)
    {
        x = inY;
        y = inX;
    }
    else if (orientationTarget == 180.0f)
    {
        x = 1.0f - inX;
        y = inY;
    }
    else if (orientationTarget == 270.0f)
    {
        x = 1.0f - inY;
        y = 1.0f - inX;
    }
    else
    {
        x = inX;
        y = 1.0f - inY;
    }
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
