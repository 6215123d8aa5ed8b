// The engine's door to the host: creating and destroying the engine, the display rotation,
// and the features only the host can provide. Every feature operation is posted as a job that
// the host runs at the start of the next frame.
#ifndef CCAPPMANAGER_H
#define CCAPPMANAGER_H

#include "Tools/CCBaseTypes.h"

class CCEngine;
class CCGLView;
class QUrl;

// A listener of the web-page reports: run with its text parameters filled in.
class CCTextParametersCallback : public CCLambdaCallback
{
public:
    ~CCTextParametersCallback() override { CCDeleteList(parameters); }
    // Adds empty parameters until there are at least count.
    void ensureParameters(int count)
    {
        while (parameters.length < count)
        {
            parameters.add(new CCText());
        }
    }
    CCList<CCText *> parameters;
};

class CCAppManager
{
public:
    CCAppManager();
    ~CCAppManager();

    // Builds the GL view and the engine on the main window's first resize.
    static void Startup();
    // Stops and deletes the engine; run once, from the main window's destruction.
    static void Shutdown();
    // What Startup builds as the engine: the application's unless a test program that shows
    // its own scenes puts another in (null restores the application's).
    typedef CCEngine *(*EngineFactory)();
    static void SetEngineFactory(EngineFactory factory);

    // Host features, posted to the host side.
    static void OpenWebPage(const char *url, bool nativeControls);
    static void CloseWebPage();
    // Only http and https addresses are opened.
    static void LaunchWebBrowser(const char *url);
    static void RequestWebPageData(const char *url);
    static void SetKeyboard(bool show, const char *text);
    static void ToggleAdverts(bool show);
    static void startVideoView(const char *file);
    static void stopVideoView();
    static void startARView();
    static void stopARView();

    // Reports from the host side, delivered to the listeners on the engine side.
    static void LoadedWebPageNativeThread(const char *url, const char *data);
    static void UpdatedWebPageNativeThread(const char *url);
    // Listeners; owned. Nothing in this program registers one.
    static CCList<CCTextParametersCallback *> webPageLoadedCallbacks;
    static CCList<CCTextParametersCallback *> webPageUpdatedCallbacks;

    // Display rotation: the target the view should have and the angle the cameras use now.
    static void SetOrientation(float angle, bool animate);
    static void UpdateOrientation(float delta);
    static float GetOrientationTarget();
    static float GetOrientationCurrent();
    // A point in fractions (origin top left) into the rotated view (origin bottom left).
    static void MapToOrientation(float &x, float &y);

    // Fraction of the screen height the host keeps below the application's content.
    static float GetBottomFraction() { return 0.1f; }

    static void Pause();
    static void Resume();

    // Whether an address is one the system browser may be given: http or https with a host.
    static bool IsBrowserAddress(const char *url);
    // Where browser addresses go; tests put their own opener in. Null restores the system's.
    typedef bool (*BrowserOpener)(const QUrl &url);
    static void SetBrowserOpener(BrowserOpener opener);

    CCGLView *glView = nullptr;

    static CCAppManager *instance;
};

#endif
