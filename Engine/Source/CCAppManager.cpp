/*
 * Carries feature requests from the engine to the host, carries web-page reports back, and turns
 * the view. A request becomes a small job in the engine's native queue, which calls CCHostServices
 * when that queue is next run; a report becomes an engine job that runs the registered listeners.
 * Rotation is kept in three statics: SetOrientation() only records what is wanted, and
 * UpdateOrientation(), called by the engine for drawn frames, moves the current angle and tells
 * scenes and cameras. Layout and touch mapping follow the target angle, not the one still moving.
 */
#include "CCAppManager.h"

#include "CCEngine.h"
#include "CCHostServices.h"
#include "Rendering/CCRenderer.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCCameraBase.h"
#include "Tools/CCControls.h"
#include "Tools/CCMathTools.h"

#include <stdio.h>

CCList<CCTextParametersCallback *> CCAppManager::webPageLoadedCallbacks;
CCList<CCTextParametersCallback *> CCAppManager::webPageUpdatedCallbacks;

static float orientationTarget = 0.0f;
static float orientationCurrent = 0.0f;
// 0 is nothing to begin, 1 a gradual turn, 2 a jump; UpdateOrientation() sets it back to 0.
static int orientationPending = 0;

// Posts a host-side job; without an engine there is no frame to run it, so it is dropped.
static void postToHost(CCLambdaCallback *job)
{
    if (gEngine == nullptr)
    {
        // The job belongs to this function from the call on, so callers pass a new object and keep
        // no pointer to it.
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
        void run() override { CCHostServices::Get().openWebPage(url.get(), nativeControls); }
        // Held as text of its own because the job runs after OpenWebPage() has returned, when the
        // caller's string may be gone. The other jobs do the same.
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
        void run() override { CCHostServices::Get().closeWebPage(); }
    };
    postToHost(new ThreadCallback());
}

// False for null and while no host services are installed; that test has to come before Get().
bool CCAppManager::IsBrowserAddress(const char *url)
{
    return url != nullptr && CCHostServices::Installed() && CCHostServices::Get().isBrowserAddress(url);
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
                printf("CCAppManager::LaunchWebBrowser refused an address that is not http or https: %s\n",
                       url.get());
                return;
            }
            CCHostServices::Get().launchWebBrowser(url.get());
        }
        CCText url;
    };
    postToHost(new ThreadCallback(url));
}

// The answer comes back as a report. The default service has no page to ask and reports a null
// address through UpdatedWebPageNativeThread().
void CCAppManager::RequestWebPageData(const char *url)
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        explicit ThreadCallback(const char *url) : url(url) {}
        void run() override { CCHostServices::Get().requestWebPageData(url.get()); }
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
        void run() override { CCHostServices::Get().setKeyboard(show, text.get()); }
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
        void run() override { CCHostServices::Get().toggleAdverts(show); }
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
        void run() override { CCHostServices::Get().startVideoView(file.get()); }
        CCText file;
    };
    postToHost(new ThreadCallback(file));
}

void CCAppManager::stopVideoView()
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override { CCHostServices::Get().stopVideoView(); }
    };
    postToHost(new ThreadCallback());
}

void CCAppManager::startARView()
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override { CCHostServices::Get().startARView(); }
    };
    postToHost(new ThreadCallback());
}

void CCAppManager::stopARView()
{
    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override { CCHostServices::Get().stopARView(); }
    };
    postToHost(new ThreadCallback());
}

// Queued ahead of the engine jobs already waiting, so a second report can overtake a first that
// has not run yet. Engine jobs start at least 0.333 seconds apart, so listeners may hear of a page
// some time after it loaded.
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
                // Parameters stay with the listener between reports, so this adds only those still
                // lacking; the two writes below need both to exist.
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
        // A null address is remembered in hasURL, since the stored text cannot tell it from an
        // empty one. Listeners then still run, but their parameter keeps what it held before:
        // after a report of one address, a null report leaves that address in place.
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
            // A jump stops just short, for example at 89.99 for a target of 90, so that the
            // comparison below still finds a difference. Setting the target itself would skip the
            // step that flags the cameras and lets the scenes finish.
            orientationCurrent = orientationTarget - 0.01f;
        }
        orientationPending = 0;
    }
    if (orientationCurrent != orientationTarget)
    {
        // The rate is 360 degrees per second. The engine limits delta to 0.04, so the step passed
        // here is at most 14.4 degrees.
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

bool CCAppManager::LandscapeLayout()
{
    const bool turned = orientationTarget == 90.0f || orientationTarget == 270.0f;
    const CCRenderer *renderer = gEngine != nullptr ? gEngine->renderer : nullptr;
    if (renderer == nullptr || renderer->screenWidth <= 0.0f || renderer->screenHeight <= 0.0f)
    {
        return turned;
    }
    // The renderer's size does not include the turn, so a quarter turn swaps the comparison: 1080
    // by 1920 is landscape at 90 and not at 0. A square screen is never landscape.
    return turned ? renderer->screenHeight > renderer->screenWidth : renderer->screenWidth > renderer->screenHeight;
}

float CCAppManager::GetOrientationCurrent()
{
    return orientationCurrent;
}

void CCAppManager::MapToOrientation(float &x, float &y)
{
    // Both inputs are copied first because x is overwritten before y is worked out. The point
    // (0.2, 0.1) becomes (0.2, 0.9) upright, (0.1, 0.2) at 90, (0.8, 0.1) at 180 and (0.9, 0.8) at
    // 270.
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
        // Angles are compared exactly, so any other value, 360 included, is mapped as upright.
        x = inX;
        y = 1.0f - inY;
    }
}

// Without an embedded page there is no address to report.
void CCHostServices::requestWebPageData(const char *)
{
    CCAppManager::UpdatedWebPageNativeThread(nullptr);
}

float CCAppManager::GetBottomFraction()
{
    return CCHostServices::Installed() ? CCHostServices::Get().bottomFraction() : 0.0f;
}

// While paused the engine asks for a frame only when a host-side job or a wake is pending, so the
// requests posted above still reach the host.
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
