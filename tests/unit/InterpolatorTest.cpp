// Interpolators and their curves: reaching targets, vectors, lists, replacing, colour fades.
#include "AI/CCInterpolators.h"
#include "RenderingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Shared by every test in this process, so a test that reads it clears it first; otherwise entries
// from an earlier test would still be there.
std::vector<std::string> journal;

struct Note : CCLambdaCallback
{
    explicit Note(std::string text) : text(std::move(text)) {}
    void run() override { journal.push_back(text); }
    std::string text;
};

// Steps an updater and lists what it reported.
template <typename T> std::vector<bool> steps(T &updater, float delta, int count)
{
    std::vector<bool> reports;
    for (int i = 0; i < count; ++i)
    {
        // Keeps stepping after a false report, so a test can also see what an updater does once it
        // has finished.
        reports.push_back(updater.update(delta));
    }
    return reports;
}
} // namespace

TEST(Interpolator, LinearReachesItsTargetThenReportsNothing)
{
    journal.clear();
    float value = 0;
    CCInterpolatorLinear linear(&value, 10);
    // Speed scales the delta: 0.25 * 2 moves the amount by 0.5, so two updates cover the distance
    // from 0 to 10.
    linear.speed = 2;
    linear.onInterpolated.add(new Note("done"));
    EXPECT_TRUE(linear.update(0.25f));
    EXPECT_FLOAT_EQ(5.0f, value);
    EXPECT_TRUE(linear.update(0.25f));
    EXPECT_FLOAT_EQ(10.0f, value);
    EXPECT_FALSE(linear.update(0.25f));
    // Landed exactly: it keeps the value and its callbacks wait for a new set-up.
    EXPECT_EQ(&value, linear.current);
    EXPECT_TRUE(journal.empty());
    // Setting up with a null target is what releases the waiting callback: the next update still
    // reports false, but runs it.
    linear.setup(nullptr, 0);
    EXPECT_FALSE(linear.update(0.25f));
    EXPECT_EQ(std::vector<std::string>{"done"}, journal);
}

TEST(Interpolator, CurvesFollowTheirFormulas)
{
    struct Case
    {
        const char *name;
        // Every curve is driven through this one base pointer, so the differing halfway values
        // depend on virtual dispatch.
        CCInterpolatorSin2Curve *curve;
        float half; // value at t = 0.5 going from 0 to 1
    };
    CCInterpolatorSin2Curve sin2;
    CCInterpolatorLinear linear;
    CCInterpolatorX2Curve x2;
    CCInterpolatorX3Curve x3;
    CCInterpolatorSinCurve sine;
    // With t = 0.5, sin2 gives sin(2t) / sin(2), where 1.0997502 is 1 / sin(2). The x2 curve gives
    // 0.5 squared, x3 gives 1 - 0.5 cubed, and sin gives the sine of half of a quarter turn, about
    // 0.707.
    const Case cases[] = {
        {"sin2", &sin2, std::sin(1.0f) * 1.0997502f},
        {"linear", &linear, 0.5f},
        {"x2", &x2, 0.25f},
        {"x3", &x3, 0.875f},
        {"sin", &sine, std::sin(0.5f * 1.5707964f)},
    };
    for (const Case &c : cases)
    {
        float value = 0;
        c.curve->setup(&value, 1);
        c.curve->update(0.5f);
        EXPECT_NEAR(c.half, value, 1e-5f) << c.name;
        c.curve->update(0.5f);
        EXPECT_NEAR(1.0f, value, 1e-5f) << c.name;
    }
}

TEST(Interpolator, Sin2OvershootsByTenPercentThenSettles)
{
    float value = 0;
    CCInterpolatorSin2Curve curve(&value, 1);
    float highest = 0, when = 0;
    int updates = 0;
    // The cap keeps a curve that never finishes from hanging the test. The update that returns
    // false is not counted.
    while (curve.update(0.001f) && updates < 2000)
    {
        updates++;
        if (value > highest)
        {
            highest = value;
            when = updates * 0.001f;
        }
    }
    // sin(2t) / sin(2) peaks where 2t is a quarter turn, at t = 0.785, with height 1 / sin(2),
    // about 1.0998.
    EXPECT_NEAR(1.0998f, highest, 1e-4f);
    EXPECT_NEAR(0.785f, when, 0.002f);
    // The curve ends a hair away from 1 (sin 2 / sin 2 in floats); one more update snaps it
    // there and lets go of the value.
    EXPECT_NEAR(1001, updates, 1) << "a thousand steps of the curve (give or take float rounding), then the snap";
    // Exact comparison is intended here: the snap stores the target itself, not a curve result.
    EXPECT_EQ(1.0f, value);
    EXPECT_EQ(nullptr, curve.current);
}

TEST(Interpolator, AmountCountsTowardOneFromEitherSide)
{
    CCInterpolatorLinear curve;
    EXPECT_FALSE(curve.incrementAmount(0.5f)) << "amount 1 is done";
    // Above 1 the amount counts down: 1.5 - 0.3 = 1.2. The next step would pass 1 to 0.9, so it
    // stops at 1 and still reports true; only a call that starts at 1 reports false.
    curve.amount = 1.5f;
    EXPECT_TRUE(curve.incrementAmount(0.3f));
    EXPECT_FLOAT_EQ(1.2f, curve.amount);
    EXPECT_TRUE(curve.incrementAmount(0.3f));
    EXPECT_FLOAT_EQ(1.0f, curve.amount);
}

