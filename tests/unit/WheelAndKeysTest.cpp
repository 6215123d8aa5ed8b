// The wheel, the touchpad and the keys: what each key means, how far a notch moves a view, the
// limits, the rubber band and the rest on a row, which scene takes an event, back, refresh, Enter.
#include "SceneFixture.h"

#include "Tools/CCDeviceInput.h"
#include "Tools/CCInputEvents.h"

#include <gtest/gtest.h>

namespace
{
// Rows 40 units high under a 12-unit refresh banner; the scene settles on rows as the lists do
// and counts its back steps and refreshes.
struct RowScene : CCSceneAppUI
{
    explicit RowScene(int rows) : rows(rows)
    {
        gestures.drag = CCSceneGestures::Drag_VerticalOnly;
        gestures.settle = CCSceneGestures::Settle_Row;
    }
    void setup() override
    {
        CCSceneAppUI::setup();
        refreshTile = new CCTile3DButton(this);
        refreshTile->setupTile(100.0f, 12.0f);
        refreshTile->setPosition(0.0f, 6.0f, 0.0f);
        tiles.add(refreshTile);
        for (int i = 0; i < rows; ++i)
        {
            CCTile3DButton *row = new CCTile3DButton(this);
            row->setupTile(100.0f, 40.0f);
            row->setPosition(0.0f, -20.0f - 40.0f * static_cast<float>(i), 0.0f);
            tiles.add(row);
            rowTiles.add(row);
        }
        refreshCameraView();
    }
    void refreshCameraView() override
    {
        if (camera == nullptr || rowTiles.length == 0)
        {
            return;
        }
        const float half = camera->cameraVisibleHeight * 0.5f;
        sceneTop = TopEdge(refreshing ? refreshTile : rowTiles.items[0]) - half;
        sceneBottom = BottomEdge(rowTiles.last()) + half;
    }
    bool handleBackButton() override
    {
        backSteps++;
        return takesBack;
    }
    // Where the top of the view will rest.
    float viewTop() const { return camera->targetLookAtPending.y + camera->cameraVisibleHeight * 0.5f; }

    int rows;
    CCList<CCTile3DButton *> rowTiles;
    int backSteps = 0;
    bool takesBack = false;
    int refreshes = 0;

protected:
    void pulledToRefresh() override { refreshes++; }
};

class WheelAndKeysTest : public SceneFixture
{
protected:
    RowScene *addRows(int rows)
    {
        RowScene *scene = addScene(new RowScene(rows));
        scene->refreshCameraView();
        scene->lockCameraView();
        frames(60);
        return scene;
    }
    // A wheel over the view's pixel (x, y); pixels of content as the host measures them.
    void wheel(float pixels, float x = 240.0f, float y = 360.0f, bool ctrl = false)
    {
        CCInputEvent event;
        event.kind = CCInputEvent::Kind_Wheel;
        event.wheelY = pixels;
        event.x = x;
        event.y = y;
        event.pointerKnown = true;
        event.ctrl = ctrl;
        controls->queueInput(event);
    }
    void key(CCInputEvent::Key key)
    {
        CCInputEvent event;
        event.key = key;
        controls->queueInput(event);
    }
    const float notch = CCInputEvent::NotchPixels;
};
} // namespace

TEST(DeviceInput, KeysMeanWhatADesktopProgramMakesOfThem)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        CCInputEvent::Key meaning;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, CCInputEvent::Key_Back},
        {Qt::Key_Backspace, Qt::NoModifier, CCInputEvent::Key_Back},
        {Qt::Key_Left, Qt::AltModifier, CCInputEvent::Key_Back},
        {Qt::Key_Left, Qt::NoModifier, CCInputEvent::Key_Left},
        {Qt::Key_Right, Qt::NoModifier, CCInputEvent::Key_Right},
        {Qt::Key_Right, Qt::AltModifier, CCInputEvent::Key_None},
        {Qt::Key_Up, Qt::NoModifier, CCInputEvent::Key_Up},
        {Qt::Key_Down, Qt::NoModifier, CCInputEvent::Key_Down},
        {Qt::Key_PageUp, Qt::NoModifier, CCInputEvent::Key_PageUp},
        {Qt::Key_PageDown, Qt::NoModifier, CCInputEvent::Key_PageDown},
        {Qt::Key_Home, Qt::NoModifier, CCInputEvent::Key_Home},
        {Qt::Key_End, Qt::NoModifier, CCInputEvent::Key_End},
        {Qt::Key_F5, Qt::NoModifier, CCInputEvent::Key_Refresh},
        {Qt::Key_R, Qt::ControlModifier, CCInputEvent::Key_Refresh},
        {Qt::Key_R, Qt::NoModifier, CCInputEvent::Key_None},
        {Qt::Key_Return, Qt::NoModifier, CCInputEvent::Key_Enter},
        {Qt::Key_Enter, Qt::KeypadModifier, CCInputEvent::Key_Enter},
        {Qt::Key_A, Qt::NoModifier, CCInputEvent::Key_None},
        {Qt::Key_Space, Qt::NoModifier, CCInputEvent::Key_None},
    };
    for (const Case &each : cases)
    {
        EXPECT_EQ(each.meaning, CCDeviceInput::KeyMeaning(each.key, each.modifiers))
            << "key " << std::hex << each.key << " modifiers " << each.modifiers.toInt();
    }
}

