/*
 * Turns touches, wheel steps and keys into tile presses and movements of a camera that the scene
 * creates and owns. Each frame updateControls offers the touch to the widgets, then to
 * handleTouches, which tries the tiles before the camera. Drags, flicks and keys write a pending
 * look-at, and updateCamera eases the camera towards it. The sceneLeft, sceneRight, sceneTop and
 * sceneBottom limits are shared by the dragging, coasting and settling code, so refreshCameraView
 * has to set them before lockCameraView brings the view back inside. Wheel and key steps settle
 * after a short delay rather than on a release.
 */
#include "CCSceneAppUI.h"

#include "CCAppManager.h"
#include "CCEngine.h"
#include "Objects/CCTile3D.h"
#include "Objects/CCTile3DButton.h"
#include "Objects/CCTile3DScrollBar.h"
#include "Rendering/CCModelText.h"
#include "Tools/CCCameraAppUI.h"
#include "Tools/CCControls.h"
#include "Tools/CCInputEvents.h"
#include "Tools/CCMathTools.h"
#include "Tools/CCOctree.h"

#include <math.h>

CCSceneAppUI::CCSceneAppUI()
{
}

CCSceneAppUI::~CCSceneAppUI()
{
}

void CCSceneAppUI::destruct()
{
    CCDeleteList(resizeCallbacks);
    if (camera != nullptr)
    {
        // The camera leaves the engine's list before it is deleted, so the list keeps no pointer
        // to freed memory. A scene that outlives the engine skips this.
        if (gEngine != nullptr)
        {
            gEngine->cameras.remove(camera);
        }
        delete camera;
        camera = nullptr;
    }
    // The list holds plain pointers to tiles that belong to the scene's objects. It is emptied
    // here without deleting them, before the base class tears down.
    tiles.clear();
    scrollBar = nullptr;
    refreshTile = nullptr;
    enterTile = nullptr;
    CCSceneBase::destruct();
}

void CCSceneAppUI::setup()
{
    // A second setup keeps the existing camera and only applies the width and the view again, so
    // the engine's list gets it once.
    if (camera == nullptr)
    {
        camera = new CCCameraAppUI();
        if (gEngine != nullptr)
        {
            // The length is read before the add, so it equals the position the camera is about to
            // take.
            camera->index = gEngine->cameras.length;
            gEngine->cameras.add(camera);
        }
        camera->setViewport(0.0f, 0.0f, 1.0f, 1.0f, -1);
    }
    camera->setCameraWidth(100.0f, true);
    // Limits first, then the lock: a row settle clamps the look-at to the limits that
    // refreshCameraView has just set.
    refreshCameraView();
    lockCameraView();
}

bool CCSceneAppUI::updateControls(const CCTime &time)
{
    // From an orientation change until updateCamera has rebuilt the view, touches are ignored,
    // since the limits and positions they would be judged against are out of date.
    if (camera == nullptr || !camera->isScreenCamera() || cameraNeedsRefresh)
    {
        return false;
    }
    // Widgets lie over the scene: a touch that is not already working the scene goes to them
    // first, and one they take never reaches the tiles or the camera.
    if (gestureState.controlsUITouch == nullptr && handleWidgetsTouch(camera->cameraTouches[0]))
    {
        return true;
    }
    if (handleTouches(camera->cameraTouches[0], camera->cameraTouches[1], time))
    {
        return true;
    }
    return CCSceneBase::updateControls(time);
}

