// The scene every screen of the application derives from: its own camera, a list of touchable
// tiles, and the touch behaviour that turns a finger into tile presses, camera drags with
// rubber-band edges, momentum flicks, page swipes and two-finger rotation.
#ifndef CCSCENEAPPUI_H
#define CCSCENEAPPUI_H

#include "Scenes/CCSceneBase.h"
#include "Tools/CCCallbacks.h"

class CCCameraAppUI;
class CCSceneCollideable;
class CCTile3D;
class CCTile3DScrollBar;
struct CCScreenTouch;

class CCSceneAppUI : public CCSceneBase, public virtual CCLazyCallback
{
public:
    CCSceneAppUI();
    ~CCSceneAppUI() override;

    void destruct() override;
    void setup() override;
    bool updateControls(const CCTime &time) override;
    bool handleTouches(const CCScreenTouches &touch1, const CCScreenTouches &touch2, const CCTime &time) override;
    bool updateScene(const CCTime &time) override;
    bool updateCamera(const CCTime &time) override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    void renderOctreeObject(CCSceneObject *object, CCCameraBase *camera, int pass, bool alpha) override;
    // The widgets are drawn with the scene's own camera, in its view.
    void render2DBackground(int cameraIndex) override;
    void render2DForeground(int cameraIndex) override;
    void beginOrientationUpdate() override;
    void finishOrientationUpdate() override;

    // Held, and begun inside this scene's view.
    virtual bool touchAllowed(const CCScreenTouches &touch);
    virtual bool twoTouchAction(const CCScreenTouches &touch1, const CCScreenTouches &touch2);
    virtual void touchPressed(const CCScreenTouches &touch);
    virtual void twoTouchPressed(const CCScreenTouches &touch1, const CCScreenTouches &touch2);
    virtual bool touchPressedTiles(const CCScreenTouches &touch);
    // Past the movement threshold: the movement made so far is added to delta at once.
    virtual bool touchMovementAllowed(const CCScreenTouches &touch, float delta[2]);
    virtual bool touchMoving(const CCScreenTouches &touch, const float delta[2]);
    virtual bool touchReleased(const CCScreenTouches &touch, int touchAction);
    // 2: a tile took the event; 1: a tile was hit; 0: nothing was hit.
    virtual int handleTilesTouch(const CCScreenTouches &touch, int touchAction);
    virtual bool touchCameraMoving(const CCScreenTouches &touch, float x, float y);
    virtual bool touchCameraZooming(float amount);
    virtual bool touchCameraRotating(float x, float y);
    virtual bool touchReleaseSwipe(const CCScreenTouches &touch);
    virtual void refreshCameraView();
    // Brings the camera back inside the scene's limits (the default centres it).
    virtual void lockCameraView();
    virtual void scrollCameraToTop();
    // Turns the camera back to face the scene square on, 45 degrees a second about each axis,
    // while no finger holds the scene.
    void straightenCamera(const CCTime &time);
    // The look-at height that brings the top edge nearest the top of the view (seen from
    // lookAtY) to the top of the view; among the tiles' edges, and extra's when given.
    float lookAtNearestTopEdge(float lookAtY, const CCSceneCollideable *extra) const;
    // The edges of an item laid out about its centre.
    static float TopEdge(const CCSceneCollideable *item);
    static float BottomEdge(const CCSceneCollideable *item);

    CCCameraAppUI *camera = nullptr;
    bool cameraCentred = false;
    bool momentum = false;
    float sceneLeft = 0.0f, sceneRight = 0.0f, sceneTop = 0.0f, sceneBottom = 0.0f;
    // Owned; run when the view is laid out again after an orientation change.
    CCList<CCLambdaCallback *> resizeCallbacks;
    bool cameraNeedsRefresh = false;
    CCScreenTouch *controlsUITouch = nullptr;
    bool controlsMoving = false;
    bool controlsMovingVertical = false;
    CCTile3DScrollBar *scrollBar = nullptr;
    // Touch-dispatch order; the tiles themselves are objects of the scene.
    CCList<CCTile3D *> tiles;

private:
    // The camera at that position of the engine's list is this scene's own.
    bool isOwnCamera(int cameraIndex) const;
};

#endif