TEST(DeviceInput, AWheelNotchIsSixtyPixelsAndATouchpadMovesOneToOne)
{
    // Angles in eighths of a degree, 120 to a notch; positive brings the content above.
    EXPECT_EQ(QPointF(0, 60), CCDeviceInput::WheelPixels(QPoint(), QPoint(0, 120)));
    EXPECT_EQ(QPointF(0, -180), CCDeviceInput::WheelPixels(QPoint(), QPoint(0, -360)));
    EXPECT_EQ(QPointF(30, 0), CCDeviceInput::WheelPixels(QPoint(), QPoint(60, 0)));
    // A touchpad's pixels are taken as they are, even when it reports an angle too.
    EXPECT_EQ(QPointF(-3, 7), CCDeviceInput::WheelPixels(QPoint(-3, 7), QPoint(-24, 56)));
    EXPECT_EQ(QPointF(0, 0), CCDeviceInput::WheelPixels(QPoint(), QPoint()));
}

TEST_F(WheelAndKeysTest, AStepMovesTheViewAsAFingerMovingAsFarWould)
{
    // The view is 720 pixels and 150 units high: a notch is 12.5 units.
    struct Case
    {
        float pixels;
        float units;
    };
    for (const Case &each : {Case{-notch, -12.5f}, Case{-3.0f * notch, -37.5f}, Case{-6.0f, -1.25f}})
    {
        RowScene *scene = addRows(20);
        const float start = scene->camera->targetLookAtPending.y;
        wheel(each.pixels);
        frame();
        EXPECT_NEAR(each.units, scene->camera->targetLookAtPending.y - start, 1e-3f) << each.pixels;
        scene->deleteLater();
        frame();
    }
}

TEST_F(WheelAndKeysTest, TheViewRestsOnARowAtLeastOneRowOnAfterTheLastStep)
{
    // Rows are 40 units (a notch 12.5); the view settles 0.2 s after the last step.
    struct Case
    {
        int notches;
        double firstFrame; // the frame that brings the first notch: long after a rest
        float restingTop;
    };
    const Case cases[] = {
        {1, 0.02, -40.0f}, // nearer its own row, but a step always moves a row on
        {3, 0.02, -40.0f},
        {3, 2.0, -40.0f}, // a long frame does not end the wait before the other two notches
        {5, 0.02, -80.0f},
    };
    for (const Case &each : cases)
    {
        SCOPED_TRACE(testing::Message() << each.notches << " notches, first frame " << each.firstFrame);
        RowScene *scene = addRows(20);
        ASSERT_NEAR(0.0f, scene->viewTop(), 1e-3f);
        for (int i = 0; i < each.notches; ++i)
        {
            wheel(-notch);
            frame(i == 0 ? each.firstFrame : 0.02);
            frames(4, 0.02); // the next notch 0.08 s later
        }
        frames(30);
        EXPECT_NEAR(each.restingTop, scene->viewTop(), 1e-3f);
        scene->deleteLater();
        frame();
    }
}

TEST_F(WheelAndKeysTest, PastTheLimitsTheViewFollowsAtHalfSpeedAndComesBack)
{
    RowScene *scene = addRows(20);
    const float top = scene->sceneTop;
    // From the top, one notch up goes all the way, the next only half as far.
    wheel(notch);
    wheel(notch);
    frame();
    EXPECT_NEAR(top + 12.5f + 6.25f, scene->camera->targetLookAtPending.y, 1e-3f);
    frames(30);
    EXPECT_NEAR(top, scene->camera->targetLookAtPending.y, 1e-3f);

    // End shows the last row, and past it the view comes back.
    key(CCInputEvent::Key_End);
    frames(30);
    const float end = scene->camera->targetLookAtPending.y;
    EXPECT_GE(end, scene->sceneBottom);
    EXPECT_LT(end, scene->sceneBottom + 40.0f) << "within a row of the end";
    for (int i = 0; i < 4; ++i)
    {
        wheel(-notch);
    }
    frame();
    EXPECT_GT(scene->camera->targetLookAtPending.y, end - 4.0f * 12.5f) << "slowed past the end";
    frames(30);
    EXPECT_NEAR(scene->sceneBottom, scene->camera->targetLookAtPending.y, 1e-3f);
    key(CCInputEvent::Key_Home);
    frames(30);
    EXPECT_NEAR(top, scene->camera->targetLookAtPending.y, 1e-3f);
}