// Returns true when the touch was used. It has three cases, tested in this order: two fingers
// down, one finger down, and a tracked touch that is no longer held. In the last case the release
// is reported once and tracking ends.
bool CCSceneAppUI::handleTouches(const CCScreenTouches &touch1, const CCScreenTouches &touch2, const CCTime &)
{
    // Two fingers: the second takes over from the first and turns the view.
    if (touch1.usingTouch != nullptr && touch2.usingTouch != nullptr)
    {
        if (!touchAllowed(touch1))
        {
            return false;
        }
        // The tiles are told that the first finger is lost before the second is tracked, so a
        // press begun with one finger does not fire when the view starts to turn.
        if (gestureState.controlsUITouch == touch1.usingTouch)
        {
            touchReleased(touch1, touch_lost);
        }
        if (gestureState.controlsUITouch != touch2.usingTouch)
        {
            twoTouchPressed(touch1, touch2);
        }
        return twoTouchAction(touch1, touch2);
    }

    if (touch2.timeReleased > 0.0f && touchAllowed(touch1))
    {
        // This also holds when the second of two fingers has lifted: the first is then tracked
        // afresh as a new press.
        if (gestureState.controlsUITouch != touch1.usingTouch)
        {
            touchPressed(touch1);
        }
        // A copy, because touchMovementAllowed replaces it with the whole movement so far on the
        // frame the drag starts. Later frames take the controlsMoving branch and use the frame's
        // own movement.
        float delta[2] = {touch1.delta[0], touch1.delta[1]};
        if (gestureState.controlsMoving)
        {
            return touchMoving(touch1, delta);
        }
        if (!touchMovementAllowed(touch1, delta))
        {
            return touchPressedTiles(touch1);
        }
        return touchMoving(touch1, delta);
    }

    // The tracked touch has ended or left the view.
    if (gestureState.controlsUITouch == nullptr)
    {
        return false;
    }
    bool result = false;
    // A handle that matches lastTouch ended normally and may press a tile or flick the view.
    // Otherwise the touch counts as lost, and the result stays false.
    if (gestureState.controlsUITouch == touch1.lastTouch)
    {
        result = touchReleased(touch1, touch_released);
    }
    else
    {
        touchReleased(touch1, touch_lost);
    }
    // The release comes first because a flick sets momentum there, and lockCameraView then leaves
    // the coasting view alone. In the other order the settle would run before the coast had been
    // asked for.
    lockCameraView();
    gestureState.end();
    return result;
}

bool CCSceneAppUI::updateScene(const CCTime &time)
{
    return CCSceneBase::updateScene(time);
}

double CCSceneAppUI::nextUpdateIn() const
{
    return inputSettle > 0.0f ? 0.0 : CCSceneBase::nextUpdateIn();
}

bool CCSceneAppUI::updateCamera(const CCTime &time)
{
    if (camera == nullptr)
    {
        return false;
    }
    if (gestures.straighten)
    {
        straightenCamera(time);
    }
    if (inputSettle > 0.0f)
    {
        // The first frame after a step only marks the wait as started. With a delay of 0.2 and a
        // time.delta of 0.1, the second frame leaves 0.1 and the third reaches 0 and settles the
        // view.
        if (!inputSettleWaiting)
        {
            inputSettleWaiting = true;
        }
        else
        {
            // The clamped frame time: a stall between two notches does not end the wait.
            inputSettle -= time.delta;
            if (inputSettle <= 0.0f)
            {
                settleAfterInput();
            }
        }
    }
    // A finger on the screen drags the view closely; a coasting or settling view eases, and a
    // journey goes at its own speed.
    float speed = 20.0f;
    if (gestureState.travelSpeed > 0.0f)
    {
        speed = gestureState.travelSpeed;
    }
    else if (gestureState.controlsUITouch == nullptr || gestureState.momentum)
    {
        speed = 1.5f;
    }
    // True means the camera is still on its way. The code after this block therefore runs only on
    // frames where it is at rest, and that is where a journey, a coast or a pending refresh is
    // finished.
    if (camera->interpolateCamera(time.delta, speed))
    {
        if (scrollBar != nullptr)
        {
            scrollBar->updatePosition(camera);
        }
        return true;
    }

    gestureState.travelSpeed = 0.0f;
    bool changed = false;
    if (gestureState.momentum)
    {
        // Cleared before the lock, because lockCameraView returns at once while momentum is set.
        gestureState.momentum = false;
        lockCameraView();
        changed = true;
    }
    if (cameraNeedsRefresh)
    {
        // The rebuild waits until the camera is at rest. Clearing the flag lets updateControls and
        // scrollsByInput accept input again.
        cameraNeedsRefresh = false;
        refreshCameraView();
        lockCameraView();
        changed = true;
    }
    return changed;
}

bool CCSceneAppUI::render(CCCameraBase *drawing, int pass, bool alpha)
{
    if (drawing != camera)
    {
        return false;
    }
    renderObjects(drawing, pass, alpha);
    return true;
}

bool CCSceneAppUI::drawsWith(const CCCameraBase *drawing) const
{
    return camera != nullptr && drawing == camera;
}

bool CCSceneAppUI::isOwnCamera(int cameraIndex) const
{
    // The range is tested before the list is indexed, so an index of -1 or one past the end gives
    // false.
    return camera != nullptr && gEngine != nullptr && cameraIndex >= 0 && cameraIndex < gEngine->cameras.length &&
           gEngine->cameras.items[cameraIndex] == camera;
}

void CCSceneAppUI::render2DBackground(int cameraIndex)
{
    if (isOwnCamera(cameraIndex))
    {
        renderWidgets(false);
    }
    // The children get the index even when the camera is not this scene's, so their drawing does
    // not depend on the test above.
    for (int i = 0; i < childScenes.length; ++i)
    {
        childScenes.items[i]->render2DBackground(cameraIndex);
    }
}

