// 2D widgets: gliding, text, sizes, buttons pressed and dragged, widgets taking touches before tiles.
#include "SceneFixture.h"

#include "Widgets/CCWidgetButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
// What the C callbacks were called with, in order.
std::vector<std::pair<int, int>> calls;
// Tests pass a Kind first and a payload second, so comparing the whole list shows which callbacks
// ran, in what order and with what values.
void record(int first, int second)
{
    calls.emplace_back(first, second);
}
enum Kind
{
    Moved = 1,
    Pressed,
    Dragged,
    Released,
    PressEnded
};

// Kept outside the button so it can still be read once the button is gone.
int destructs = 0;
struct CountedButton : CCWidgetButton
{
    void destruct() override
    {
        destructs++;
        CCWidgetButton::destruct();
    }
};

// Coordinates are fractions of the view, as in a widget's position, not the pixels that press()
// and move() take: pixel (240, 360) is (0.5, 0.5) here.
CCScreenTouches touchAt(float x, float y)
{
    CCScreenTouches touch;
    touch.position[0] = x;
    touch.position[1] = y;
    return touch;
}

class WidgetTest : public SceneFixture
{
protected:
    // The record and the counter are globals that outlive a test, so they are cleared for every
    // one.
    void SetUp() override
    {
        SceneFixture::SetUp();
        calls.clear();
        destructs = 0;
        scene = addScene(new ScrollScene());
    }
    // A button at the middle of the view, 0.1 across, listening with every callback.
    CCWidgetButton *listeningButton()
    {
        // The sizes are half extents, so the button covers 0.45 to 0.55 both ways. Only onRelease
        // carries a value other than 0, which lets a test see that the stored 77 arrives.
        CCWidgetButton *button = scene->newButton(0.5f, 0.5f);
        button->setSize(0.05f, 0.05f, false);
        button->onPress = CCWidgetCallback(record, Pressed, 0);
        button->onDrag = CCWidgetCallback(record, Dragged, 0);
        button->onRelease = CCWidgetCallback(record, Released, 77);
        button->onPressEnd = CCWidgetCallback(record, PressEnded, 0);
        return button;
    }
    std::vector<std::pair<int, int>> only(Kind kind) const
    {
        std::vector<std::pair<int, int>> found;
        for (const auto &call : calls)
        {
            if (call.first == kind)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    ScrollScene *scene = nullptr;
};
} // namespace

// Each case aims a fresh button and steps frames until onMoved fires. Before that frame the target
// must not be reached, and ten more frames must bring no second report.
TEST_F(WidgetTest, TheSceneGlidesItsWidgetsToTheirTargetsAtTheirSpeedsAndReportsArrivalOnce)
{
    // Frames of 0.02 s.
    struct Case
    {
        const char *what;
        std::function<void(CCWidgetButton *)> aim;
        // Compares exactly: a glide has to end on the target itself, not near it, and the bounds
        // checked here have to have followed.
        std::function<bool(CCWidgetButton *)> arrived;
        int frames;
    };
    // Expected frames are the largest distance divided by the speed and by 0.02 s. Position: 0.3 /
    // 1 / 0.02 = 15. Size: the width's 0.1 / 1 / 0.02 = 5. Colour: red's 1 / 2.5 / 0.02 = 20,
    // while green has only 0.5 to go.
    const Case cases[] = {
        {"position: 0.3 across at 1 a second",
         [](CCWidgetButton *w) {
             w->setPosition(0.2f, 0.2f);
             w->setTargetPosition(0.5f, 0.1f);
         },
         [](CCWidgetButton *w) { return w->position[0] == 0.5f && w->position[1] == 0.1f && w->bounds[0] == 0.5f - w->size[0]; },
         15},
        {"size: a new speed given with the target",
         [](CCWidgetButton *w) {
             w->setSize(0.1f, false);
             w->setTargetSize(0.2f, 0.15f, false, 1.0f);
         },
         [](CCWidgetButton *w) { return w->size[0] == 0.2f && w->size[1] == 0.15f && w->bounds[2] == w->position[0] + 0.2f; },
         5},
        {"colour: the farthest channel sets the pace",
         [](CCWidgetButton *w) {
             w->setColour(CCColour(0, 0, 0, 1));
             w->colourSpeed = 2.5f;
             w->setTargetColour(CCColour(1, 0.5f, 0, 1));
         },
         [](CCWidgetButton *w) { return *w->colour == CCColour(1, 0.5f, 0, 1); },
         20},
    };
    for (const Case &test : cases)
    {
        SCOPED_TRACE(test.what);
        calls.clear();
        CCWidgetButton *button = scene->newButton(0.5f, 0.5f);
        test.aim(button);
        button->onMoved = CCWidgetCallback(record, Moved, 5);
        int frame = 0;
        while (calls.empty() && frame < 200)
        {
            this->frame();
            frame++;
            if (calls.empty())
            {
                EXPECT_FALSE(test.arrived(button)) << "frame " << frame;
            }
        }
        // Frame times are not exact in binary: the last step may be a hair short.
        EXPECT_NEAR(test.frames, frame, 1);
        EXPECT_TRUE(test.arrived(button));
        frames(10);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{Moved, 5}}), calls) << "once, with its values";
        EXPECT_TRUE(test.arrived(button)) << "and it stays there";
        // Disabling clears the callback, so this button, still in the scene, adds nothing to the
        // next case's calls.
        button->disable();
        EXPECT_FALSE(button->onMoved.isSet());
    }
}

