// Touches through the real window and frame loop: taps, drags, flicks, picking, frames drawn only when asked for.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "EngineWindow.h"
#include "Objects/CCTile3DButton.h"
#include "Rendering/CCModelText.h"
#include "Scenes/CCSceneAppUI.h"
#include "Tools/CCCameraAppUI.h"
#include "Tools/CCControls.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Lets a test pass a lambda where the tile's press, release and loss lists expect a callback
// object. The lambdas capture test locals by reference, so those locals must still be in scope
// whenever the tile runs the callback.
struct FunctionCallback : CCLambdaCallback
{
    explicit FunctionCallback(std::function<void()> function) : function(std::move(function)) {}
    void run() override { function(); }
    std::function<void()> function;
};

// A tile button that keeps the touch actions it is offered and counts its draws.
struct WatchedTile : CCTile3DButton
{
    explicit WatchedTile(CCSceneBase *scene) : CCTile3DButton(scene) {}
    bool handleTouch(const CCTouchLine &line, CCSceneCollideable *hitObject, const CCVector3 &hitPosition,
                     const CCScreenTouches &touch, int touchAction) override
    {
        // The filter keeps actions that concern this tile: it was hit, it is already being
        // touched, or the touch has ended. It runs before the base class handles the action, so
        // `touching` is still the state the previous action left.
        if (hitObject == this || touching || touchAction >= touch_released)
        {
            actions.push_back(touchAction);
        }
        return CCTile3DButton::handleTouch(line, hitObject, hitPosition, touch, touchAction);
    }
    void render(CCCameraBase *camera, bool alpha) override
    {
        // Counts calls, whatever `alpha` says, so one frame may add more than one; the tests
        // compare draws with bounds or with zero rather than with an exact frame count.
        draws++;
        CCTile3DButton::render(camera, alpha);
    }
    std::vector<int> actions;
    int draws = 0;
};

// A scrolling list whose look-at may range over [bottom, top], clamped back on release.
struct ListScene : CCSceneAppUI
{
    bool updateScene(const CCTime &time) override
    {
        // Counted in the update, not in the draw: nextFrames() and the still-view test measure
        // scene updates.
        frames++;
        // What this frame's touch handling saw of the finger's movement, by engine time.
        history.push_back({time.lifetime, camera->cameraTouches[0].delta[1]});
        return CCSceneAppUI::updateScene(time);
    }
    // Hands the test's limits to the fields that lockCameraView() clamps against. Equal left and
    // right limits leave no sideways range. A changed `top` or `bottom` takes effect at the next
    // refresh, not at once.
    void refreshCameraView() override
    {
        sceneTop = top;
        sceneBottom = bottom;
        sceneLeft = sceneRight = 0.0f;
    }
    void lockCameraView() override
    {
        // While the view coasts, the target is left alone, so that a flick can run past a limit
        // before it is pulled back.
        if (gesture().momentum || camera == nullptr)
        {
            return;
        }
        CCVector3 &pending = camera->targetLookAtPending;
        pending.x = 0.0f;
        // With limits 0 and -1000, a pending 15 becomes 0, -1200 becomes -1000 and -500 stays as
        // it is.
        pending.y = pending.y > sceneTop ? sceneTop : (pending.y < sceneBottom ? sceneBottom : pending.y);
        camera->updating = true;
    }
    // Brackets the base class's swipe to measure the coast it adds: the target before, the target
    // after, and the engine time that picks the matching entries from `history`. The counter rises
    // last, so a test that sees it change finds the other values filled in.
    bool touchReleaseSwipe(const CCScreenTouches &touch) override
    {
        beforeSwipe = camera->targetLookAtPending.y;
        swipeTime = gEngine->time.lifetime;
        const bool result = CCSceneAppUI::touchReleaseSwipe(touch);
        afterSwipe = camera->targetLookAtPending.y;
        swipes++;
        return result;
    }
    WatchedTile *addTile(float x, float y, float z, float width, float height, const char *text = nullptr)
    {
        WatchedTile *tile = new WatchedTile(this);
        tile->setupTile(width, height, text);
        tile->setPosition(x, y, z);
        tiles.add(tile);
        return tile;
    }
    int frames = 0;
    // Pairs of engine lifetime and the first touch's vertical movement. The movement is a fraction
    // of the view's height, which is why the flick test multiplies it by visibleHeight() to get
    // world units.
    std::vector<std::pair<float, float>> history;
    float swipeTime = 0.0f;
    int swipes = 0;
    float beforeSwipe = 0.0f, afterSwipe = 0.0f;
    float top = 0.0f, bottom = 0.0f;
};