void CCSceneAppUI::render2DForeground(int cameraIndex)
{
    if (isOwnCamera(cameraIndex))
    {
        renderWidgets(true);
    }
    for (int i = 0; i < childScenes.length; ++i)
    {
        childScenes.items[i]->render2DForeground(cameraIndex);
    }
}

void CCSceneAppUI::beginOrientationUpdate()
{
    if (camera == nullptr || !camera->isScreenCamera())
    {
        return;
    }
    camera->refreshViewport();
    // Read before setCameraWidth, which works out the height again from the same width and the
    // refreshed viewport. The difference between the two heights is needed below.
    const float oldHeight = camera->cameraHeight;
    camera->setCameraWidth(camera->cameraWidth, true);
    // The look-at is the middle of the view, so it moves by half the change in height. Going from
    // a height of 150 to 60 adds 45: the top was 75 above the old look-at and is 30 above the new
    // one, which is the same place. A centred view keeps its look-at.
    if (!cameraCentred)
    {
        // Keep the top edge of the view where it was.
        camera->targetLookAtPending.y += (oldHeight - camera->cameraHeight) * 0.5f;
    }
    // Run after the camera has its new size, so that a callback reading the camera sees the new
    // measurements.
    for (int i = 0; i < resizeCallbacks.length; ++i)
    {
        resizeCallbacks.items[i]->run();
    }
    cameraNeedsRefresh = true;
}

void CCSceneAppUI::finishOrientationUpdate()
{
    if (camera != nullptr && camera->isScreenCamera())
    {
        // Set again because updateCamera may already have cleared the flag raised by
        // beginOrientationUpdate.
        cameraNeedsRefresh = true;
    }
}

bool CCSceneAppUI::touchAllowed(const CCScreenTouches &touch)
{
    // Only the place where the touch began is tested, so a drag that wanders out of the view goes
    // on working the scene.
    return touch.usingTouch != nullptr && touch.startPosition[0] >= 0.0f && touch.startPosition[0] <= 1.0f &&
           touch.startPosition[1] >= 0.0f && touch.startPosition[1] <= 1.0f;
}

bool CCSceneAppUI::twoTouchAction(const CCScreenTouches &touch1, const CCScreenTouches &)
{
    // The first finger's movement alone sets the turn; the second finger only has to be down.
    return touchCameraRotating(touch1.delta[0], touch1.delta[1]);
}

void CCSceneAppUI::touchPressed(const CCScreenTouches &touch)
{
    gestureState.track(touch.usingTouch);
}

void CCSceneAppUI::twoTouchPressed(const CCScreenTouches &, const CCScreenTouches &touch2)
{
    gestureState.track(touch2.usingTouch);
}

bool CCSceneAppUI::touchPressedTiles(const CCScreenTouches &touch)
{
    return handleTilesTouch(touch, touch_pressed) == TilesTouch_Taken;
}

bool CCSceneAppUI::touchMovementAllowed(const CCScreenTouches &touch, float delta[2])
{
    // The total movement is compared, not the frame's, so a slow drag still passes the threshold
    // in the end.
    const float travelX = fabsf(touch.totalDelta[0]), travelY = fabsf(touch.totalDelta[1]);
    const bool sidewaysStarts = gestures.drag != CCSceneGestures::Drag_VerticalOnly;
    if ((sidewaysStarts && travelX > CCControls::thresholdX) || travelY > CCControls::thresholdY)
    {
        // The axis is fixed here for the whole drag. In a free drag a total of 0.03 across and
        // 0.05 up or down gives a vertical one, and equal amounts give a sideways one.
        gestureState.startDrag(gestures.drag == CCSceneGestures::Drag_Free ? travelX < travelY : true);
        // The movement made before the threshold was passed is applied at once. The total
        // already holds this frame's movement; adding it to the frame's delta would count that
        // twice and put the content ahead of the finger.
        delta[0] = touch.totalDelta[0];
        delta[1] = touch.totalDelta[1];
        return true;
    }
    return false;
}

bool CCSceneAppUI::touchMoving(const CCScreenTouches &touch, const float delta[2])
{
    // The tiles see the movement before the camera does. A tile that was merely hit does not stop
    // the view; one that takes the event does.
    const TilesTouch result = handleTilesTouch(
        touch, gestureState.controlsMovingVertical ? touch_movingVertical : touch_movingHorizontal);
    if (result == TilesTouch_Taken)
    {
        return true;
    }
    return touchCameraMoving(touch, delta[0], delta[1]);
}