TEST_F(WidgetTest, TextGrowsToItsHeightThenFollowsThePulseAndFadesToItsAlpha)
{
    CCWidgetButton *button = scene->newButton(0.5f, 0.5f);
    button->setText("Go", 0.2f);
    // Set after setText so that the text starts below its height of 0.2. At 3 a second a frame
    // adds 0.06: 0.05, 0.11, 0.17, then 0.2, where the last step is cut short.
    button->textHeight = 0.05f;
    button->setTextColour(1, 1, 1, 1);
    button->setTextAlpha(0.5f, true);
    frames(2);
    EXPECT_NEAR(0.17f, button->textHeight, 1e-4f) << "3 a second";
    EXPECT_FALSE(button->textHeightReached);
    frame();
    EXPECT_EQ(0.2f, button->textHeight);
    EXPECT_TRUE(button->textHeightReached);
    EXPECT_NEAR(0.94f, button->textColour->alpha, 1e-4f) << "1 a second";

    button->textPulseHeight = 0.23f;
    frame();
    EXPECT_EQ(0.2f, button->textHeight) << "no pulse unless asked";
    // The 0.03 up to the pulse height is less than a frame's 0.06, so one frame is enough.
    button->textPulse = true;
    frame();
    EXPECT_EQ(0.23f, button->textHeight);
    // The alpha falls 0.02 a frame, so going from 1 to 0.5 takes 25 frames; with the five already
    // run, 30 more are plenty.
    frames(30);
    EXPECT_EQ(0.5f, button->textColour->alpha);
}

TEST_F(WidgetTest, SizesScaleByTheAspectRatioAndInViewFollowsTheBounds)
{
    CCWidgetBase widget;
    EXPECT_FLOAT_EQ(0.05f * 480.0f / 720.0f, widget.size[1]) << "square on screen by default";
    widget.setSize(0.1f, true);
    EXPECT_FLOAT_EQ(0.1f * 480.0f / 720.0f, widget.size[1]);
    EXPECT_FLOAT_EQ(widget.size[1], widget.defaultSize[1]);
    EXPECT_FLOAT_EQ(widget.size[1], widget.targetSize[1]);

    struct Case
    {
        float x, y;
        bool inView;
    };
    // With half sizes of 0.1, a centre at x = -0.05 leaves the right edge at 0.05, in view; at
    // -0.1 the edge lies on 0, and a widget that only touches the border is out.
    const Case cases[] = {
        {0.5f, 0.5f, true},  {-0.05f, 0.5f, true}, {-0.1f, 0.5f, false}, {1.1f, 0.5f, false},
        {0.5f, 1.05f, true}, {0.5f, 1.1f, false},  {0.5f, -0.2f, false},
    };
    widget.setSize(0.1f, 0.1f, false);
    for (const Case &test : cases)
    {
        widget.setPosition(test.x, test.y);
        EXPECT_EQ(test.inView, widget.inView) << test.x << ", " << test.y;
    }
    widget.destruct();
}

TEST_F(WidgetTest, AButtonIsPressedOnceWhileHeldAndReleasedWithItsValues)
{
    CCWidgetButton *button = listeningButton();
    EXPECT_TRUE(button->handleTouch(touchAt(0.52f, 0.47f), 0));
    EXPECT_TRUE(button->handleTouch(touchAt(0.53f, 0.47f), 0));
    EXPECT_TRUE(button->pressed);
    // The second argument tells a release from a touch still held, for which the tests pass 0. A
    // release inside the button calls onRelease before onPressEnd.
    EXPECT_TRUE(button->handleTouch(touchAt(0.53f, 0.47f), button->releaseFlag));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{Pressed, 0}, {Released, 77}, {PressEnded, 0}}), calls);
    EXPECT_FALSE(button->pressed);

    // A finger that leaves ends the press and releases nothing.
    calls.clear();
    button->handleTouch(touchAt(0.5f, 0.5f), 0);
    // 0.7 is past the right edge at 0.55, so the press ends here; the release that follows finds
    // no press and calls nothing.
    EXPECT_FALSE(button->handleTouch(touchAt(0.7f, 0.5f), 0));
    EXPECT_FALSE(button->handleTouch(touchAt(0.7f, 0.5f), button->releaseFlag));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{Pressed, 0}, {PressEnded, 0}}), calls);
}