// Drives a ListScene with synthetic mouse events sent to the GL view. Tests add tiles, call
// settle(), and only then turn world points into view positions, because toView() reads the
// camera's current look-at. A touch is press(), then any moveBy() or drag(), then release(), all
// sharing `position`.
class TouchUITest : public EngineWindow
{
protected:
    void SetUp() override
    {
        EngineWindow::SetUp();
        gView->makeCurrent();
        scene = new ListScene();
        // The limits are set before the scene joins the engine, so the first refresh already reads
        // them. The range of 1000 units lets a test scroll far from both ends.
        scene->top = 0.0f;
        scene->bottom = -1000.0f;
        engine->addScene(scene);
        gView->doneCurrent();
        settle();
    }

    // Waits until the view has stopped moving and takes touches.
    void settle()
    {
        // The frame count keeps a newly added scene from passing as settled before it has been
        // updated a few times.
        ASSERT_TRUE(waitFor([this] { return !scene->camera->updating && !scene->cameraNeedsRefresh && scene->frames > 3; }, 20000));
        nextFrames(2);
    }
    void nextFrames(int count)
    {
        ASSERT_TRUE(waitForFrames([this] { return scene->frames; }, count));
    }
    void scrollTo(float y)
    {
        // The target is written directly, so `updating` is raised by hand too; settle() then waits
        // for it to clear. Nothing is clamped here, so callers pass a y within the limits.
        scene->camera->targetLookAtPending.y = y;
        scene->camera->updating = true;
        nextFrames(1);
        settle();
    }

    // Logical pixels of the view for a world point on z = 0, the camera being 100 units wide.
    QPoint toView(float x, float y) const
    {
        // In a view 480 pixels wide a unit is 4.8 pixels. Looking at the origin, x = 2 lands at
        // 240 + 9.6, cut to 249. World y grows upward and view y downward, hence the minus sign
        // for y.
        const float perUnit = static_cast<float>(gView->width()) / 100.0f;
        const CCVector3 &lookAt = scene->camera->currentLookAt;
        return QPoint(static_cast<int>(gView->width() / 2.0f + (x - lookAt.x) * perUnit),
                      static_cast<int>(gView->height() / 2.0f - (y - lookAt.y) * perUnit));
    }
    float visibleHeight() const { return scene->camera->cameraVisibleHeight; }
    float unitsPerPixel() const { return 100.0f / static_cast<float>(gView->width()); }

    void mouse(QEvent::Type type, const QPoint &at)
    {
        // Follows Qt's convention: a move names no button as its cause but lists the left one as
        // held, while a release names the left button and no longer lists it as held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), gView->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(gView, &event);
    }
    void press(const QPoint &at)
    {
        position = at;
        mouse(QEvent::MouseButtonPress, at);
    }
    void moveBy(int dx, int dy)
    {
        // Steps add up from the press, and release() happens wherever the last one ended.
        position += QPoint(dx, dy);
        mouse(QEvent::MouseMove, position);
    }
    void release() { mouse(QEvent::MouseButtonRelease, position); }
    // Drags in steps, one step in each frame.
    void drag(int steps, int dx, int dy)
    {
        for (int i = 0; i < steps; ++i)
        {
            // The frame after each step lets the scene see it as a movement of its own; several
            // moves sent before one frame could not be told apart in the per-frame history.
            moveBy(dx, dy);
            nextFrames(1);
        }
    }

    ListScene *scene = nullptr;
    QPoint position;
};
} // namespace

TEST_F(TouchUITest, ATapIsPressedWhileHeldThenReleasedAndReportedAfterThePushBack)
{
    WatchedTile *tile = scene->addTile(0, 0, 0, 30, 20, "Tap");
    float depthAtRelease = 1.0f;
    bool animationDone = false;
    int releases = 0;
    // The depth and the animation state are read inside the callback, at the moment of the report.
    // Read after waitFor() returns, they might already belong to the tile's way back.
    tile->releaseCallbacks.add(new FunctionCallback([&] {
        releases++;
        depthAtRelease = tile->touchDepressPosition.z;
        animationDone = tile->touchDepressInterpolator.finished();
    }));
    settle();

    press(toView(0, 0));
    nextFrames(4);
    release();
    ASSERT_TRUE(waitFor([&] { return releases > 0; }, 10000));
    // Four frames held and one release make at least five actions: zeros while held, then a
    // closing 4.
    ASSERT_GE(tile->actions.size(), 5u);
    for (size_t i = 0; i + 1 < tile->actions.size(); ++i)
    {
        EXPECT_EQ(0, tile->actions[i]) << i;
    }
    EXPECT_EQ(4, tile->actions.back());
    EXPECT_TRUE(animationDone);
    EXPECT_NEAR(-3.0f, depthAtRelease, 1e-3f) << "the tile had been pushed all the way back";
    // Leaves time for a second report, which must not come, and for the tile to return to its
    // resting depth.
    nextFrames(30);
    EXPECT_EQ(1, releases);
    EXPECT_NEAR(0.0f, tile->touchDepressPosition.z, 1e-3f);
    EXPECT_EQ(0.0f, scene->camera->targetLookAtPending.y);
}