bool CCSceneAppUI::touchReleased(const CCScreenTouches &touch, int touchAction)
{
    // The pull is judged before the tiles hear of the release. pullBanner gives null once
    // refreshing is set, so a refresh under way is not started a second time.
    CCTile3DButton *banner = pullBanner(touch.timeHeld);
    if (banner != nullptr && pullRevealed(banner, true))
    {
        refreshing = true;
        pulledToRefresh();
        // Rebuilds the limits with refreshing set, so that a scene overriding this can make room
        // for the banner before the view settles.
        refreshCameraView();
    }
    const TilesTouch result = handleTilesTouch(touch, touchAction);
    if (result == TilesTouch_Taken)
    {
        return true;
    }
    // A lost touch stops here, so it cannot coast the view or turn a page.
    if (touchAction == touch_released)
    {
        return touchReleaseSwipe(touch);
    }
    return false;
}

CCSceneCollideable *CCSceneAppUI::pickTile(const CCTouchLine &line, CCVector3 &hitPosition)
{
    // Only the tiles in the tree's leaves along the line can be hit, however long the list.
    const CCList<CCSceneCollideable *> &near = CCOctreeScanSegment(line.start, line.end);
    CCSceneCollideable *picked = nullptr;
    int pickedIndex = -1;
    float best = 0.0f;
    for (int i = 0; i < near.length; ++i)
    {
        CCSceneCollideable *candidate = near.items[i];
        CCVector3 hit;
        // Testing one candidate at a time gives each its own hit point, which the comparison of
        // distances and the tie rule need.
        if (CCFindClosestHit(&candidate, 1, line.start, line.end, hit, true, COLLISION_UI, false) == nullptr)
        {
            continue;
        }
        const CCVector3 along(hit.x - line.start.x, hit.y - line.start.y, hit.z - line.start.z);
        // The squared distance is enough for comparing and saves a square root.
        const float distance = along.x * along.x + along.y * along.y + along.z * along.z;
        // Farther candidates are dropped before the walk through tiles, which is the costly part
        // for a long list.
        if (picked != nullptr && distance > best)
        {
            continue;
        }
        // The nearest wins; at the same distance, the first in the touch order.
        // (Other scenes' tiles share the tree.)
        int index = -1;
        for (int t = 0; t < tiles.length && index < 0; ++t)
        {
            index = static_cast<CCSceneCollideable *>(tiles.items[t]) == candidate ? t : -1;
        }
        // An index of -1 means the candidate is not one of this scene's tiles. On a tie between
        // tiles 4 and 2, tile 2 wins whichever the tree listed first.
        if (index < 0 || (picked != nullptr && distance == best && index > pickedIndex))
        {
            continue;
        }
        picked = candidate;
        pickedIndex = index;
        best = distance;
        // Written only for an accepted candidate, so when null is returned the caller's value is
        // untouched.
        hitPosition = hit;
    }
    return picked;
}

CCSceneAppUI::TilesTouch CCSceneAppUI::handleTilesTouch(const CCScreenTouches &touch, int touchAction)
{
    // project3D has to succeed before the near, far and plane points are read, as they come from
    // this projection.
    if (camera == nullptr || !camera->project3D(touch.position[0], touch.position[1]))
    {
        return TilesTouch_Missed;
    }
    CCTouchLine line;
    line.start = camera->projectionNear;
    line.end = camera->projectionFar;

    CCVector3 hitPosition;
    CCSceneCollideable *hitObject = pickTile(line, hitPosition);
    if (hitObject == nullptr)
    {
        // With nothing hit the tiles are still asked, with a null hit object and the point on the
        // camera's projection plane.
        hitPosition = camera->projectionPlanePoint;
    }

    // The end of a touch goes on down the list even after a tile has taken it, so that later tiles
    // hear of it too. A press or a movement stops at the first taker.
    const bool everyTile = touchAction == touch_released || touchAction == touch_lost;
    bool handled = false;
    // A tile's callback may change the list, so it is walked against its current length.
    for (int i = 0; i < tiles.length; ++i)
    {
        if (tiles.items[i]->handleTouch(line, hitObject, hitPosition, touch, touchAction))
        {
            handled = true;
            if (!everyTile)
            {
                break;
            }
        }
    }
    if (handled)
    {
        return TilesTouch_Taken;
    }
    return hitObject != nullptr ? TilesTouch_Hit : TilesTouch_Missed;
}