TEST_F(WidgetTest, ADraggableButtonFollowsTheFingerWhereverItGoesUntilReleased)
{
    CCWidgetButton *button = listeningButton();
    button->draggable = true;
    button->dragOffset[0] = 0.01f;
    button->dragOffset[1] = 0.02f;
    button->handleTouch(touchAt(0.5f, 0.5f), 0);
    EXPECT_FLOAT_EQ(0.51f, button->position[0]);
    EXPECT_FLOAT_EQ(0.48f, button->position[1]) << "the offset is taken upwards";
    EXPECT_TRUE(button->isDragging());
    EXPECT_TRUE(button->handleTouch(touchAt(0.9f, 0.1f), 0)) << "far outside where it was";
    EXPECT_FLOAT_EQ(0.91f, button->position[0]);
    // The target moves with the button (0.1 - 0.02 = 0.08), or the glide would carry it back
    // towards an older target.
    EXPECT_FLOAT_EQ(0.08f, button->targetPosition[1]) << "and it stays there";
    button->handleTouch(touchAt(0.9f, 0.1f), button->releaseFlag);
    EXPECT_FALSE(button->isDragging());
    // The press, the move and the release each count as a drag.
    EXPECT_EQ(3u, only(Dragged).size());
    EXPECT_EQ(1u, only(Released).size());
    // The button now sits at (0.91, 0.08), so with the drag over this touch lies outside its
    // bounds.
    EXPECT_FALSE(button->handleTouch(touchAt(0.2f, 0.8f), 0)) << "no longer dragging";
}

TEST_F(WidgetTest, AButtonThatCannotTakeTouchesIgnoresThem)
{
    const std::pair<const char *, std::function<void(CCWidgetButton *)>> cases[] = {
        {"disabled", [](CCWidgetButton *b) { b->disable(); }},
        {"touch off", [](CCWidgetButton *b) { b->touchEnabled = false; }},
        {"drawn under the scene", [](CCWidgetButton *b) { b->drawPass = false; }},
    };
    for (const auto &test : cases)
    {
        calls.clear();
        CCWidgetButton *button = listeningButton();
        test.second(button);
        EXPECT_FALSE(button->handleTouch(touchAt(0.5f, 0.5f), 0)) << test.first;
        EXPECT_FALSE(button->handleTouch(touchAt(0.5f, 0.5f), button->releaseFlag)) << test.first;
        EXPECT_TRUE(calls.empty()) << test.first;
    }
}

TEST_F(WidgetTest, AWidgetOverATileTakesTheMouseAndTheTileBesideItDoesNot)
{
    // The tile spans the middle third of the view; the button sits on its middle.
    RecordingTile *tile = scene->addTile(0, 0, 0, 40, 40);
    int tilePresses = 0;
    tile->pressCallbacks.add(new FunctionCallback([&] { tilePresses++; }));
    CCWidgetButton *button = listeningButton();
    frames(60);

    // The button covers pixels 216 to 264 across, inside the tile's 160 to 320, so this press lies
    // over both and the widget must win.
    press(240, 360);
    frames(3);
    release();
    frames(3);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{Pressed, 0}, {Released, 77}, {PressEnded, 0}}), calls);
    EXPECT_TRUE(tile->actions.empty());
    EXPECT_EQ(nullptr, scene->gesture().controlsUITouch);

    // Beside the button, on the tile: the scene's own touch, which the button leaves alone even
    // when the finger then crosses it.
    calls.clear();
    // Pixel 312 is on the tile but past the button's edge at 264. The frame before the move lets
    // the scene take the touch first.
    press(240 + 72, 360);
    frame();
    move(240, 360);
    frames(2);
    release();
    frames(3);
    EXPECT_EQ(1, tilePresses);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(button->pressed);
}

TEST_F(WidgetTest, ASceneDeletesItsWidgetsWithItself)
{
    CountedButton *button = new CountedButton();
    scene->widgets.add(button);
    scene->newButton(0.2f, 0.3f);
    EXPECT_EQ(2, scene->widgets.length);
    EXPECT_FLOAT_EQ(0.2f, scene->widgets.items[1]->position[0]);
    EXPECT_FLOAT_EQ(0.3f, scene->widgets.items[1]->position[1]);
    // The count is read with no frame in between, so the widgets have to go within removeScene. It
    // is 1 for two widgets because only the CountedButton counts.
    engine->removeScene(scene);
    EXPECT_EQ(1, destructs);
}
