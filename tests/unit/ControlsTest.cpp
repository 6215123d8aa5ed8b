// The touch state fed by the mouse: presses, moves, releases, thresholds, several fingers, recent speed.
#include "CCAppManager.h"
#include "CCEngine.h"
#include "TestSupport.h"
#include "Tools/CCDeviceControls.h"

#include <gtest/gtest.h>

namespace
{
struct IdleEngine : CCEngine
{
    void start() override {}
};

class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock goes in before the engine is built, and TearDown takes it out after the engine
        // is gone. With a surface of 480 by 720, a mouse at (240, 360) reads as (0.5, 0.5).
        CCEngine::SetClock(&clock);
        engine = new IdleEngine();
        CCAppManager::SetOrientation(0.0f, false);
        CCControls::SetSurfaceSize(480.0f, 720.0f);
    }
    void TearDown() override
    {
        // Orientation is class-wide and the rotation case ends at 270 degrees, which would
        // otherwise carry over into later tests.
        CCAppManager::SetOrientation(0.0f, false);
        delete engine;
        CCEngine::SetClock(nullptr);
    }

    // One engine frame as far as the touch state goes.
    void frame(float seconds = 0.02f)
    {
        engine->time.real = seconds;
        engine->time.lifetime += seconds;
        controls.update(engine->time);
    }

    static CCTouchPoint point(int id, float x, float y, bool released = false)
    {
        CCTouchPoint p;
        p.id = id;
        p.x = x;
        p.y = y;
        p.released = released;
        return p;
    }

    // The event is a member pointer, so begin, move and end share this path. The vector is
    // complete before addresses are taken from it, so none of the points moves, and the pointers
    // hold only until this function returns.
    void touches(void (CCDeviceControls::*event)(const CCList<CCTouchPoint *> &), std::initializer_list<CCTouchPoint> given)
    {
        std::vector<CCTouchPoint> storage(given);
        CCList<CCTouchPoint *> list;
        for (CCTouchPoint &p : storage)
        {
            list.add(&p);
        }
        (controls.*event)(list);
    }

    FakeClock clock;
    IdleEngine *engine = nullptr;
    CCDeviceControls controls;
    CCScreenTouch mouse;
};
} // namespace

TEST_F(ControlsTest, AClickIsHeldThenReleasedForOneFrameThenIdle)
{
    mouse.x = 240.0f;
    mouse.y = 360.0f;
    controls.mousePress(mouse);
    // usingTouch is the finger now, lastTouch the finger as of the frame before. Both set means
    // held, lastTouch alone means just released, neither means idle. A release takes effect at the
    // next update, which leaves one frame in which it shows.
    const CCScreenTouches &touch = controls.touches[0];
    EXPECT_EQ(&mouse, touch.usingTouch);
    EXPECT_FLOAT_EQ(0.5f, touch.position[0]);
    EXPECT_FLOAT_EQ(0.5f, touch.position[1]);
    EXPECT_EQ(0.0f, touch.totalDelta[0]);
    frame();

    controls.mouseRelease(mouse);
    EXPECT_EQ(&mouse, touch.usingTouch) << "the frame of the release still sees it held";
    EXPECT_EQ(&mouse, touch.lastTouch);
    frame();
    EXPECT_EQ(nullptr, touch.usingTouch);
    EXPECT_EQ(&mouse, touch.lastTouch);
    frame();
    EXPECT_EQ(nullptr, touch.usingTouch);
    EXPECT_EQ(nullptr, touch.lastTouch);
    EXPECT_FALSE(controls.inUse);
}

TEST_F(ControlsTest, MovesWithinOneFrameAccumulate)
{
    mouse.x = 0.0f;
    mouse.y = 0.0f;
    controls.mousePress(mouse);
    mouse.x = 4.8f; // 0.01 of 480
    controls.mouseMove(mouse);
    mouse.x = 9.6f;
    controls.mouseMove(mouse);
    const CCScreenTouches &touch = controls.touches[0];
    // Moves add up in delta, 0.01 + 0.01 = 0.02, but each move adds the whole delta so far to
    // totalDelta, 0.01 + 0.02 = 0.03. The update then clears delta and puts it at the head of
    // lastDeltas.
    EXPECT_NEAR(0.02f, touch.delta[0], 1e-6f);
    EXPECT_NEAR(0.03f, touch.totalDelta[0], 1e-6f) << "0.01 then the accumulated 0.02";
    frame();
    EXPECT_EQ(0.0f, touch.delta[0]);
    EXPECT_NEAR(0.02f, touch.lastDeltas[0].x, 1e-6f);

    // A hovering mouse after the release is not a finger.
    controls.mouseRelease(mouse);
    frame();
    frame();
    controls.mouseMove(mouse);
    EXPECT_EQ(nullptr, touch.usingTouch);
}