TEST_F(TouchUITest, AStillViewRunsNoFramesAndAPressDrawsEveryFrameAgain)
{
    WatchedTile *tile = scene->addTile(0, 0, 0, 30, 20, "Still");
    settle();
    // The tile's grow-in and the camera come to rest first.
    ASSERT_TRUE(waitFor([this] { return engine->nextFrameIn() >= CCEngine::Never; }, 20000));
    tile->draws = 0;
    const int still = scene->frames;
    // The condition is never true, so this just lets 500 ms pass in which an unwanted frame could
    // run; the result is ignored on purpose.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(still, scene->frames) << "a still view runs no frames";
    EXPECT_EQ(0, tile->draws);

    // The press alone wakes it, and every frame is drawn while the finger is down.
    press(toView(0, 0));
    ASSERT_TRUE(waitFor([&] { return scene->frames >= still + 10; }, 20000));
    // One fewer than the frames waited for, since a frame is counted in its update and may not
    // have been drawn yet when the wait ends.
    EXPECT_GE(tile->draws, 9);
    release();
    ASSERT_TRUE(waitFor([this] { return engine->nextFrameIn() >= CCEngine::Never; }, 20000))
        << "and it comes to rest again";
}

TEST_F(TouchUITest, ADragOfTwoPixelsStaysAPress)
{
    WatchedTile *tile = scene->addTile(0, 0, 0, 30, 20);
    int releases = 0, losses = 0;
    tile->releaseCallbacks.add(new FunctionCallback([&] { releases++; }));
    tile->lossCallbacks.add(new FunctionCallback([&] { losses++; }));
    settle();
    // Fixes the scale the pixel steps rely on: at this width two pixels are about 0.42 units.
    ASSERT_EQ(480, gView->width());

    press(toView(0, 0));
    nextFrames(1);
    drag(1, 2, 0);
    drag(1, 0, -2);
    nextFrames(2);
    EXPECT_FALSE(scene->gesture().controlsMoving);
    release();
    // Waits for either outcome, so a touch wrongly lost fails at the checks below instead of
    // running out the time limit.
    ASSERT_TRUE(waitFor([&] { return releases + losses > 0; }, 10000));
    EXPECT_EQ(1, releases);
    EXPECT_EQ(0, losses);
    EXPECT_EQ(0.0f, scene->camera->targetLookAtPending.y);
    EXPECT_EQ(0.0f, scene->camera->targetLookAtPending.x);
}

TEST_F(TouchUITest, AVerticalDragMovesTheCameraOneToOneInsideTheLimitsAndAtHalfSpeedBeyond)
{
    // Starts mid-range, so that neither limit affects the first drag.
    scrollTo(-500.0f);
    press(QPoint(100, 360));
    nextFrames(1);
    drag(6, 0, -10);
    EXPECT_TRUE(scene->gesture().controlsMovingVertical);
    // Sixty pixels upward are 12.5 units at a width of 480, which takes the target from -500 to
    // -512.5: the content follows the finger, so the look-at goes down.
    EXPECT_NEAR(-500.0f - 60 * unitsPerPixel(), scene->camera->targetLookAtPending.y, 1e-3f);
    // Hold still, then let go slowly: no flick.
    ASSERT_TRUE(waitFor([&] { return scene->camera->cameraTouches[0].timeHeld > 0.6f; }, 10000));
    release();
    nextFrames(3);
    EXPECT_FALSE(scene->gesture().momentum);

    // From 10 units past the top, the view follows the finger at half speed.
    scrollTo(0.0f);
    press(QPoint(100, 360));
    nextFrames(1);
    drag(1, 0, 48); // 10 units: the first step is taken in full from the edge
    EXPECT_NEAR(10.0f, scene->camera->targetLookAtPending.y, 1e-3f);
    drag(4, 0, 12);
    // Another 48 pixels would be 10 units at full speed; at half speed they add 5, giving 15.
    EXPECT_NEAR(10.0f + 4 * 12 * unitsPerPixel() * 0.5f, scene->camera->targetLookAtPending.y, 1e-3f);
    ASSERT_TRUE(waitFor([&] { return scene->camera->cameraTouches[0].timeHeld > 0.6f; }, 10000));
    release();
    nextFrames(3);
    EXPECT_FALSE(scene->gesture().momentum) << "a slow release only snaps back";
    EXPECT_TRUE(waitFor([&] { return std::fabs(scene->camera->currentLookAt.y) < 1e-3f && !scene->camera->updating; }, 10000))
        << scene->camera->currentLookAt.y;
}

