// The scene framework's touches and camera: taps, drags, flicks, swipes, the scenes' gestures, scroll bar.
#include "SceneFixture.h"

#include "Objects/CCTile3DScrollBar.h"
#include "Tools/CCOctree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// World units per pixel of the 480 x 720 view with the camera 100 units wide at z = 0.
const float unitsPerPixel = 100.0f / 480.0f;
const float visibleHeight = 150.0f;

class SceneAppUITest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        scene = new ScrollScene();
        scene->top = 0.0f;
        scene->bottom = -1000.0f;
        addScene(scene);
    }

    float pendingY() const { return scene->camera->targetLookAtPending.y; }
    // Puts the view at y and lets it settle there.
    void settleAt(float y)
    {
        scene->camera->targetLookAtPending.y = y;
        scene->camera->updating = true;
        frames(100);
        ASSERT_NEAR(y, scene->camera->currentLookAt.y, 1e-3f);
    }

    ScrollScene *scene = nullptr;
};
} // namespace

TEST_F(SceneAppUITest, ATapOnATileIsPressedEveryFrameWhileHeldThenReleasedWithoutMovingTheCamera)
{
    RecordingTile *tile = scene->addTile(0, 0, 0, 20, 20);
    int presses = 0, releases = 0;
    tile->pressCallbacks.add(new FunctionCallback([&] { presses++; }));
    tile->releaseCallbacks.add(new FunctionCallback([&] { releases++; }));
    frames(60); // the tile has grown in

    press(240, 360);
    frames(10);
    release();
    frame();
    EXPECT_EQ(std::vector<int>(11, 0), tile->actions) << "held for 10 frames, and the release frame still shows it held";
    frame();
    ASSERT_EQ(12u, tile->actions.size());
    EXPECT_EQ(4, tile->actions.back());
    EXPECT_EQ(1, presses);
    frames(20);
    EXPECT_EQ(1, releases);
    EXPECT_EQ(0.0f, pendingY());
    EXPECT_EQ(nullptr, scene->gesture().controlsUITouch);
}

TEST_F(SceneAppUITest, AQuickTapReportsItsReleaseOnlyOnceThePushBackHasPlayedOut)
{
    RecordingTile *tile = scene->addTile(0, 0, 0, 20, 20);
    int releases = 0;
    tile->releaseCallbacks.add(new FunctionCallback([&] { releases++; }));
    frames(60);

    press(240, 360);
    frame();
    frame();
    release();
    frame();
    EXPECT_EQ(0.0f, tile->touchDepressPosition.z) << "no push-back while held for less than 0.125 s";
    frame(); // the release reaches the tile and the push-back starts
    EXPECT_TRUE(tile->releasePending);
    int framesToRelease = 0;
    while (releases == 0 && framesToRelease < 50)
    {
        frame();
        framesToRelease++;
    }
    EXPECT_EQ(1, releases);
    // 0.125 s of push-back at 0.02 s a frame, plus the frames that snap and finish the curve.
    EXPECT_GE(framesToRelease, 6);
    EXPECT_LE(framesToRelease, 9);
    frames(20);
    EXPECT_NEAR(0.0f, tile->touchDepressPosition.z, 1e-4f) << "the tile springs back to rest";
}

TEST_F(SceneAppUITest, ADragOfTwoPixelsStaysAPress)
{
    RecordingTile *tile = scene->addTile(0, 0, 0, 20, 20);
    int releases = 0;
    tile->releaseCallbacks.add(new FunctionCallback([&] { releases++; }));
    frames(60);

    press(240, 360);
    frame();
    move(242, 360);
    frame();
    move(242, 358);
    frame();
    EXPECT_FALSE(scene->gesture().controlsMoving);
    release();
    frames(2);
    frames(20);
    ASSERT_FALSE(tile->actions.empty());
    for (size_t i = 0; i + 1 < tile->actions.size(); ++i)
    {
        EXPECT_EQ(0, tile->actions[i]) << i;
    }
    EXPECT_EQ(4, tile->actions.back());
    EXPECT_EQ(1, releases);
    EXPECT_EQ(0.0f, pendingY());
}

