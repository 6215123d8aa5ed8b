// The first scene the user meets: their own profile tile as far as the cache knows it, a
// "Login" button that opens the service's login page and, after a login that brought no
// token, "Login Offline" when an earlier run cached the profile. Its camera drifts slowly
// through small random tilts.
#ifndef SCENELOGIN_H
#define SCENELOGIN_H

#include "Engine/Source/AI/CCInterpolators.h"
#include "Engine/Source/Scenes/CCSceneAppUI.h"

class TileSocial;
class TileProfile;

class SceneLogin : public CCSceneAppUI
{
public:
    SceneLogin();

    void setup() override;
    bool updateScene(const CCTime &time) override;
    bool updateCamera(const CCTime &time) override;
    double nextUpdateIn() const override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    bool touchCameraRotating(float x, float y) override;
    // In a window wider than tall the camera is fitted to the height instead, so that the
    // buttons under the profile stay in view.
    void beginOrientationUpdate() override;

    // Run once the login page has closed: on to the main menu, or "Login Offline" offered.
    void logIn();

    // The camera rotation in degrees that the drift animates (z stays 0).
    CCVector3 cameraTilt;
    CCInterpolatorV3<CCInterpolatorX2Curve> cameraTiltInterpolator;
    // The drift turns the camera a few degrees over ten seconds: a pixel or so in a tenth of a
    // second, so it takes a step that often instead of every frame, and the engine rests between.
    static constexpr float DriftStep = 0.1f;
    // Seconds until the next step, and the time gathered since the last one.
    float driftWait = 0.0f;
    float driftElapsed = 0.0f;
    TileProfile *profileTile = nullptr;
    TileSocial *loginButton = nullptr;

    // Handed to the login page; it outlives the scene and checks that the scene still exists.
    static CCLambdaCallback *loginCallback;

private:
    void openMainMenu();
    // Whether this frame's camera change is only the drift's step, which the frame draws.
    bool driftStepped = false;
};

#endif
