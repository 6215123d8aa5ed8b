// The engine's door to the host: creating and destroying the engine, and the features only
// the host can provide (display rotation, pausing).
#ifndef CCAPPMANAGER_H
#define CCAPPMANAGER_H

class CCGLView;

class CCAppManager
{
public:
    CCAppManager();
    ~CCAppManager();

    // Builds the GL view and the engine on the main window's first resize.
    static void Startup();
    // Stops and deletes the engine; run once, from the main window's destruction.
    static void Shutdown();

    static void SetOrientation(float angle, bool animate);
    static void UpdateOrientation(float delta);
    static float GetOrientationTarget();
    static float GetOrientationCurrent();

    // Fraction of the screen height the host keeps below the application's content.
    static float GetBottomFraction() { return 0.1f; }

    static void Pause();
    static void Resume();

    CCGLView *glView = nullptr;

    static CCAppManager *instance;
};

#endif