// A busy frame can take longer than a person's two taps: the second click arriving before the
// scenes saw the first one's release once merged both into one drag and neither tile answered.
TEST_F(SceneAppUITest, TapsThatComeFasterThanTheFramesAreEachDeliveredInTurn)
{
    struct Case
    {
        const char *what;
        int framesHeld; // frames run between the first press and its release
    };
    const Case cases[] = {
        {"the first tap seen held, the second pressed before its release was seen", 10},
        {"both taps within one frame", 0},
    };
    for (const Case &c : cases)
    {
        RecordingTile *left = scene->addTile(-25, 0, 0, 20, 20);
        RecordingTile *right = scene->addTile(25, 0, 0, 20, 20);
        std::vector<std::string> released;
        left->releaseCallbacks.add(new FunctionCallback([&] { released.push_back("left"); }));
        right->releaseCallbacks.add(new FunctionCallback([&] { released.push_back("right"); }));
        frames(60);

        press(120, 360);
        frames(c.framesHeld);
        release();
        press(360, 360);
        if (c.framesHeld > 0)
        {
            frames(5);
        }
        release();
        frames(40);
        EXPECT_EQ((std::vector<std::string>{"left", "right"}), released) << c.what;
        EXPECT_FALSE(scene->gesture().controlsMoving) << c.what;
        EXPECT_EQ(0.0f, scene->camera->targetLookAtPending.x) << c.what;
        EXPECT_EQ(0.0f, pendingY()) << c.what;

        // A later single tap is untouched by the ones that waited.
        press(120, 360);
        frames(3);
        release();
        frames(40);
        EXPECT_EQ((std::vector<std::string>{"left", "right", "left"}), released) << c.what;

        scene->tiles.remove(left);
        scene->tiles.remove(right);
        left->deleteLater();
        right->deleteLater();
        frames(2);
    }
}