TEST_F(TouchUITest, AQuickFlickCoastsByAboutFiveTimesTheRecentMovementAndIsRubberBanded)
{
    scrollTo(-500.0f);
    press(QPoint(100, 300));
    nextFrames(1);
    drag(8, 0, 14);
    // The counter runs for the scene's whole life, so its value is taken before the release and
    // the wait looks for a rise.
    const int swipes = scene->swipes;
    release();
    ASSERT_TRUE(waitFor([&] { return scene->swipes > swipes; }, 10000));
    EXPECT_TRUE(scene->gesture().momentum || !scene->camera->updating);
    // The coast is five times the mean movement of the frames of the last quarter second, as
    // the scene saw them frame by frame (the frame that showed the release moved nothing).
    float sum = 0.0f;
    int count = 0;
    for (const auto &entry : scene->history)
    {
        // The strict comparison leaves out the entry of the release frame itself, whose time
        // equals swipeTime.
        if (entry.first < scene->swipeTime && scene->swipeTime - entry.first < 0.25f)
        {
            sum += entry.second;
            count++;
        }
    }
    ASSERT_GT(count, 1);
    // The mean is measured rather than worked out from the 14-pixel steps, because a frame without
    // a mouse move in between would lower it.
    const float recent = sum / count * visibleHeight();
    const float coast = scene->afterSwipe - scene->beforeSwipe;
    EXPECT_GT(recent, 0.0f);
    EXPECT_NEAR(5.0f * recent, coast, 0.02f * coast);

    // Flicked hard toward the top from near it, the view stops a quarter of a view past it.
    scrollTo(-5.0f);
    press(QPoint(100, 200));
    nextFrames(1);
    drag(5, 0, 60);
    release();
    // The first flick already brought the counter to at least swipes + 1, so only a further swipe
    // satisfies this.
    ASSERT_TRUE(waitFor([&] { return scene->swipes > swipes + 1; }, 10000));
    EXPECT_NEAR(scene->sceneTop + visibleHeight() * 0.25f, scene->afterSwipe, 1e-3f);
    // Once the momentum ends, the clamp applies again and brings the view back from the overshoot
    // to the top limit at 0.
    ASSERT_TRUE(waitFor([&] { return !scene->gesture().momentum && !scene->camera->updating; }, 20000));
    EXPECT_NEAR(0.0f, scene->camera->currentLookAt.y, 1e-2f);
}

TEST_F(TouchUITest, ATileUnderAnotherTileIsNotHit)
{
    WatchedTile *under = scene->addTile(0, 0, 0, 40, 40);
    WatchedTile *over = scene->addTile(0, 0, 2, 30, 30);
    int underPresses = 0, overPresses = 0;
    under->pressCallbacks.add(new FunctionCallback([&] { underPresses++; }));
    over->pressCallbacks.add(new FunctionCallback([&] { overPresses++; }));
    settle();

    // The point (2, 2) lies within both tiles, which reach 20 and 15 units from the centre, so
    // only depth can decide which one is hit.
    press(toView(2, 2));
    nextFrames(2);
    release();
    nextFrames(3);
    EXPECT_EQ(1, overPresses);
    EXPECT_EQ(0, underPresses);
}

TEST_F(TouchUITest, AnOffScreenTileIsNotDrawn)
{
    WatchedTile *shown = scene->addTile(0, 0, 0, 20, 20);
    WatchedTile *away = scene->addTile(0, 400, 0, 20, 20);
    settle();
    const int shownDraws = shown->draws;
    nextFrames(3);
    EXPECT_GT(shown->draws, shownDraws);
    EXPECT_EQ(0, away->draws);
    EXPECT_FALSE(away->visible);
    EXPECT_GT(engine->drawCounter, 0);

    // Scrolled into view, it is drawn.
    scrollTo(-0.0f);
    // The view stays at 0 and the tile comes to it, now covering y from 20 to 40.
    away->setPosition(0, 30, 0);
    nextFrames(3);
    EXPECT_GT(away->draws, 0);
}