TEST_F(ControlsTest, ThresholdsAndPositionsFollowTheDisplayRotation)
{
    struct Case
    {
        float angle;
        float thresholdX, thresholdY;
        float topLeftX, topLeftY;
    };
    // The threshold is 3 pixels as a fraction of each axis. On a quarter turn the axes swap, so x
    // becomes 3 / 720 and y 3 / 480. The last two columns give where surface pixel (0, 0) lands
    // after the turn.
    const Case cases[] = {
        {0.0f, 3.0f / 480.0f, 3.0f / 720.0f, 0.0f, 0.0f},
        {90.0f, 3.0f / 720.0f, 3.0f / 480.0f, 1.0f, 0.0f},
        {180.0f, 3.0f / 480.0f, 3.0f / 720.0f, 1.0f, 1.0f},
        {270.0f, 3.0f / 720.0f, 3.0f / 480.0f, 0.0f, 1.0f},
    };
    for (const Case &c : cases)
    {
        CCAppManager::SetOrientation(c.angle, false);
        CCControls::refreshThresholds();
        EXPECT_FLOAT_EQ(c.thresholdX, CCControls::thresholdX) << c.angle;
        EXPECT_FLOAT_EQ(c.thresholdY, CCControls::thresholdY) << c.angle;

        // A new object for each angle, since in a shared one the earlier press would still hold
        // the first record.
        CCDeviceControls fresh;
        CCScreenTouch topLeft;
        fresh.mousePress(topLeft);
        EXPECT_FLOAT_EQ(c.topLeftX, fresh.touches[0].position[0]) << c.angle;
        EXPECT_FLOAT_EQ(c.topLeftY, fresh.touches[0].position[1]) << c.angle;
    }
}

TEST_F(ControlsTest, AThirdFingerWaitsForAFreeRecord)
{
    touches(&CCDeviceControls::touchBegin, {point(1, 10, 10), point(2, 20, 20)});
    touches(&CCDeviceControls::touchMove, {point(3, 30, 30)});
    EXPECT_EQ(1, controls.touches[0].usingTouch->id);
    EXPECT_EQ(2, controls.touches[1].usingTouch->id);

    touches(&CCDeviceControls::touchMove, {point(1, 10, 10, true)});
    frame();
    frame();
    ASSERT_EQ(nullptr, controls.touches[0].usingTouch);
    // A finger can enter by a move alone. Its first move found both records taken; after two
    // updates record 0 is free, so finger 3 starts there while finger 2 keeps record 1.
    touches(&CCDeviceControls::touchMove, {point(3, 30, 30)});
    ASSERT_NE(nullptr, controls.touches[0].usingTouch);
    EXPECT_EQ(3, controls.touches[0].usingTouch->id);
    EXPECT_EQ(2, controls.touches[1].usingTouch->id);
}

TEST_F(ControlsTest, TheRemainingFingerKeepsItsRecordWhenTheFirstIsLifted)
{
    touches(&CCDeviceControls::touchBegin, {point(5, 100, 100), point(7, 200, 200)});
    // The lift of one finger arrives as a move with its released flag set, with the other finger
    // listed beside it. Records are matched by id, so finger 7 stays in record 1 even once record
    // 0 is free.
    touches(&CCDeviceControls::touchMove, {point(5, 100, 100, true), point(7, 210, 200)});
    frame();
    frame();
    EXPECT_EQ(nullptr, controls.touches[0].usingTouch) << "the lifted finger's record ends";

    // The remaining finger moves on: it must stay in its own record, not become a new press.
    touches(&CCDeviceControls::touchMove, {point(7, 220, 200)});
    EXPECT_EQ(nullptr, controls.touches[0].usingTouch);
    ASSERT_NE(nullptr, controls.touches[1].usingTouch);
    EXPECT_NEAR(220.0f / 480.0f, controls.touches[1].position[0], 1e-6f);

    // The end of the sequence releases whatever is still held, even if it is not listed.
    touches(&CCDeviceControls::touchEnd, {});
    frame();
    frame();
    EXPECT_EQ(nullptr, controls.touches[1].usingTouch);
    EXPECT_FALSE(controls.inUse);
}