TEST_F(SceneAppUITest, AVerticalDragFollowsTheFingerInsideTheLimitsAndAtHalfSpeedBeyond)
{
    struct Case
    {
        const char *what;
        float start;     // look-at y before the drag
        float stepPixels; // finger movement per frame, down is positive
        float expected;  // look-at y after 5 steps of movement
    };
    const float step = 10.0f * unitsPerPixel * 720.0f / 480.0f / (720.0f / 480.0f); // 10 px in world units
    const Case cases[] = {
        {"inside the limits, scrolling down the list", -500.0f, -10.0f, -500.0f - 5 * step},
        {"inside the limits, scrolling up the list", -500.0f, 10.0f, -500.0f + 5 * step},
        // The first step starts on the edge and is taken in full; beyond it the band halves.
        {"from the top edge past it", 0.0f, 10.0f, step + 4 * step * 0.5f},
        {"already 10 units past the top", 10.0f, 10.0f, 10.0f + 5 * step * 0.5f},
        {"past the bottom", -1010.0f, -10.0f, -1010.0f - 5 * step * 0.5f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        settleAt(c.start);
        press(100, 360);
        frame();
        for (int i = 1; i <= 5; ++i)
        {
            move(100, 360 + c.stepPixels * i);
            frame();
        }
        EXPECT_TRUE(scene->gesture().controlsMovingVertical);
        EXPECT_NEAR(c.expected, pendingY(), 1e-3f);
        // Let go slowly so no flick follows, and let the view settle back into the limits.
        frames(30);
        release();
        frames(150);
    }
}

TEST_F(SceneAppUITest, AQuickFlickCoastsFiveTimesTheRecentMovementAndASlowReleaseOnlySnapsBack)
{
    // The finger moves 0.02 of the view height every frame for 0.3 s: a flick of 0.1 x the
    // visible height.
    settleAt(-500.0f);
    press(100, 200);
    frame();
    for (int i = 1; i <= 14; ++i)
    {
        move(100, 200 + 0.02f * 720.0f * i);
        frame();
    }
    const float beforeRelease = pendingY();
    release();
    frame();
    frame();
    EXPECT_TRUE(scene->gesture().momentum);
    EXPECT_NEAR(beforeRelease + 0.1f * visibleHeight, pendingY(), 0.01f * visibleHeight);
    frames(200);
    EXPECT_FALSE(scene->gesture().momentum) << "the coast ends";

    // The same movement held for 0.6 s before letting go makes no flick.
    settleAt(-500.0f);
    press(100, 200);
    frame();
    for (int i = 1; i <= 14; ++i)
    {
        move(100, 200 + 0.02f * 720.0f * i);
        frame();
    }
    frames(16);
    const float held = pendingY();
    release();
    frames(2);
    EXPECT_FALSE(scene->gesture().momentum);
    EXPECT_EQ(held, pendingY());
}

TEST_F(SceneAppUITest, AFlickPastTheTopIsRubberBandedToAQuarterOfTheView)
{
    settleAt(-5.0f);
    press(100, 100);
    frame();
    for (int i = 1; i <= 5; ++i)
    {
        move(100, 100 + 60.0f * i);
        frame();
    }
    release();
    frames(2);
    EXPECT_NEAR(scene->sceneTop + visibleHeight * 0.25f, pendingY(), 1e-3f);
    frames(300);
    EXPECT_NEAR(scene->sceneTop, scene->camera->currentLookAt.y, 1e-2f) << "then it snaps back to the top";
}

TEST_F(SceneAppUITest, ASidewaysSwipeTurnsAPage)
{
    press(400, 360);
    frame();
    for (int i = 1; i <= 4; ++i)
    {
        move(400 - 20.0f * i, 360);
        frame();
    }
    // A list scene would keep the new page; the default clamps only y, so read it at once.
    release();
    frame();
    frame();
    // The drag: the first step in full, then beyond the (zero-width) horizontal limits at half
    // speed; the swipe of a sixth of the view then adds half the visible width.
    const float step = 20.0f * unitsPerPixel;
    EXPECT_NEAR(step + 3 * step * 0.5f + 50.0f, scene->camera->targetLookAtPending.x, 1e-3f);
}

// The scenes choose how a drag starts and what it moves; a slow sideways drag over a tile shows
// each choice.
TEST_F(SceneAppUITest, TheSceneGesturesDecideWhatASidewaysDragDoes)
{
    struct Case
    {
        const char *what;
        CCSceneGestures::Drag drag;
        bool cameraFollows;
        bool moving;    // the drag has started
        bool vertical;  // along the vertical axis
        bool viewMoves; // the view has gone sideways
        int tileAction; // what the tile under the finger is told: still pressed, or moving
    };
    const Case cases[] = {
        {"free: the view follows the finger sideways", CCSceneGestures::Drag_Free, true, true, false, true,
         touch_movingHorizontal},
        {"vertical: any drag scrolls, so sideways is up and down", CCSceneGestures::Drag_Vertical, true, true,
         true, false, touch_movingVertical},
        {"vertical only: sideways movement stays a press", CCSceneGestures::Drag_VerticalOnly, true, false,
         false, false, touch_pressed},
        {"a view that stays: the drag moves nothing", CCSceneGestures::Drag_Free, false, true, false, false,
         touch_movingHorizontal},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingTile *tile = scene->addTile(0, 0, 0, 40, 40);
        scene->gestures.drag = c.drag;
        scene->gestures.cameraFollows = c.cameraFollows;
        frames(60);

        press(240, 360);
        frame();
        for (int i = 1; i <= 4; ++i)
        {
            move(240 + 5.0f * i, 360);
            frame();
        }
        EXPECT_EQ(c.moving, scene->gesture().controlsMoving);
        if (c.moving)
        {
            EXPECT_EQ(c.vertical, scene->gesture().controlsMovingVertical);
        }
        EXPECT_EQ(c.viewMoves, scene->camera->targetLookAtPending.x != 0.0f)
            << scene->camera->targetLookAtPending.x;
        EXPECT_EQ(0.0f, pendingY());
        ASSERT_FALSE(tile->actions.empty());
        EXPECT_EQ(c.tileAction, tile->actions.back());
        // Slowly let go, so no swipe follows.
        frames(30);
        release();
        frames(30);
        EXPECT_EQ(nullptr, scene->gesture().controlsUITouch);

        scene->tiles.remove(tile);
        tile->deleteLater();
        scene->camera->targetLookAtPending.x = 0.0f;
        scene->camera->updating = true;
        frames(100);
    }
}

TEST_F(SceneAppUITest, ATileBehindAnotherIsNotHitWhateverTheListOrder)
{
    RecordingTile *back = scene->addTile(0, 0, 0, 30, 30);
    RecordingTile *front = scene->addTile(5, 0, 5, 30, 30);
    int backPresses = 0, frontPresses = 0;
    back->pressCallbacks.add(new FunctionCallback([&] { backPresses++; }));
    front->pressCallbacks.add(new FunctionCallback([&] { frontPresses++; }));
    frames(60);

    press(250, 360);
    frame();
    release();
    frames(20);
    EXPECT_EQ(0, backPresses);
    EXPECT_EQ(1, frontPresses);

    // Where only the back tile is under the finger, it is hit.
    press(240 - 12 / unitsPerPixel, 360);
    frame();
    release();
    frames(20);
    EXPECT_EQ(1, backPresses);
    EXPECT_EQ(1, frontPresses);
}

TEST_F(SceneAppUITest, WhileTheViewIsBeingLaidOutAgainTouchesReachNoTile)
{
    RecordingTile *tile = scene->addTile(0, 0, 0, 20, 20);
    frames(60);
    scene->cameraNeedsRefresh = true;
    scene->camera->updating = true;
    scene->camera->targetLookAtPending.y = -10.0f; // keeps the camera moving for a while
    press(240, 360);
    frame();
    EXPECT_TRUE(tile->actions.empty());
    release();
    frames(3);
}

TEST_F(SceneAppUITest, ATouchBeganOutsideTheViewOfASmallerCameraIsNotTaken)
{
    scene->camera->setViewport(0, 0, 1, 0.5f, -1);
    scene->camera->setCameraWidth(100.0f, false);
    frame();
    press(240, 600); // the lower half of the screen
    frames(3);
    EXPECT_EQ(nullptr, scene->gesture().controlsUITouch);
    release();
    frames(2);
}

TEST_F(SceneAppUITest, ADisabledSceneIsNotUpdatedNorAreItsChildren)
{
    struct CountingScene : CCSceneBase
    {
        bool updateScene(const CCTime &) override
        {
            updates++;
            return false;
        }
        int updates = 0;
    };
    CountingScene *child = new CountingScene();
    scene->addChildScene(child);
    frame();
    EXPECT_EQ(1, child->updates);
    scene->enabled = false;
    frames(3);
    EXPECT_EQ(1, child->updates);
}

TEST_F(SceneAppUITest, ASceneOfFiveThousandTilesIsDrawnAndTouchedWhole)
{
    // One tile per friend, in a column as the friends list lays them out.
    std::vector<RecordingTile *> column;
    for (int i = 0; i < 5000; ++i)
    {
        column.push_back(scene->addTile(0, -10.0f * i, 0, 90, 9));
    }
    scene->bottom = -10.0f * 4999;
    scene->refreshCameraView();
    // A camera far enough back to see the whole column.
    scene->camera->setCameraHeight(52000.0f, false);
    scene->camera->targetLookAtPending.y = -25000.0f;
    scene->camera->updating = true;
    scene->camera->setNearFar(1.0f, 200000.0f);
    frames(100);
    EXPECT_EQ(5000, scene->camera->visibleCollideables.length);
    EXPECT_EQ(5000, scene->camera->visibleOrder.length);

    // Back close up, a tap far down the list reaches its tile.
    scene->camera->setCameraWidth(100.0f, false);
    scene->camera->setNearFar(1.0f, 3000.0f);
    settleAt(-40000.0f);
    int presses = 0;
    column[4000]->pressCallbacks.add(new FunctionCallback([&] { presses++; }));
    press(240, 360);
    frame();
    release();
    frames(3);
    EXPECT_EQ(1, presses);

    scene->deleteLater();
    frame();
    EXPECT_EQ(0, engine->scenes.length);
    EXPECT_EQ(0, engine->collisionManager->collideables.length);
}

TEST_F(SceneAppUITest, TheScrollBarFollowsTheCameraAndFlashesWhileItMoves)
{
    CCTile3DScrollBar *bar = new CCTile3DScrollBar(scene);
    scene->scrollBar = bar;
    bar->setScrollRange(scene->camera, 0.0f, -150.0f);
    EXPECT_NEAR(75.0f, bar->collisionSize.height, 1e-3f) << "content two views high: half the view";
    EXPECT_NEAR(75.0f - 37.5f, bar->getPosition().y, 1e-3f) << "at the top its top touches the top edge";

    scene->camera->targetLookAtPending.y = -150.0f;
    scene->camera->updating = true;
    frames(10);
    EXPECT_NEAR(0.85f, bar->getTileColour()->alpha, 1e-3f) << "shown while the view moves";
    frames(90);
    // At the bottom of the content the bar touches the bottom edge.
    EXPECT_NEAR(-150.0f - 75.0f + 37.5f, bar->getPosition().y, 1e-2f);
    frames(100);
    EXPECT_NEAR(0.0f, bar->getTileColour()->alpha, 1e-3f) << "it fades once the view rests";
}

TEST_F(SceneAppUITest, TheTouchPickLooksOnlyAtTheTilesNearTheLineAndFindsWhatAScanOfEveryTileWould)
{
    // Enough tiles to split the tree: its leaves meet on x = 0, y = 0 and z = 0.
    for (int row = 0; row < 10; ++row)
    {
        for (int column = 0; column < 20; ++column)
        {
            scene->addTile(-95.0f + column * 10.0f, 45.0f - row * 10.0f, 0.0f, 8.0f, 8.0f);
        }
    }
    RecordingTile *straddling = scene->addTile(0.0f, -60.0f, 0.0f, 8.0f, 8.0f);
    RecordingTile *first = scene->addTile(200.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    scene->addTile(200.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    scene->addTile(300.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    RecordingTile *front = scene->addTile(300.0f, 0.0f, 5.0f, 8.0f, 8.0f);
    RecordingTile *disabled = scene->addTile(400.0f, 0.0f, 5.0f, 8.0f, 8.0f);
    RecordingTile *underDisabled = scene->addTile(400.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    disabled->enabled = false;
    ScrollScene *other = addScene(new ScrollScene());
    other->addTile(500.0f, 0.0f, 5.0f, 8.0f, 8.0f);
    RecordingTile *underOther = scene->addTile(500.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    frames(60); // grown in

    struct Touch
    {
        const char *what;
        float x, y;
        const CCTile3D *expected; // null: work it out from the grid
    };
    const std::vector<Touch> touches = {
        {"a tile of the grid", -45.0f, 25.0f, nullptr},
        {"the gap between two tiles", -50.0f, 25.0f, nullptr},
        {"a tile across a leaf boundary, right of it", 2.0f, -60.0f, straddling},
        {"a tile across a leaf boundary, left of it", -2.0f, -60.0f, straddling},
        {"a line along the boundary itself", 0.0f, -60.0f, straddling},
        {"two tiles in one place: the first listed", 200.0f, 0.0f, first},
        {"the nearer of two, though listed later", 300.0f, 0.0f, front},
        {"a disabled tile lets the one below be hit", 400.0f, 0.0f, underDisabled},
        {"another scene's tile is not this scene's to hit", 500.0f, 0.0f, underOther},
        {"nothing there", 1000.0f, 1000.0f, nullptr},
    };
    CCList<CCSceneCollideable *> everyTile;
    for (CCTile3D *tile : scene->tiles)
    {
        everyTile.add(tile);
    }
    for (const Touch &touch : touches)
    {
        SCOPED_TRACE(touch.what);
        CCTouchLine line;
        line.start = CCVector3(touch.x, touch.y, 100.0f);
        line.end = CCVector3(touch.x, touch.y, -100.0f);
        CCVector3 expectedHit, hit;
        const CCSceneCollideable *scanned =
            CCFindClosestHit(everyTile.items, everyTile.length, line.start, line.end, expectedHit, true, COLLISION_UI, false);
        const CCSceneCollideable *picked = scene->pickTile(line, hit);
        EXPECT_EQ(scanned, picked);
        if (touch.expected != nullptr)
        {
            EXPECT_EQ(static_cast<const CCSceneCollideable *>(touch.expected), picked);
        }
        if (picked != nullptr)
        {
            EXPECT_FLOAT_EQ(expectedHit.z, hit.z);
        }
    }
    // A touch in one corner of the grid looks at that corner's leaves, not at the whole list.
    EXPECT_LT(CCOctreeScanSegment(CCVector3(-45.0f, 25.0f, 100.0f), CCVector3(-45.0f, 25.0f, -100.0f)).length,
              scene->tiles.length / 2);
}
