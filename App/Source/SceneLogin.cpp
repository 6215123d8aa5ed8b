/*
 * Builds the login screen and then runs two independent things on it: the login itself and the
 * slow turning of the camera. A tap on the button launches the browser with the static
 * loginCallback, which leads back into logIn, and from there to the main menu, to an offline
 * button or to nothing new. For the drift, updateScene takes a step about every tenth of a second,
 * updateCamera keeps that step from asking for further frames, and nextUpdateIn tells the engine
 * how long it can rest. These three work together through driftWait, driftElapsed and
 * driftStepped.
 */
#include "SceneLogin.h"

#include "Engine/Source/CCAppManager.h"
#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "SceneMainMenu.h"
#include "TileProfile.h"
#include "TileSocial.h"
#include "Engine/Source/Tools/CCBenchReport.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"
#include "Engine/Source/Tools/CCFBApi.h"
#include "Engine/Source/Tools/CCMathTools.h"

CCLambdaCallback *SceneLogin::loginCallback = nullptr;

namespace
{
// Work for the scene, done only while it still exists.
using ThreadCallback = CCWeakCallback<SceneLogin>;
} // namespace

SceneLogin::SceneLogin()
{
    cameraCentred = true;
    CCAppManager::ToggleAdverts(false);
    camera = new CCCameraAppUI();
    // Read before the add, so the index is the place the camera is about to take in the list.
    camera->index = gEngine->cameras.length;
    gEngine->cameras.add(camera);
    camera->setViewport(0.0f, 0.0f, 1.0f, 1.0f, -1);
    cameraTiltInterpolator.setDuration(10.0f);
}

void SceneLogin::setup()
{
    camera->setCameraWidth(100.0f, false);

    profileTile = new TileProfile(this, camera->cameraWidth * 0.25f, "me");
    using TileCallback = CCWeakCallback<TileProfile>;
    // Set before bufferInfo starts the load, so the photo request follows however soon the info
    // arrives.
    profileTile->profile->onInfoLoaded =
        new TileCallback(profileTile, [](TileProfile &tile) { tile.profile->requestProfilePhoto(2); });
    profileTile->profile->bufferInfo(2);
    tiles.add(profileTile);
    // Raised by half its height, which puts the tile's lower edge at y = 0 and leaves the space
    // below for the buttons.
    profileTile->translate(0.0f, profileTile->collisionBounds.y, 0.0f);

    TileSocial *button = new TileSocial(this, 80.0f, 20.0f, "Login");
    button->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);
    button->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
    button->setTileColour(CCColour(0.25f, 0.5f, 1.0f, 1.0f), false);
    button->setTileColourAlpha(0.666f, false);
    tiles.add(button);

    // The callback of an earlier login scene can go, unless a login still holds it.
    if (loginCallback != nullptr && loginCallback != CCFBApi::browserCallback)
    {
        delete loginCallback;
    }
    loginCallback = new ThreadCallback(this, [](SceneLogin &scene) { scene.logIn(); });

    class EventCallback : public CCLambdaCallback
    {
    public:
        // Reads loginCallback at the moment of the tap instead of keeping a copy, so the browser
        // gets the callback that is current then.
        void run() override { CCFBApi::LaunchBrowser(SceneLogin::loginCallback); }
    };
    button->releaseCallbacks.add(new EventCallback());

    button->positionTileBelow(profileTile);
    button->translate(0.0f, -2.0f, 0.0f);
    loginButton = button;
    enterTile = button;

    refreshCameraView();
    lockCameraView();
}

void SceneLogin::beginOrientationUpdate()
{
    CCSceneAppUI::beginOrientationUpdate();
    if (camera == nullptr || !camera->isScreenCamera())
    {
        return;
    }
    if (CCAppManager::LandscapeLayout())
    {
        camera->setCameraHeight(100.0f, true);
    }
    else
    {
        camera->setCameraWidth(100.0f, true);
    }
}

void SceneLogin::openMainMenu()
{
    CCBenchReport::Mark("mainMenu");
    deleteLater();
    gEngine->addScene(new SceneMainMenu(), -1);
}

