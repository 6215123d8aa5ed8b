// The host's half of CCAppManager: it builds the GL view and the engine on the main window's
// first resize and stops them when the window goes. A process-wide singleton created by the
// main window.
#ifndef CCDEVICEAPPMANAGER_H
#define CCDEVICEAPPMANAGER_H

class CCEngine;
class CCGLView;

class CCDeviceAppManager
{
public:
    CCDeviceAppManager();
    ~CCDeviceAppManager();
    CCDeviceAppManager(const CCDeviceAppManager &) = delete;
    CCDeviceAppManager &operator=(const CCDeviceAppManager &) = delete;

    // Builds the GL view and the engine on the main window's first resize.
    static void Startup();
    // Stops and deletes the engine; run once, from the main window's destruction.
    static void Shutdown();
    // What Startup builds as the engine: the application's unless a test program that shows
    // its own scenes puts another in (null restores the application's).
    typedef CCEngine *(*EngineFactory)();
    static void SetEngineFactory(EngineFactory factory);

    CCGLView *glView = nullptr;

    static CCDeviceAppManager *instance;
};

#endif