bool CCSceneAppUI::touchCameraMoving(const CCScreenTouches &touch, float x, float y)
{
    if (!gestures.cameraFollows)
    {
        return false;
    }
    const bool vertical = gestureState.controlsMovingVertical;
    // The move comes first, because pullRevealed below reads the pending look-at that it changes.
    moveCamera(vertical, vertical ? y : x);
    const CCTile3DButton *banner = vertical ? pullBanner(touch.timeHeld) : nullptr;
    if (banner != nullptr)
    {
        // The banner lights up once letting go would refresh.
        banner->textModel->setColourAlpha(pullRevealed(banner, false) ? 1.0f : 0.25f, true);
    }
    return true;
}

void CCSceneAppUI::moveCamera(bool vertical, float amount)
{
    CCVector3 &pending = camera->targetLookAtPending;
    if (vertical)
    {
        // With a visible height of 100, an amount of 0.1 moves the look-at by 10, or by 5 once it
        // lies outside the limits. The test uses the position before the step, so the step that
        // crosses a limit is made at full size.
        float step = amount * camera->cameraVisibleHeight;
        // Beyond the limits the view follows at half speed: the rubber band.
        if (pending.y > sceneTop || pending.y < sceneBottom)
        {
            step *= 0.5f;
        }
        pending.y += step;
    }
    else
    {
        // With edges at 0 and 300 and a visible width of 100, the inset is 50 and the look-at
        // moves at full speed from 50 to 250.
        const float inset = gestures.sidewaysLimitsAreEdges ? camera->cameraVisibleWidth * 0.5f : 0.0f;
        float step = amount * camera->cameraVisibleWidth;
        if (pending.x < sceneLeft + inset || pending.x > sceneRight - inset)
        {
            step *= 0.5f;
        }
        // Subtracted, so the content follows the finger: a drag to the right moves the look-at to
        // the left.
        pending.x -= step;
    }
    cameraMoved();
    camera->updating = true;
}

CCTile3DButton *CCSceneAppUI::pullBanner(float timeHeld) const
{
    const bool armed = gestures.pullToRefresh && !refreshing && timeHeld > 0.5f;
    // May be null even when armed, as a scene need not have a banner. Callers test for that.
    return armed ? refreshTile : nullptr;
}

bool CCSceneAppUI::pullRevealed(const CCTile3DButton *banner, bool orAt) const
{
    // Uses the pending look-at rather than the place the camera has eased to, so the answer
    // follows the finger. With a height of 100 and a look-at of 20 the view's top is at 70: a
    // banner top at 70 counts for the release but does not light up yet.
    const float viewTop = camera->targetLookAtPending.y + camera->cameraVisibleHeight * 0.5f;
    const float bannerTop = TopEdge(banner);
    return orAt ? viewTop >= bannerTop : viewTop > bannerTop;
}

bool CCSceneAppUI::touchCameraZooming(float)
{
    // The base scene does not zoom. A wheel turned with Ctrl held ends up here, and false reports
    // it as not taken.
    return false;
}

bool CCSceneAppUI::touchCameraRotating(float x, float y)
{
    if (!gestures.cameraFollows)
    {
        return false;
    }
    // A movement across the whole view is worth 180 degrees. From 0, a movement of 0.1 gives -18
    // degrees, while 0.5 gives -90 and is clamped to -45.
    float rotationY = camera->getRotation().y + x * -180.0f;
    float rotationX = camera->getRotation().x + y * -180.0f;
    CCClampf(rotationY, -45.0f, 45.0f);
    CCClampf(rotationX, -45.0f, 45.0f);
    camera->setRotationY(rotationY);
    camera->setRotationX(rotationX);
    camera->updating = true;
    return true;
}

bool CCSceneAppUI::touchReleaseSwipe(const CCScreenTouches &touch)
{
    if (gestures.verticalRelease == CCSceneGestures::Release_None &&
        gestures.horizontalRelease == CCSceneGestures::Release_None)
    {
        return false;
    }
    if (touch.timeHeld >= 0.5f)
    {
        // A slow release makes no flick.
        return true;
    }
    const bool vertical = gestureState.controlsMovingVertical;
    // The movement of the whole touch along the axis of the last drag. For a page turn it must
    // exceed a tenth of the view; anything smaller turns nothing, yet the release still counts as
    // taken.
    const float travel = touch.totalDelta[vertical ? 1 : 0];
    switch (vertical ? gestures.verticalRelease : gestures.horizontalRelease)
    {
    case CCSceneGestures::Release_Coast:
    {
        float averageX = 0.0f, averageY = 0.0f;
        CCControls::averageLastDeltas(touch, averageX, averageY);
        if (vertical)
        {
            coastCamera(averageY);
        }
        break;
    }
    case CCSceneGestures::Release_Page:
        // Against the finger: up the screen is down the content, leftwards is to the right.
        if (travel < -0.1f)
        {
            turnPage(vertical, 1);
        }
        else if (travel > 0.1f)
        {
            turnPage(vertical, -1);
        }
        break;
    case CCSceneGestures::Release_None:
        break;
    }
    camera->updating = true;
    return true;
}