// Has three outcomes: a token opens the main menu, a cached login without a token adds the offline
// button, and with neither the screen stays as it is.
void SceneLogin::logIn()
{
    if (CCFBApi::HasAccessToken())
    {
        openMainMenu();
        return;
    }
    if (!CCFBApi::HasCachedLogin())
    {
        // The "Login" button stays for another try.
        return;
    }

    TileSocial *offline = new TileSocial(this, 60.0f, 10.0f, "Login Offline");
    offline->textModel->setColour(CCColour(0.0f, 0.0f, 0.0f, 0.5f), false);
    offline->setTileColour(CCColour(209.0f / 255.0f, 225.0f / 255.0f, 243.0f / 255.0f, 0.75f), false);
    tiles.add(offline);

    using EventCallback = CCWeakCallback<SceneLogin>;
    auto openMainMenu = [](SceneLogin &scene)
    {
        // The weak callback covers a scene that is gone; this covers one that still exists but is
        // already marked to go, which must not add another main menu.
        if (!scene.deleteMe)
        {
            scene.openMainMenu();
        }
    };
    offline->releaseCallbacks.add(new EventCallback(this, openMainMenu));
    offline->positionTileBelow(loginButton);
    offline->translate(0.0f, -2.0f, 0.0f);
}

bool SceneLogin::updateScene(const CCTime &time)
{
    const bool result = CCSceneAppUI::updateScene(time);
    // While a finger holds the camera or a refresh is due, the drift stands still. Returning
    // before the time is added keeps the pause out of driftElapsed.
    if (gesture().controlsUITouch != nullptr || cameraNeedsRefresh)
    {
        return result;
    }

    // With frames of 0.016 s and a fresh wait of 0.1 s, the wait runs out on the seventh frame. By
    // then 0.112 s have gathered, and the step is cut to 0.1 s.
    driftElapsed += time.real;
    driftWait -= time.real;
    if (driftWait > 0.0f)
    {
        return result;
    }
    // A step covers the time since the last one; after a stall it does not jump.
    const float step = driftElapsed < DriftStep ? driftElapsed : DriftStep;
    driftElapsed = 0.0f;
    driftWait = DriftStep;
    // A false result means the tilt has arrived; that frame leaves the camera alone and picks the
    // next target below.
    if (cameraTiltInterpolator.update(step))
    {
        camera->setRotationX(cameraTilt.x);
        camera->setRotationY(cameraTilt.y);
        camera->updating = true;
        driftStepped = true;
        return result;
    }

    // On to the next tilt: whole degrees from -5 to 5 about x and y.
    const CCVector3 next(CCRandomTenths() * 10.0f - 5.0f, CCRandomTenths() * 10.0f - 5.0f, 0.0f);
    // The interpolator is given the address of cameraTilt, so its updates change the very vector
    // that is copied to the camera above.
    cameraTiltInterpolator.setup(&cameraTilt, next, true);
    cameraTiltInterpolator.deleteCallbacks();
    return result;
}

bool SceneLogin::updateCamera(const CCTime &time)
{
    const bool moved = CCSceneAppUI::updateCamera(time);
    // If the camera is still updating after the base call, something besides the drift is moving
    // it, and the frame has to count as movement.
    const bool stepOnly = driftStepped && !camera->updating;
    driftStepped = false;
    // The step is drawn by this frame; until the next one nothing moves.
    return moved && !stepOnly;
}

// The sooner of the drift's and the base class's next update. With driftWait at 0.06 and a base
// answer of 2, the engine is told 0.06; a drift on hold leaves the base answer to decide.
double SceneLogin::nextUpdateIn() const
{
    const double drift = gesture().controlsUITouch != nullptr || cameraNeedsRefresh ? CCEngine::Never
                         : driftWait > 0.0f                                          ? static_cast<double>(driftWait)
                                                                                      : 0.0;
    const double base = CCSceneAppUI::nextUpdateIn();
    return drift < base ? drift : base;
}

bool SceneLogin::render(CCCameraBase *, int, bool)
{
    return false;
}

bool SceneLogin::touchCameraRotating(float x, float y)
{
    const bool result = CCSceneAppUI::touchCameraRotating(x, y);
    // The drift goes on from where the user left the camera.
    cameraTilt = camera->getRotation();
    cameraTilt.z = 0.0f;
    // The target is read before setup replaces it: the drift keeps its old goal and starts afresh
    // towards it from the new rotation.
    const CCVector3 target(cameraTiltInterpolator.x.target, cameraTiltInterpolator.y.target, 0.0f);
    cameraTiltInterpolator.setup(&cameraTilt, target, true);
    return result;
}
