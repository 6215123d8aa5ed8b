// An engine without GL driven frame by frame with the fake clock: a 480 x 720 screen, the
// touch state fed by a desktop mouse, and scenes whose cameras are updated as the render
// pass would, so touches are projected and picked exactly as in the program.
#ifndef SCENEFIXTURE_H
#define SCENEFIXTURE_H

#include "CCAppManager.h"
#include "Objects/CCTile3DButton.h"
#include "RenderingFixture.h"
#include "Scenes/CCSceneAppUI.h"
#include "Tools/CCCameraAppUI.h"
#include "Tools/CCDeviceControls.h"

#include <string>
#include <vector>

// Runs a function when called back.
struct FunctionCallback : CCLambdaCallback
{
    explicit FunctionCallback(std::function<void()> function) : function(std::move(function)) {}
    void run() override { function(); }
    std::function<void()> function;
};

// A tile button that keeps every touch action it is offered.
struct RecordingTile : CCTile3DButton
{
    explicit RecordingTile(CCSceneBase *scene) : CCTile3DButton(scene) {}
    bool handleTouch(const CCTouchLine &line, CCSceneCollideable *hitObject, const CCVector3 &hitPosition,
                     const CCScreenTouches &touch, int touchAction) override
    {
        if (hitObject == this || touching || touchAction >= 4)
        {
            actions.push_back(touchAction);
        }
        return CCTile3DButton::handleTouch(line, hitObject, hitPosition, touch, touchAction);
    }
    std::vector<int> actions;
};

// A scrolling scene: the look-at may range over [sceneBottom, sceneTop] vertically and is
// clamped back into it when the finger lets go, as the application's list scenes do.
struct ScrollScene : CCSceneAppUI
{
    void refreshCameraView() override
    {
        sceneTop = top;
        sceneBottom = bottom;
        sceneLeft = sceneRight = 0.0f;
    }
    void lockCameraView() override
    {
        if (gesture().momentum || camera == nullptr)
        {
            return;
        }
        CCVector3 &pending = camera->targetLookAtPending;
        pending.y = pending.y > sceneTop ? sceneTop : (pending.y < sceneBottom ? sceneBottom : pending.y);
        camera->updating = true;
    }
    // Adds a tile of the given size at (x, y, z), listed for touches.
    RecordingTile *addTile(float x, float y, float z, float width, float height)
    {
        RecordingTile *tile = new RecordingTile(this);
        tile->setupTile(width, height);
        tile->setPosition(x, y, z);
        tiles.add(tile);
        return tile;
    }
    float top = 0.0f, bottom = 0.0f;
};

class SceneFixture : public RenderingFixture
{
protected:
    void SetUp() override
    {
        RenderingFixture::SetUp();
        CCAppManager::SetOrientation(0.0f, false);
        CCControls::SetSurfaceSize(480.0f, 720.0f);
        engine->controls = controls = new CCDeviceControls();
        engine->skipRender = true;
    }
    void TearDown() override
    {
        CCAppManager::SetOrientation(0.0f, false);
        RenderingFixture::TearDown();
    }

    // Adds the scene with its camera already at rest, 100 units wide (150 high) at z = 0.
    template <typename Scene> Scene *addScene(Scene *scene)
    {
        engine->addScene(scene);
        scene->camera->setCameraWidth(100.0f, false);
        scene->refreshCameraView();
        frame();
        return scene;
    }

    // One host paint, then the cameras' update of the render pass (which has no GL to draw).
    void frame(double seconds = 0.02)
    {
        clock.seconds += seconds;
        engine->updateNativeThread();
        engine->updateEngineThread();
        for (CCCameraBase *camera : engine->cameras)
        {
            camera->update();
        }
    }
    void frames(int count, double seconds = 0.02)
    {
        for (int i = 0; i < count; ++i)
        {
            frame(seconds);
        }
    }

    // The mouse, in the view's pixels.
    void press(float x, float y)
    {
        mouse.x = x;
        mouse.y = y;
        controls->mousePress(mouse);
    }
    void move(float x, float y)
    {
        mouse.x = x;
        mouse.y = y;
        controls->mouseMove(mouse);
    }
    void release() { controls->mouseRelease(mouse); }

    CCDeviceControls *controls = nullptr;
    CCScreenTouch mouse;
};

#endif