void CCSceneAppUI::coastCamera(float speed)
{
    // Keeps lockCameraView from pulling the view back until updateCamera finds the camera at rest.
    gestureState.momentum = true;
    CCVector3 &pending = camera->targetLookAtPending;
    const float height = camera->cameraVisibleHeight;
    // With a height of 100, a look-at of 0 and sceneTop at 20, a speed of 0.1 aims at 50. That is
    // 30 too far, so a quarter of the excess comes off, giving 42.5, inside the cap of 45. A speed
    // of 0.2 aims at 100, is reduced to 80 and capped at 45.
    float target = speed * height * 5.0f + pending.y;
    if (target > sceneTop)
    {
        target += (target - sceneTop) * -0.25f;
        const float limit = sceneTop + height * 0.25f;
        target = target < limit ? target : limit;
    }
    else if (target < sceneBottom)
    {
        target += (target - sceneBottom) * -0.25f;
        const float limit = sceneBottom - height * 0.25f;
        target = target > limit ? target : limit;
    }
    pending.y = target;
    camera->updating = true;
}

void CCSceneAppUI::turnPage(bool vertical, int pages)
{
    CCVector3 &pending = camera->targetLookAtPending;
    if (vertical)
    {
        // Content runs downwards, so a page forward lowers the look-at. No limit is applied here;
        // that is left to the settle.
        pending.y -= camera->cameraVisibleHeight * 0.5f * static_cast<float>(pages);
    }
    else
    {
        pending.x += camera->cameraVisibleWidth * 0.5f * static_cast<float>(pages);
    }
    camera->updating = true;
}

void CCSceneAppUI::travelCamera(float speed)
{
    // Takes precedence over the drag and easing speeds in updateCamera, which sets it back to 0
    // once the camera has stopped. A speed of 0 or less has no effect there.
    gestureState.travelSpeed = speed;
    camera->updating = true;
}

void CCSceneAppUI::refreshCameraView()
{
    // The base scene has no room to scroll: with top and bottom equal, scrollsByInput refuses the
    // wheel and the scrolling keys.
    sceneLeft = sceneRight = sceneTop = sceneBottom = 0.0f;
}

void CCSceneAppUI::lockCameraView()
{
    if (gestureState.momentum || camera == nullptr)
    {
        return;
    }
    if (gestures.settle == CCSceneGestures::Settle_Row)
    {
        settleOnRow(true);
        return;
    }
    camera->targetLookAtPending.x = 0.0f;
    camera->targetLookAtPending.y = 0.0f;
    camera->updating = true;
}

void CCSceneAppUI::settleOnRow(bool keepAboveBottom)
{
    CCVector3 &pending = camera->targetLookAtPending;
    pending.x = 0.0f;
    // A view below the content goes straight to the bottom limit, without looking for a row.
    if (pending.y < sceneBottom)
    {
        pending.y = sceneBottom;
    }
    else
    {
        // The banner is a row of its own while it reads "Refreshing".
        pending.y = lookAtNearestTopEdge(pending.y, refreshing ? refreshTile : nullptr);
    }
    // The nearest row may itself lie below the limit. With sceneBottom at -200, a row that asks
    // for -210 is held at -200, unless the caller allows it.
    if (keepAboveBottom && pending.y < sceneBottom)
    {
        pending.y = sceneBottom;
    }
    // The top is clamped last, so it wins if the two limits ever conflict.
    if (pending.y > sceneTop)
    {
        pending.y = sceneTop;
    }
    camera->updating = true;
}

void CCSceneAppUI::scrollCameraToTop()
{
    camera->targetLookAtPending.y = sceneTop;
    camera->updating = true;
}

void CCSceneAppUI::straightenCamera(const CCTime &time)
{
    if (gestureState.controlsUITouch != nullptr || camera == nullptr)
    {
        return;
    }
    CCVector3 rotation = camera->getRotation();
    // The step is scaled by the frame time, so the turn takes as long at any frame rate: about a
    // second from the 45 degrees that touchCameraRotating allows.
    if (CCToRotation(rotation.x, 0.0f, 45.0f * time.delta))
    {
        camera->setRotationX(rotation.x);
        camera->updating = true;
    }
    if (CCToRotation(rotation.y, 0.0f, 45.0f * time.delta))
    {
        camera->setRotationY(rotation.y);
        camera->updating = true;
    }
}

