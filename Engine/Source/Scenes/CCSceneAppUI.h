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
class CCTile3DButton;
class CCTile3DScrollBar;
struct CCScreenTouch;
struct CCInputEvent;
struct CCTouchLine;

// What the scene's finger is doing. Only CCSceneAppUI changes it; scenes read it through
// gesture().
struct CCGestureState
{
    // Pressed inside the view: the touch is tracked until it ends.
    void track(CCScreenTouch *touch) { controlsUITouch = touch; }
    // Past the movement threshold: from now on the camera follows, along one axis.
    void startDrag(bool vertical)
    {
        controlsMoving = true;
        controlsMovingVertical = vertical;
    }
    // The tracked touch has ended. The axis of the last drag is kept: a quick tap after a
    // sideways drag is still read as one when its release is judged.
    void end()
    {
        controlsMoving = false;
        controlsUITouch = nullptr;
    }

    // The touch handle (of the touch state) the scene follows, or null.
    CCScreenTouch *controlsUITouch = nullptr;
    bool controlsMoving = false;
    bool controlsMovingVertical = false;
    // A flick is coasting; the view settles once it stops.
    bool momentum = false;
    // Above 0 while the camera travels to a place the scene picked, at this speed.
    float travelSpeed = 0.0f;
};

// How a scene's view answers a drag and its release. The default is a view dragged either way
// that coasts after a quick vertical flick, turns half a page after a quick sideways one, and
// goes back to the centre when let go. Scenes set what differs, once or as their state changes.
struct CCSceneGestures
{
    enum Drag
    {
        // Starts past either threshold and follows the larger movement.
        Drag_Free,
        // Starts past either threshold and always scrolls up and down.
        Drag_Vertical,
        // Starts only past the vertical threshold: sideways movement stays a press of the tiles.
        Drag_VerticalOnly,
    };
    enum Release
    {
        // Nothing: the release only settles the view.
        Release_None,
        // Up and down: the view coasts on with the finger's recent speed, rubber-banded at the
        // limits. Sideways it stays.
        Release_Coast,
        // The view turns half a page the way the finger went.
        Release_Page,
    };
    enum Settle
    {
        // Back to the centre of the scene.
        Settle_Centre,
        // The row (tile or banner) whose top edge is nearest the top of the view goes to the
        // top, inside the limits.
        Settle_Row,
    };