TEST(Interpolator, AVectorAnimatesEveryComponentAndRunsItsCallbacksOnce)
{
    journal.clear();
    CCVector3 value(0, 10, 5);
    // The components go up, down and nowhere (z is 5 at both ends), so one that has no distance to
    // cover must not upset the others.
    CCInterpolatorV3<CCInterpolatorLinear> vector(&value, CCVector3(4, 0, 5));
    vector.onInterpolated.add(new Note("arrived"));
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), steps(vector, 0.5f, 4));
    EXPECT_EQ(CCVector3(4, 0, 5), value);
    EXPECT_EQ(std::vector<std::string>{"arrived"}, journal);
}

TEST(Interpolator, AListRunsItsEntriesOneAfterTheOther)
{
    CCInterpolatorListV3<CCInterpolatorLinear> list;
    CCVector3 value;
    EXPECT_TRUE(list.pushV3(&value, CCVector3(10, 0, 0)));
    EXPECT_TRUE(list.pushV3(&value, CCVector3(10, 20, 0)));
    EXPECT_FALSE(list.pushV3(&value, CCVector3(10, 20, 0))) << "already queued";
    ASSERT_EQ(2, list.interpolators.length);

    EXPECT_TRUE(list.update(0.5f));
    EXPECT_EQ(CCVector3(5, 0, 0), value);
    EXPECT_TRUE(list.update(0.5f));
    EXPECT_EQ(CCVector3(10, 0, 0), value);
    // The first is done; the second starts from where the first ended.
    EXPECT_TRUE(list.update(0.5f));
    // The update just made only removed the finished entry and did not move the value; otherwise y
    // would already be past 10 after the next one. Each handover therefore costs one update.
    EXPECT_EQ(1, list.interpolators.length);
    EXPECT_TRUE(list.update(0.5f));
    EXPECT_EQ(CCVector3(10, 10, 0), value);
    EXPECT_TRUE(list.update(0.5f));
    EXPECT_EQ(CCVector3(10, 20, 0), value);
    EXPECT_FALSE(list.update(0.5f));
    EXPECT_TRUE(list.finished());
    EXPECT_FALSE(list.update(0.5f));
    list.destruct();
}

TEST(Interpolator, ReplacingKeepsAMatchingAnimationAndDropsTheRest)
{
    CCInterpolatorListV3<CCInterpolatorLinear> list;
    CCVector3 value;
    list.pushV3(&value, CCVector3(10, 0, 0));
    list.update(0.5f);
    EXPECT_FALSE(list.pushV3(&value, CCVector3(10, 0, 0), true)) << "the running one already goes there";
    EXPECT_EQ(CCVector3(5, 0, 0), value);
    // The running entry goes from 0.5 to 0.75 of the way from 0 to 10, giving 7.5. A restart from
    // 5 would have given 6.25.
    EXPECT_TRUE(list.update(0.25f));
    EXPECT_EQ(CCVector3(7.5f, 0, 0), value) << "and it was not restarted";

    // This queues a second entry behind the running one, so the replacing push below has two
    // entries to drop, neither of which goes to its target.
    list.pushV3(&value, CCVector3(0, 5, 0));
    EXPECT_TRUE(list.pushV3(&value, CCVector3(-10, 0, 0), true));
    ASSERT_EQ(1, list.interpolators.length) << "every entry going elsewhere is dropped";

    CCVector3 there(1, 2, 3);
    CCInterpolatorListV3<CCInterpolatorLinear> idle;
    EXPECT_FALSE(idle.pushV3(&there, CCVector3(1, 2, 3))) << "nothing to do";
    list.destruct();
    idle.destruct();
}

TEST(Interpolator, AColourFadesLinearlyAndCallsBackTwoUpdatesAfterArriving)
{
    journal.clear();
    CCColour colour(1, 1, 1, 1);
    CCInterpolatorLinearColour fade;
    fade.setDuration(0.5f);
    // The fields are filled in directly instead of through a set-up call; the fade needs the
    // colour, the target and the updating flag before its first update.
    fade.current = &colour;
    fade.target = CCColour(0, 0, 0, 1);
    fade.updating = true;
    fade.onInterpolated.add(new Note("faded"));

    EXPECT_TRUE(fade.update(0.25f));
    EXPECT_FLOAT_EQ(0.5f, colour.red);
    EXPECT_TRUE(fade.update(0.25f));
    EXPECT_EQ(CCColour(0, 0, 0, 1), colour);
    // The first false report comes before the callback, which runs on the following update. A
    // caller that stops updating at the first false would never get it.
    EXPECT_FALSE(fade.update(0.25f));
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(fade.update(0.25f));
    EXPECT_EQ(std::vector<std::string>{"faded"}, journal);
}

class TimerTest : public RenderingFixture
{
};

TEST_F(TimerTest, ATimerCountsRealFrameTimeAndFiresEachExpiry)
{
    journal.clear();
    CCTimer *timer = new CCTimer();
    timer->onTime.add(new Note("tick"));
    timer->start(1.0f);
    // Real time adds up to 0.4, 0.8 and 1.2, so the third step passes the 1 second limit and the
    // fourth reports false. The deltas of 0.04 alone would total only 0.16 and never expire.
    engine->time.real = 0.4f;
    // The delta argument is the clamped one; the timer goes by the real frame time.
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), steps(*timer, 0.04f, 4));
    EXPECT_EQ(std::vector<std::string>{"tick"}, journal);
    // Restarting keeps both the duration and the registered callback, so three more steps of 0.4
    // give a second tick.
    timer->restart();
    steps(*timer, 0.04f, 3);
    EXPECT_EQ((std::vector<std::string>{"tick", "tick"}), journal);
    timer->destruct();
    delete timer;
}