TEST_F(TouchUITest, PicturesSizeTheirTilesAndAMissingOneCountsAsSquareAndWhite)
{
    // Twice as wide as high, so a tile 20 wide must come out 10 high. The missing picture has no
    // aspect to use, and its tiles get equal sides: 20 by 20, and 12 by 12.
    QImage wide(64, 32, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(scratch.file("Resources-extra/wide.png")));
    gView->makeCurrent();
    WatchedTile *pictured = new WatchedTile(scene);
    // Packaged resources live below the root folder.
    pictured->setupTexturedWidth(20, "Resources-extra/wide.png");
    WatchedTile *missing = new WatchedTile(scene);
    missing->setupTexturedWidth(20, "Resources-extra/none.png");
    WatchedTile *missingHigh = new WatchedTile(scene);
    missingHigh->setupTexturedHeight(12, "Resources-extra/none.png");
    gView->doneCurrent();
    EXPECT_FLOAT_EQ(10.0f, pictured->collisionSize.height);
    EXPECT_FLOAT_EQ(20.0f, missing->collisionSize.height);
    EXPECT_FLOAT_EQ(12.0f, missingHigh->collisionSize.width);
    EXPECT_EQ(nullptr, missing->tileSquare->textureInfo) << "drawn with the white texture";
}

TEST_F(TouchUITest, AGridOfTileButtonsWithTextMidPress)
{
    // Three columns of four labelled buttons; the second of the second row is pressed.
    const char *labels[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot",
                            "Golf", "Hotel", "India", "Juliet", "Kilo", "Lima"};
    WatchedTile *pressed = nullptr;
    gView->makeCurrent();
    for (int i = 0; i < 12; ++i)
    {
        // Fills the rows from the top left. Index 4 gives x = -32 + 32 = 0 and y = 48 - 32 = 16,
        // the tile pressed below. Tiles of 28 at a spacing of 32 leave gaps of 4.
        const float x = -32.0f + 32.0f * (i % 3), y = 48.0f - 32.0f * (i / 3);
        WatchedTile *tile = scene->addTile(x, y, 0, 28, 28);
        tile->setText(labels[i], 5.0f);
        tile->setTileColour(CCColour(0.2f + 0.05f * i, 0.5f, 0.9f - 0.05f * i, 1.0f), false);
        tile->textModel->setColour(CCColour(1, 1, 1, 1), false);
        tile->touchRotationAllowed = true;
        if (i == 4)
        {
            pressed = tile;
        }
    }
    gView->doneCurrent();
    settle();
    nextFrames(60); // grown in

    // Pressed toward its upper right corner and held: pushed back and leaning.
    press(toView(0 + 9, 16 + 9));
    // The push back and the lean develop over time, so the touch is held until the first has
    // finished and the second has had time to show.
    ASSERT_TRUE(waitFor([&] { return pressed->touchDepressInterpolator.finished() && pressed->touchingTime > 0.4f; }, 10000));
    EXPECT_TRUE(pressed->touching);
    EXPECT_NEAR(-3.0f, pressed->touchDepressPosition.z, 1e-3f);
    EXPECT_GT(pressed->touchRotationMagnitude, 0.5f);
    nextFrames(2);
    const QImage frame = gView->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    frame.save(QString(GLIMMERBOX_BUILD_DIR) + "/tile-grid-pressed.png");

    // The pressed tile is drawn smaller than its neighbours: its left edge moved right.
    auto edgeAt = [&](float worldX, float worldY) {
        // Sixteen units left of the tile's centre is the middle of the gap, as the unpressed edge
        // is at 14. The scan takes its background colour there and walks right to the first pixel
        // that differs. This needs an even background along the row; -1 means no edge was found.
        const QPoint from = toView(worldX - 16, worldY);
        // The grabbed frame may have more pixels than the view has logical ones, as on
        // high-density screens.
        const double scale = frame.width() / static_cast<double>(gView->width());
        const int row = static_cast<int>(from.y() * scale);
        const QRgb background = frame.pixel(static_cast<int>(from.x() * scale) + 1, row);
        for (int x = static_cast<int>(from.x() * scale) + 1; x < frame.width(); ++x)
        {
            if (frame.pixel(x, row) != background)
            {
                return x;
            }
        }
        return -1;
    };
    const int pressedEdge = edgeAt(0, 16), neighbourEdge = edgeAt(-32, 16);
    // Each edge is measured from its own column's centre, so the two columns compare directly.
    // Both values are negative, and the greater one is the edge nearer its centre, that is, the
    // smaller tile.
    EXPECT_GT(pressedEdge - static_cast<int>(toView(0, 0).x() * frame.width() / gView->width()),
              neighbourEdge - static_cast<int>(toView(-32, 0).x() * frame.width() / gView->width()));
    release();
    nextFrames(3);
}