float CCSceneAppUI::lookAtNearestTopEdge(float lookAtY, const CCSceneCollideable *extra) const
{
    // With a visible height of 100 and a look-at of -25 the view's top is at 25. Among top edges
    // at 50, 20 and -10 the nearest is 20, and the look-at returned is -30.
    const float halfVisible = camera->cameraVisibleHeight * 0.5f;
    const float viewTop = lookAtY + halfVisible;
    const CCSceneCollideable *nearest = nullptr;
    float nearestDistance = 0.0f;
    const auto consider = [&](const CCSceneCollideable *item)
    {
        const float distance = fabsf(TopEdge(item) - viewTop);
        // Strictly less, so on a tie the item considered first is kept: extra, then the tiles in
        // list order.
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = item;
            nearestDistance = distance;
        }
    };
    if (extra != nullptr)
    {
        consider(extra);
    }
    for (const CCTile3D *tile : tiles)
    {
        consider(tile);
    }
    // With no tiles and no extra the look-at comes back unchanged.
    return nearest != nullptr ? TopEdge(nearest) - halfVisible : lookAtY;
}

float CCSceneAppUI::TopEdge(const CCSceneCollideable *item)
{
    // The bounds reach equally far to both sides of the position. An item at 10 with a bound of 5
    // has its top edge at 15 and its bottom edge at 5.
    return item->getPosition().y + item->collisionBounds.y;
}

float CCSceneAppUI::BottomEdge(const CCSceneCollideable *item)
{
    return item->getPosition().y - item->collisionBounds.y;
}

// ---------------------------------------------------------------------------------------------
// The wheel and the keys

bool CCSceneAppUI::pointerInView(const CCInputEvent &event) const
{
    // The near edges belong to the view and the far ones do not, so a pointer on the border
    // between two adjoining views lies in just one of them.
    return event.pointerKnown && camera != nullptr && event.x >= camera->viewportFractionX &&
           event.x < camera->viewportFractionX + camera->viewportFractionWidth &&
           event.y >= camera->viewportFractionY &&
           event.y < camera->viewportFractionY + camera->viewportFractionHeight;
}

bool CCSceneAppUI::scrollsByInput() const
{
    // While the view is being laid out again its limits are about to change.
    return camera != nullptr && gestures.cameraFollows && gestureState.controlsUITouch == nullptr &&
           !cameraNeedsRefresh && sceneTop > sceneBottom;
}

bool CCSceneAppUI::handleInput(const CCInputEvent &event)
{
    if (camera == nullptr || !camera->isScreenCamera())
    {
        return false;
    }
    // Logical pixels to a share of this view's height.
    const float perPixel = CCControls::inverseHeight * camera->inverseViewportHeight;
    if (event.kind == CCInputEvent::Kind_Wheel)
    {
        if (!pointerInView(event))
        {
            return false;
        }
        // Tested before scrolling, so a wheel turned with Ctrl held never scrolls the view, even
        // when the zoom is refused.
        if (event.ctrl)
        {
            return touchCameraZooming(event.wheelY / CCInputEvent::NotchPixels);
        }
        if (event.wheelY == 0.0f || !scrollsByInput())
        {
            return false;
        }
        // With inverseHeight at 0.00125 and inverseViewportHeight at 2, a wheelY of 40 gives 0.1,
        // a tenth of the view.
        stepByInput(event.wheelY * perPixel);
        return true;
    }

    switch (event.key)
    {
    case CCInputEvent::Key_Back:
        return handleBackButton();
    case CCInputEvent::Key_Enter:
        if (enterTile == nullptr)
        {
            return false;
        }
        enterTile->fireRelease();
        return true;
    case CCInputEvent::Key_Refresh:
        return refreshByInput();
    case CCInputEvent::Key_Up:
    case CCInputEvent::Key_Down:
    case CCInputEvent::Key_PageUp:
    case CCInputEvent::Key_PageDown:
    {
        if (!scrollsByInput())
        {
            return false;
        }
        const bool page = event.key == CCInputEvent::Key_PageUp || event.key == CCInputEvent::Key_PageDown;
        const bool up = event.key == CCInputEvent::Key_Up || event.key == CCInputEvent::Key_PageUp;
        // A page step of 0.9 leaves a tenth of the old view visible. An arrow key moves as far as
        // one wheel notch.
        const float amount = page ? PageFraction : CCInputEvent::NotchPixels * perPixel;
        stepByInput(up ? amount : -amount);
        return true;
    }
    case CCInputEvent::Key_Home:
    case CCInputEvent::Key_End:
        if (!scrollsByInput())
        {
            return false;
        }
        jumpByInput(event.key == CCInputEvent::Key_Home ? sceneTop : sceneBottom);
        return true;
    default:
        return false;
    }
}