TEST_F(WheelAndKeysTest, KeysScrollByANotchAndByMostOfAPage)
{
    struct Case
    {
        CCInputEvent::Key key;
        float restingTop; // from a view whose top is on the row edge at -320
    };
    const Case cases[] = {
        {CCInputEvent::Key_Down, -360.0f}, // 12.5 units, and at least a row
        {CCInputEvent::Key_Up, -280.0f},
        {CCInputEvent::Key_PageDown, -440.0f}, // 0.9 x 150 = 135 units, then the nearest row
        {CCInputEvent::Key_PageUp, -200.0f},
    };
    for (const Case &each : cases)
    {
        RowScene *scene = addRows(30);
        scene->camera->targetLookAtPending.y = -320.0f - 75.0f;
        scene->camera->updating = true;
        frames(60);
        key(each.key);
        frames(30);
        EXPECT_NEAR(each.restingTop, scene->viewTop(), 1e-3f) << each.key;
        scene->deleteLater();
        frame();
    }
}

TEST_F(WheelAndKeysTest, TheWheelGoesToTheTopSceneUnderThePointer)
{
    // Two lists side by side, each over half the view, and over both a scene that does not
    // scroll (like the main menu's frame).
    RowScene *left = addRows(20);
    RowScene *right = addRows(20);
    left->camera->setViewport(0.0f, 0.0f, 0.5f, 1.0f, -1);
    right->camera->setViewport(0.5f, 0.0f, 0.5f, 1.0f, -1);
    for (RowScene *scene : {left, right})
    {
        scene->camera->setCameraWidth(100.0f, false);
        scene->refreshCameraView();
        scene->lockCameraView();
    }
    addScene(new ScrollScene());
    frames(60);
    const float leftStart = left->camera->targetLookAtPending.y;
    const float rightStart = right->camera->targetLookAtPending.y;

    wheel(-notch, 360.0f, 100.0f);
    frame();
    EXPECT_EQ(leftStart, left->camera->targetLookAtPending.y);
    EXPECT_LT(right->camera->targetLookAtPending.y, rightStart);

    // A list over the right-hand one takes the wheel there.
    RowScene *over = addRows(20);
    over->camera->setViewport(0.5f, 0.0f, 0.5f, 1.0f, -1);
    over->camera->setCameraWidth(100.0f, false);
    over->refreshCameraView();
    over->lockCameraView();
    frames(60);
    const float rightBefore = right->camera->targetLookAtPending.y;
    const float overStart = over->camera->targetLookAtPending.y;
    wheel(-notch, 360.0f, 100.0f);
    frame();
    EXPECT_EQ(rightBefore, right->camera->targetLookAtPending.y);
    EXPECT_LT(over->camera->targetLookAtPending.y, overStart);
}

TEST_F(WheelAndKeysTest, BackGoesDownTheScenesUntilOneTakesIt)
{
    RowScene *below = addRows(5);
    RowScene *middle = addRows(5);
    RowScene *top = addRows(5);
    middle->takesBack = true;
    key(CCInputEvent::Key_Back);
    frame();
    EXPECT_EQ(1, top->backSteps);
    EXPECT_EQ(1, middle->backSteps);
    EXPECT_EQ(0, below->backSteps) << "the middle scene took it";
}

TEST_F(WheelAndKeysTest, RefreshPullsOnceAndBringsTheBannerIntoView)
{
    RowScene *scene = addRows(20);
    key(CCInputEvent::Key_Down);
    frames(30);
    key(CCInputEvent::Key_Refresh);
    key(CCInputEvent::Key_Refresh);
    frames(30);
    EXPECT_EQ(1, scene->refreshes);
    EXPECT_TRUE(scene->refreshing);
    EXPECT_NEAR(12.0f, scene->viewTop(), 1e-3f) << "the banner's top edge at the top of the view";

    // A scene with nothing to refresh lets the key go by.
    scene->gestures.pullToRefresh = false;
    scene->refreshing = false;
    key(CCInputEvent::Key_Refresh);
    frame();
    EXPECT_EQ(1, scene->refreshes);
}

TEST_F(WheelAndKeysTest, EnterPressesTheScenesDefaultButton)
{
    RowScene *scene = addRows(3);
    int presses = 0;
    scene->rowTiles.items[1]->releaseCallbacks.add(new FunctionCallback([&] { presses++; }));
    key(CCInputEvent::Key_Enter);
    frame();
    EXPECT_EQ(0, presses) << "no default button yet";
    scene->enterTile = scene->rowTiles.items[1];
    key(CCInputEvent::Key_Enter);
    frame();
    EXPECT_EQ(1, presses);
}