    Drag drag = Drag_Free;
    // A quick release (held less than half a second) after a drag along each axis. A scene
    // with neither takes no releases: they go on to the scenes behind it.
    Release verticalRelease = Release_Coast;
    Release horizontalRelease = Release_Page;
    Settle settle = Settle_Centre;
    // False: drags never move the view (the tiles still see them), nor do two fingers turn it.
    bool cameraFollows = true;
    // sceneLeft and sceneRight are the content's edges rather than limits of the look-at: the
    // view keeps its own half width inside them.
    bool sidewaysLimitsAreEdges = false;
    // While no finger holds the scene, the camera turns back to face it square on.
    bool straighten = false;
    // Pull to refresh, for a scene that sets refreshTile: pulled down until the view's top
    // reaches the banner's top edge, held more than half a second and let go, the scene's
    // pulledToRefresh runs. False while the scene has nothing to refresh.
    bool pullToRefresh = true;
};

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
    // A wheel or key step's settle still to come keeps frames running: its wait counts frame
    // time, so the engine must not rest through it.
    double nextUpdateIn() const override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    bool drawsWith(const CCCameraBase *drawing) const override;
    // The widgets are drawn with the scene's own camera, in its view.
    void render2DBackground(int cameraIndex) override;
    void render2DForeground(int cameraIndex) override;
    void beginOrientationUpdate() override;
    void finishOrientationUpdate() override;
    // The wheel scrolls the scene under the pointer, keys the scene on top, through the same
    // camera moves as a drag: Up, Down, Page Up, Page Down, Home and End scroll, Refresh pulls,
    // Back is the back step and Enter presses enterTile.
    bool handleInput(const CCInputEvent &event) override;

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
    // What the tiles made of a touch, worst to best; the values are the ones the scenes have
    // always compared against.
    enum TilesTouch
    {
        TilesTouch_Missed = 0, // the ray hit no tile
        TilesTouch_Hit = 1,    // a tile was hit but none took the event
        TilesTouch_Taken = 2,  // a tile took the event: the camera leaves it alone
    };
    virtual TilesTouch handleTilesTouch(const CCScreenTouches &touch, int touchAction);
    // A finger's drag: the camera follows along the drag's axis, and a pull lights the
    // refresh banner once letting go would refresh.
    virtual bool touchCameraMoving(const CCScreenTouches &touch, float x, float y);
    virtual bool touchCameraZooming(float amount);
    virtual bool touchCameraRotating(float x, float y);
    // A quick release after a drag: as gestures.verticalRelease or horizontalRelease say.
    virtual bool touchReleaseSwipe(const CCScreenTouches &touch);
    virtual void refreshCameraView();
    // Brings the camera back inside the scene's limits, as gestures.settle says.
    virtual void lockCameraView();
    virtual void scrollCameraToTop();

    // The camera's moves, whatever drives them: a finger's drag and its release now, and a
    // wheel notch or a key the same way, with the same limits, rubber band and settle.
    // Moves the view as a finger moving by amount (a fraction of the view's visible height,
    // or width) would: one to one inside the limits, at half speed beyond them.
    void moveCamera(bool vertical, float amount);
    // Coasts on from a vertical speed (a fraction of the view's height a frame), at most a
    // quarter of the view past the limits; the view settles once it stops.
    void coastCamera(float speed);
    // Half a page forward (down the content, or to the right) or back (pages below 0).
    void turnPage(bool vertical, int pages);
    // Sends the camera to its pending look-at at the given speed, whoever holds the scene,
    // until it stops.
    void travelCamera(float speed);

    // What the finger is doing; only this class changes it.
    const CCGestureState &gesture() const { return gestureState; }

    // The look-at height that brings the top edge nearest the top of the view (seen from
    // lookAtY) to the top of the view; among the tiles' edges, and extra's when given.
    float lookAtNearestTopEdge(float lookAtY, const CCSceneCollideable *extra) const;
    // The edges of an item laid out about its centre.
    static float TopEdge(const CCSceneCollideable *item);
    static float BottomEdge(const CCSceneCollideable *item);

    CCCameraAppUI *camera = nullptr;
    bool cameraCentred = false;
    float sceneLeft = 0.0f, sceneRight = 0.0f, sceneTop = 0.0f, sceneBottom = 0.0f;
    // Owned; run when the view is laid out again after an orientation change.
    CCList<CCLambdaCallback *> resizeCallbacks;
    bool cameraNeedsRefresh = false;
    CCTile3DScrollBar *scrollBar = nullptr;
    // Touch-dispatch order; the tiles themselves are objects of the scene.
    CCList<CCTile3D *> tiles;
    // The tile of tiles nearest along the touch's line (the first in tiles at equal distance),
    // with the point where the line meets it; null when the line meets none.
    CCSceneCollideable *pickTile(const CCTouchLine &line, CCVector3 &hitPosition);
    CCSceneGestures gestures;
    // The pull-to-refresh banner above the content (an object of the scene, in tiles), or null;
    // refreshing while its refresh is under way.
    CCTile3DButton *refreshTile = nullptr;
    bool refreshing = false;
    // The tile the Enter key presses (an object of the scene), or null.
    CCTile3D *enterTile = nullptr;

    // How long the view waits after the last wheel or key step before it settles.
    static constexpr float InputSettleDelay = 0.2f;
    // Page Up and Page Down move the view by this share of its height.
    static constexpr float PageFraction = 0.9f;

protected:
    // The view has moved by a drag, a wheel or a key (before it is marked for updating).
    virtual void cameraMoved() {}
    // Pulled to refresh: refreshing is already set; start the refresh.
    virtual void pulledToRefresh() {}
    // Turns the camera back to face the scene square on, 45 degrees a second about each axis,
    // while no finger holds the scene.
    void straightenCamera(const CCTime &time);
    // The settle of Settle_Row; keepAboveBottom false lets the row go below sceneBottom.
    void settleOnRow(bool keepAboveBottom);
    // The wheel's pointer lies in this scene's view.
    bool pointerInView(const CCInputEvent &event) const;
    // Wheel and keys may scroll the view: it follows drags, no finger holds it and the content is
    // taller than the view.
    bool scrollsByInput() const;
    // A wheel or key step up or down (amount as for moveCamera), or a jump to a look-at height;
    // the view settles InputSettleDelay after the last one.
    void stepByInput(float amount);
    void jumpByInput(float lookAtY);
    // The refresh a pull would start, from a key: once, with the banner in view.
    bool refreshByInput();

private:
    // The camera at that position of the engine's list is this scene's own.
    bool isOwnCamera(int cameraIndex) const;
    // The refresh banner, while a pull held that long could refresh.
    CCTile3DButton *pullBanner(float timeHeld) const;
    // Whether the view's top has reached the banner's top edge.
    bool pullRevealed(const CCTile3DButton *banner, bool orAt) const;

    // The settle after wheel and key steps: seconds left, and whether the wait has started (it
    // starts with the frame after a step, so a long frame that brought the step does not count).
    void settleAfterInput();
    // The look-at that brings the next top edge beyond lookAtY (direction 1 up, -1 down) to the
    // top of the view; lookAtY itself when there is none.
    float lookAtNextTopEdge(float lookAtY, int direction) const;
    float inputSettle = 0.0f;
    bool inputSettleWaiting = false;
    float inputStartY = 0.0f;

    CCGestureState gestureState;
};

#endif