void CCSceneAppUI::stepByInput(float amount)
{
    // The start is noted only for the first step of a run, while no settle is pending.
    // settleAfterInput then measures the whole run, not just its last step.
    if (inputSettle <= 0.0f)
    {
        inputStartY = camera->targetLookAtPending.y;
    }
    // A wheel turned while the view coasts takes over from the coast.
    gestureState.momentum = false;
    // Each further step starts the full delay again, so the view does not settle between quick
    // notches.
    inputSettle = InputSettleDelay;
    inputSettleWaiting = false;
    moveCamera(true, amount);
}

void CCSceneAppUI::jumpByInput(float lookAtY)
{
    if (inputSettle <= 0.0f)
    {
        inputStartY = camera->targetLookAtPending.y;
    }
    gestureState.momentum = false;
    inputSettle = InputSettleDelay;
    inputSettleWaiting = false;
    camera->targetLookAtPending.y = lookAtY;
    // The jump sets the look-at itself instead of going through moveCamera, which would treat the
    // distance as a drag, so it has to make this call on its own.
    cameraMoved();
    camera->updating = true;
}

void CCSceneAppUI::settleAfterInput()
{
    // Back at 0, the next step starts a new run and nextUpdateIn no longer keeps frames coming.
    inputSettle = 0.0f;
    inputSettleWaiting = false;
    CCVector3 &pending = camera->targetLookAtPending;
    // Worked out before the lock, which overwrites the pending look-at.
    const float moved = pending.y - inputStartY;
    lockCameraView();
    if (gestures.settle != CCSceneGestures::Settle_Row || moved == 0.0f)
    {
        return;
    }
    // However short the steps were, the view rests at least one row further on.
    const int direction = moved > 0.0f ? 1 : -1;
    const float tolerance = 0.01f;
    // Say the rows rest at 0, -30 and -60 and the wheel moved the view from 0 to -10. The nearest
    // row is 0 again, so the view would spring back; this detects that, and the search below picks
    // -30 instead.
    const bool stayed = direction > 0 ? pending.y <= inputStartY + tolerance : pending.y >= inputStartY - tolerance;
    if (!stayed)
    {
        return;
    }
    float next = lookAtNextTopEdge(inputStartY, direction);
    next = next > sceneTop ? sceneTop : next;
    next = next < sceneBottom ? sceneBottom : next;
    // After clamping there may be nowhere further to go, as at the end of the content. The settled
    // position then stands.
    if (direction > 0 ? next > inputStartY + tolerance : next < inputStartY - tolerance)
    {
        pending.y = next;
        camera->updating = true;
    }
}

float CCSceneAppUI::lookAtNextTopEdge(float lookAtY, int direction) const
{
    const float halfVisible = camera->cameraVisibleHeight * 0.5f;
    const float tolerance = 0.01f;
    bool found = false;
    float best = lookAtY;
    const auto consider = [&](const CCSceneCollideable *item)
    {
        const float lookAt = TopEdge(item) - halfVisible;
        // The tolerance keeps the row the view already rests on from being found as the next one
        // through rounding.
        const bool beyond = direction > 0 ? lookAt > lookAtY + tolerance : lookAt < lookAtY - tolerance;
        // Of the rows beyond, the closest is kept: the lowest look-at when going up, the highest
        // when going down.
        if (beyond && (!found || (direction > 0 ? lookAt < best : lookAt > best)))
        {
            best = lookAt;
            found = true;
        }
    };
    if (refreshing && refreshTile != nullptr)
    {
        consider(refreshTile);
    }
    for (const CCTile3D *tile : tiles)
    {
        consider(tile);
    }
    return best;
}

bool CCSceneAppUI::refreshByInput()
{
    if (!gestures.pullToRefresh || refreshTile == nullptr || camera == nullptr)
    {
        return false;
    }
    // A key needs no half-second hold, unlike a pull. While a refresh is already running, another
    // press just brings the view back to the top.
    if (!refreshing)
    {
        refreshing = true;
        pulledToRefresh();
        // Comes before sceneTop is read below, so that a scene which raises its top limit for the
        // banner has done so by then.
        refreshCameraView();
    }
    // The banner comes into view, as at the end of a pull.
    camera->targetLookAtPending.y = sceneTop;
    camera->updating = true;
    return true;
}
