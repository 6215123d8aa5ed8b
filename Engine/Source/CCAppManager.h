// The engine's door to the features only the host can provide and to the display rotation.
// Every feature operation is posted as a job that runs at the start of the next frame on the
// host side, where it hands copies of its arguments to the host's services (CCHostServices.h).
// Creating and destroying the engine is the host's own half (CCDeviceAppManager).
#ifndef CCAPPMANAGER_H
#define CCAPPMANAGER_H

#include "Tools/CCBaseTypes.h"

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
    // Whether the view, as the user sees it, is wider than tall: a window shaped so, or a screen
    // turned on its side. The scenes lay themselves out for it (more columns, a narrower strip).
    // Without a known screen size, the turn alone decides.
    static bool LandscapeLayout();
    // A point in fractions (origin top left) into the rotated view (origin bottom left).
    static void MapToOrientation(float &x, float &y);

    // Fraction of the screen height the host keeps below the application's content.
    static float GetBottomFraction();

    static void Pause();
    static void Resume();

    // Whether an address is one the system browser may be given: http or https with a host.
    static bool IsBrowserAddress(const char *url);
};

#endif