TEST_F(ControlsTest, AverageLastDeltasCoversTheLastQuarterSecond)
{
    CCScreenTouches touch;
    // Both start at 1 so that a zero afterwards proves the function wrote its result for an empty
    // history.
    float x = 1.0f, y = 1.0f;
    CCControls::averageLastDeltas(touch, x, y);
    EXPECT_EQ(0.0f, x) << "an empty history";

    // The entries are then 0.02, 0.04, 0.20 and 0.30 seconds old. The first three give (0.03 +
    // 0.02 + 0.01) / 3 = 0.02 and (-0.01 - 0.01 - 0.04) / 3 = -0.02; with the fourth, x would be
    // 1.265.
    engine->time.lifetime = 10.0f;
    // Newest first: three recent frames, then an old one that must not count.
    touch.lastDeltas[0] = {9.98f, 0.03f, -0.01f};
    touch.lastDeltas[1] = {9.96f, 0.02f, -0.01f};
    touch.lastDeltas[2] = {9.80f, 0.01f, -0.04f};
    touch.lastDeltas[3] = {9.70f, 5.0f, 5.0f};
    CCControls::averageLastDeltas(touch, x, y);
    EXPECT_NEAR(0.02f, x, 1e-6f);
    EXPECT_NEAR(-0.02f, y, 1e-6f);
}

// Fingers tapping faster than the frames: a new contact waits until the scenes have seen the
// lifted one's release, instead of passing for that finger moving on (same id) or for a second
// finger turning the view.
TEST_F(ControlsTest, AContactThatLandsBeforeTheLastReleaseWasSeenWaitsItsTurn)
{
    for (const int secondID : {1, 2})
    {
        CCDeviceControls fresh;
        const auto send = [&](void (CCDeviceControls::*event)(const CCList<CCTouchPoint *> &), CCTouchPoint p)
        {
            CCList<CCTouchPoint *> list;
            list.add(&p);
            (fresh.*event)(list);
        };
        const CCScreenTouches &first = fresh.touches[0];
        send(&CCDeviceControls::touchBegin, point(1, 48, 72));
        fresh.update(engine->time);
        // Release, new press and move arrive with no update between them, so the second contact
        // has to be kept back. The first finger sits at 48 / 480 = 0.1, the second lands at 432 /
        // 480 = 0.9, far enough apart to tell a mix-up.
        send(&CCDeviceControls::touchEnd, point(1, 48, 72));
        send(&CCDeviceControls::touchBegin, point(secondID, 432, 648));
        send(&CCDeviceControls::touchMove, point(secondID, 432, 640));

        // Frame 1: the first finger still held, released at once; frame 2: released.
        for (int frame = 0; frame < 2; ++frame)
        {
            EXPECT_EQ(nullptr, fresh.touches[1].usingTouch) << secondID << " never a second finger";
            EXPECT_NE(nullptr, first.lastTouch) << secondID;
            EXPECT_NEAR(0.1f, first.position[0], 1e-6f) << secondID << " the first finger did not move";
            EXPECT_EQ(0.0f, first.totalDelta[0]) << secondID;
            fresh.update(engine->time);
        }
        // Then the second contact, from where it landed to where it has moved.
        ASSERT_NE(nullptr, first.usingTouch) << secondID;
        EXPECT_EQ(nullptr, first.lastTouch) << secondID;
        EXPECT_EQ(secondID, first.usingTouch->id);
        // The start is where the contact landed, 0.9, while y already shows the move made during
        // the wait, 640 / 720, about 0.889.
        EXPECT_NEAR(0.9f, first.startPosition[0], 1e-6f) << secondID;
        EXPECT_NEAR(640.0f / 720.0f, first.position[1], 1e-6f) << secondID;
        EXPECT_TRUE(fresh.inUse) << secondID;

        send(&CCDeviceControls::touchEnd, point(secondID, 432, 640));
        fresh.update(engine->time);
        fresh.update(engine->time);
        EXPECT_EQ(nullptr, first.usingTouch) << secondID;
        EXPECT_FALSE(fresh.inUse) << secondID;
    }
}
