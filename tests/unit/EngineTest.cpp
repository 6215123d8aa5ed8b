// The engine's frame loop: the frame floor, clamped time, the job queues' order and pace, updaters, deletion.
#include "AI/CCInterpolators.h"
#include "AI/CCUpdater.h"
#include "CCEngine.h"
#include "Scenes/CCSceneBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Jobs, scenes and updaters write to one log, so a test can compare the order between them. SetUp
// empties it, and tests that add scenes clear it again before the part they check, as a scene's
// setup writes here too.
std::vector<std::string> journal;

struct RecordingJob : CCLambdaCallback
{
    explicit RecordingJob(std::string name) : name(std::move(name)) {}
    void run() override { journal.push_back(name); }
    std::string name;
};

struct TestEngine : CCEngine
{
    void start() override
    {
        journal.push_back("start");
        starts++;
    }
    int starts = 0;
};

struct RecordingScene : CCSceneBase
{
    explicit RecordingScene(std::string name) : name(std::move(name)) {}
    void setup() override { journal.push_back("setup " + name); }
    void destruct() override
    {
        journal.push_back("destruct " + name);
        CCSceneBase::destruct();
    }
    bool updateScene(const CCTime &) override
    {
        journal.push_back("update " + name);
        return false;
    }
    std::string name;
};

// Finishes after a set number of updates.
struct CountdownUpdater : CCUpdater
{
    CountdownUpdater(std::string name, int updates) : name(std::move(name)), remaining(updates) {}
    bool update(float) override
    {
        journal.push_back("tick " + name);
        // True while updates are left, false on the last one: a count of 2 gives true, then false.
        // A count of zero would still tick once.
        return --remaining > 0;
    }
    std::string name;
    int remaining;
};

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        journal.clear();
        CCEngine::SetClock(&clock);
        engine = new TestEngine();
        engine->skipRender = true;
    }
    void TearDown() override
    {
        delete engine;
        CCEngine::SetClock(nullptr);
    }

    // One host paint with the given frame time.
    void frame(double seconds = 0.02)
    {
        // Time moves on first, so the frame measures the given seconds. The native, jobs and
        // engine steps then run one after another on the test's own thread, which keeps the order
        // in the journal fixed.
        clock.seconds += seconds;
        engine->updateNativeThread();
        engine->updateJobsThread();
        engine->updateEngineThread();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            frame();
        }
    }

    FakeClock clock;
    TestEngine *engine = nullptr;
};
} // namespace

TEST_F(EngineTest, AFrameAfterAStallCountsInFullButAnimatesAtMostFourHundredths)
{
    // The half second goes into real and lifetime whole, while delta is held at 0.04. The next
    // frame shows that the cut part is not made up later: delta is 0.03 and lifetime 0.5 + 0.03 =
    // 0.53.
    frame(0.5);
    EXPECT_FLOAT_EQ(0.5f, engine->time.real);
    EXPECT_FLOAT_EQ(0.04f, engine->time.delta);
    EXPECT_FLOAT_EQ(0.5f, engine->time.lifetime);

    frame(0.03);
    EXPECT_FLOAT_EQ(0.03f, engine->time.delta);
    EXPECT_FLOAT_EQ(0.53f, engine->time.lifetime);
}

TEST_F(EngineTest, AFrameNeverStartsBeforeTheFrameFloor)
{
    // Only 5 ms have passed, so the engine sleeps on the fake clock until 0.02 s have gone by
    // since the last frame, and real includes that wait.
    frame(0.005);
    EXPECT_GE(clock.sleeps, 1);
    EXPECT_GE(engine->time.real, 0.02f);
    EXPECT_LT(engine->time.real, 0.021f);
}

TEST_F(EngineTest, AClockStepBackwardsNeitherFreezesNorRunsTimeBackwards)
{
    frame(10.0);
    const float lifetime = engine->time.lifetime;
    // Taken as it stands, an hour back means -3600 s elapsed, and waiting for the frame floor
    // would last that hour. The frame may use less than a second of clock time, and lifetime must
    // not drop.
    clock.seconds -= 3600.0;
    const double stepped = clock.seconds;
    frame(0.0);
    EXPECT_LT(clock.seconds - stepped, 1.0);
    EXPECT_GE(engine->time.real, 0.0f);
    EXPECT_LE(engine->time.real, 0.021f) << "waits one frame floor, not an hour";
    EXPECT_GE(engine->time.lifetime, lifetime);
}

TEST_F(EngineTest, HostCompletionsJumpTheQueueWhileAppendedJobsKeepTheirOrder)
{
    // Index -1 appends and index 0 inserts at the front. engineThreadCallback inserts at the front
    // too, so its jobs come out newest first: host 3, host 2, host 1. The job named front is
    // queued last and so leads them all.
    engine->runOnEngineThread(new RecordingJob("old 1"), -1);
    engine->runOnEngineThread(new RecordingJob("old 2"), -1);
    for (const char *name : {"host 1", "host 2", "host 3"})
    {
        engine->engineThreadCallback(new RecordingJob(name));
    }
    engine->runOnEngineThread(new RecordingJob("front"), 0);

    for (int i = 0; i < 400 && engine->engineJobs.length > 0; ++i)
    {
        frame();
    }
    EXPECT_EQ((std::vector<std::string>{"front", "host 3", "host 2", "host 1", "old 1", "old 2"}), journal);
}

TEST_F(EngineTest, EngineJobsRunOneAtATimeAtMostThreeTimesASecond)
{
    std::vector<float> ranAt;
    struct TimedJob : CCLambdaCallback
    {
        TimedJob(std::vector<float> &ranAt, CCEngine *engine) : ranAt(ranAt), engine(engine) {}
        void run() override { ranAt.push_back(engine->time.lifetime); }
        std::vector<float> &ranAt;
        CCEngine *engine;
    };
    for (int i = 0; i < 10; ++i)
    {
        engine->runOnEngineThread(new TimedJob(ranAt, engine), -1);
    }
    for (int i = 0; i < 400 && ranAt.size() < 10; ++i)
    {
        frame();
    }
    ASSERT_EQ(10u, ranAt.size());
    // Ten jobs leave nine gaps of at least 0.333 s, about 3 s together. The slack of 0.2 s is
    // there because a job that comes due still waits for the next 0.02 s frame; the 1e-4 covers
    // float subtraction.
    for (size_t i = 1; i < ranAt.size(); ++i)
    {
        EXPECT_GE(ranAt[i] - ranAt[i - 1], 0.333f - 1e-4f);
    }
    EXPECT_NEAR(3.0f, ranAt.back() - ranAt.front(), 0.2f);
}

TEST_F(EngineTest, ANativeJobRunsAtTheStartOfTheNextFrameEvenWhenPostedByANativeJob)
{
    struct Reposting : CCLambdaCallback
    {
        explicit Reposting(CCEngine *engine) : engine(engine) {}
        void run() override
        {
            journal.push_back("native 1");
            // Posted while the native queue is being run, so it has to wait for the next frame. If
            // it ran in the same pass, native 2 would come before the first update, and a job that
            // keeps reposting itself would never let the frame go on.
            engine->runOnNativeThread(new RecordingJob("native 2"));
        }
        CCEngine *engine;
    };
    engine->addScene(new RecordingScene("s"));
    journal.clear();

    engine->runOnNativeThread(new Reposting(engine));
    frame();
    frame();
    EXPECT_EQ((std::vector<std::string>{"native 1", "update s", "native 2", "update s"}), journal);
    EXPECT_EQ(0, engine->nativeJobs.length);
}

TEST_F(EngineTest, FinishedUpdatersLeaveInTheSameFrameAndTheRestStillTick)
{
    // The first two finish side by side, which catches a loop that skips an entry after removing
    // the one before it. The third needs two updates, so it is the one left after the first frame.
    engine->updaters.add(new CountdownUpdater("a", 1));
    engine->updaters.add(new CountdownUpdater("b", 1));
    engine->updaters.add(new CountdownUpdater("c", 2));
    frame();
    EXPECT_EQ((std::vector<std::string>{"tick a", "tick b", "tick c"}), journal);
    EXPECT_EQ(1, engine->updaters.length);
    frame();
    EXPECT_EQ(0, engine->updaters.length);
}

TEST_F(EngineTest, ScenesMarkedForDeletionAllGoInOneFrame)
{
    RecordingScene *a = new RecordingScene("a");
    RecordingScene *b = new RecordingScene("b");
    RecordingScene *c = new RecordingScene("c");
    engine->addScene(a);
    engine->addScene(b);
    engine->addScene(c);
    // This only marks the scene. The next frame destroys the marked ones before it updates the
    // rest, so they get no last update. The two are neighbours, so skipping one after a removal
    // would show.
    a->deleteLater();
    b->deleteLater();
    journal.clear();
    frame();
    EXPECT_EQ((std::vector<std::string>{"destruct a", "destruct b", "update c"}), journal);
    ASSERT_EQ(1, engine->scenes.length);
    EXPECT_EQ(c, engine->scenes.items[0]);
}

TEST_F(EngineTest, AddSceneAtAnIndexSetsItUpThenMovesIt)
{
    engine->addScene(new RecordingScene("a"));
    engine->addScene(new RecordingScene("b"));
    engine->addScene(new RecordingScene("first"), 0);
    journal.clear();
    frame();
    EXPECT_EQ((std::vector<std::string>{"update first", "update a", "update b"}), journal);
}

TEST_F(EngineTest, RestartRemovesScenesLastToFirstAndStartsAgain)
{
    engine->addScene(new RecordingScene("a"));
    engine->addScene(new RecordingScene("b"));
    journal.clear();
    engine->restart();
    EXPECT_EQ((std::vector<std::string>{"destruct b", "destruct a", "start"}), journal);
    EXPECT_EQ(0, engine->scenes.length);
}

TEST_F(EngineTest, ShutdownDestroysScenesLastToFirstAndDropsQueuedWork)
{
    engine->addScene(new RecordingScene("a"));
    engine->addScene(new RecordingScene("b"));
    engine->runOnEngineThread(new RecordingJob("never"), -1);
    engine->runOnNativeThread(new RecordingJob("never"));
    engine->updaters.add(new CountdownUpdater("never", 5));
    journal.clear();

    delete engine;
    // Cleared so that the delete in TearDown finds null and does nothing. The queued jobs and the
    // updater must have gone without running, or the journal would hold a "never" entry.
    engine = nullptr;
    EXPECT_EQ((std::vector<std::string>{"destruct b", "destruct a"}), journal);
    EXPECT_EQ(nullptr, gEngine);
}

// The rates of the "Average FPS" lines printed while run() runs.
static std::vector<double> FrameRateLines(const std::function<void()> &run)
{
    testing::internal::CaptureStdout();
    run();
    const std::string output = testing::internal::GetCapturedStdout();
    std::vector<double> rates;
    for (size_t at = output.find("Average FPS: "); at != std::string::npos;
         at = output.find("Average FPS: ", at + 1))
    {
        // The label is 13 characters long, so the number begins at at + 13, and stod stops where
        // the number ends.
        rates.push_back(std::stod(output.substr(at + 13)));
    }
    return rates;
}

TEST_F(EngineTest, TheFrameRateLineGivesThePaceOfDrawnFramesWhileTheyRun)
{
    // Frames that draw nothing (the login page covering the view) count for nothing.
    EXPECT_TRUE(FrameRateLines([&] { frames(120); }).empty());

    // A run of frames while something moves: one line a second, at the frames' pace.
    engine->skipRender = false;
    // 120 frames of 0.02 s last 2.4 s, enough for two lines at one a second. The updater's 120
    // ticks keep something moving for the whole run.
    engine->updaters.add(new CountdownUpdater("moving", 120));
    const std::vector<double> running = FrameRateLines(
        [&]
        {
            for (int i = 0; i < 120; ++i)
            {
                frame(0.02);
            }
        });
    ASSERT_EQ(2u, running.size());
    for (double fps : running)
    {
        EXPECT_LE(fps, 50.0001);
        EXPECT_GE(fps, 49.0);
    }

    // Short runs between rests (a download woke a still view now and then): the rests are not
    // frames, and do not pull the rate down.
    const std::vector<double> between = FrameRateLines(
        [&]
        {
            frames(15);
            for (int burst = 0; burst < 20; ++burst)
            {
                // Ten frames of movement and the engine's tail after it, then it would rest.
                engine->updaters.add(new CountdownUpdater("burst", 10));
                // This long frame stands for the rest. Counted in, a burst would be 26 frames in
                // 1.4 s, about 18.6 a second, far below the 49 asked for.
                frame(0.9);
                for (int i = 0; i < 25; ++i)
                {
                    frame(0.02);
                }
            }
        });
    ASSERT_FALSE(between.empty());
    for (double fps : between)
    {
        EXPECT_GE(fps, 49.0) << "a rest counted as a slow frame";
    }
}

TEST(EngineDeathTest, RemovingASceneThatIsNotThereStopsTheProgram)
{
    FakeClock clock;
    CCEngine::SetClock(&clock);
    struct Idle : CCEngine
    {
        void start() override {}
    };
    // The block runs in a child process and the text is matched against its stderr, so stdout is
    // pointed there first. The text ends in the number 210 and has to be changed along with the
    // one the engine prints.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            Idle engine;
            RecordingScene stray("stray");
            engine.removeScene(&stray);
        },
        "Engine/Source/CCEngine.cpp 210");
    CCEngine::SetClock(nullptr);
}

TEST_F(EngineTest, AStillEngineAsksForNoFrameAndEachKindOfWorkNamesWhenItIsDue)
{
    // The engine runs on for IdleAfterFrames frames after the last activity, so one more brings it
    // to rest. nextFrameIn gives the seconds until the next frame is due: 0 for at once, Never or
    // more when nothing waits.
    frames(CCEngine::IdleAfterFrames + 1);
    EXPECT_GE(engine->nextFrameIn(), CCEngine::Never) << "nothing moves, nothing waits";

    struct Case
    {
        const char *name;
        std::function<void()> make;
        double dueIn;
    };
    // Set by the last case and used again after the loop. That case has to stay last, as a case
    // after it would first run the engine until the timer had expired.
    CCTimer *timer = nullptr;
    const std::vector<Case> cases = {
        {"a native job", [&] { engine->runOnNativeThread(new RecordingJob("native")); }, 0.0},
        {"a jobs-thread job", [&] { engine->runOnJobsThread(new RecordingJob("jobs")); }, 0.0},
        {"a frame asked for", [&] { engine->requestFrame(CCEngine::FrameForHost); }, 0.0},
        {"a wake", [] { CCEngine::Wake(); }, 0.0},
        {"an updater moving", [&] { engine->updaters.add(new CountdownUpdater("moving", 3)); }, 0.0},
        // The job runs at once; the next one waits for the queue's pace.
        {"engine jobs", [&] {
             engine->runOnEngineThread(new RecordingJob("first"), -1);
             engine->runOnEngineThread(new RecordingJob("second"), -1);
         }, 0.333},
        {"a timer", [&] {
             timer = new CCTimer();
             timer->start(0.5f);
             engine->updaters.add(timer);
         }, 0.5},
    };
    for (const Case &test : cases)
    {
        SCOPED_TRACE(test.name);
        // Whatever the case left behind runs out first.
        while (engine->nextFrameIn() < CCEngine::Never)
        {
            frame();
        }
        test.make();
        if (test.dueIn == 0.0)
        {
            EXPECT_EQ(0.0, engine->nextFrameIn());
            continue;
        }
        // Posted outside a frame, the work wakes the engine; the frame that takes it on leaves a
        // deadline behind, with nothing due before it.
        frame();
        // Activity is followed by a tail of frames due at once; they are run off here until a real
        // deadline shows. Of the two engine jobs, the first has run by then and the second waits
        // for at most 0.333 s.
        for (int i = 0; i < CCEngine::IdleAfterFrames && engine->nextFrameIn() == 0.0; ++i)
        {
            frame();
        }
        const double due = engine->nextFrameIn();
        EXPECT_GT(due, 0.0);
        EXPECT_LE(due, test.dueIn + 1e-3);
    }
    // The timer, resting until its expiry, is charged the whole wait when the frame comes.
    while (timer != nullptr && timer->running && engine->nextFrameIn() < CCEngine::Never)
    {
        frame(std::max(0.02, engine->nextFrameIn()));
    }
    EXPECT_FALSE(timer->running);
}

TEST_F(EngineTest, TheFrameThatEndsARestIsNotChargedWithIt)
{
    frames(CCEngine::IdleAfterFrames + 1);
    ASSERT_GE(engine->nextFrameIn(), CCEngine::Never);
    const float lifetime = engine->time.lifetime;
    frame(30.0);
    EXPECT_FLOAT_EQ(engine->minFrameTime, engine->time.real) << "a finger after a rest has not been held for it";
    EXPECT_NEAR(lifetime + 30.0f, engine->time.lifetime, 1e-3f) << "deadlines kept on the lifetime still fall due";

    // While something moves, a slow frame counts in full.
    engine->updaters.add(new CountdownUpdater("moving", 5));
    // This frame gets the engine moving again. Without it the half second would count as another
    // rest, and real would be the frame floor instead of 0.5.
    frame();
    frame(0.5);
    EXPECT_FLOAT_EQ(0.5f, engine->time.real);
}

namespace
{
struct BackgroundJob : RecordingJob
{
    using RecordingJob::RecordingJob;
    // Tells the engine that the job alters nothing drawn, so it may run in a quiet frame.
    // RecordingJob leaves the inherited answer in place, and its jobs get drawn frames.
    bool changesView() const override { return false; }
};
} // namespace

TEST_F(EngineTest, AQueuedJobThatChangesNothingDrawnRunsInAQuietFrameAndLeavesNoFramesBehind)
{
    frames(CCEngine::IdleAfterFrames + 1);
    ASSERT_GE(engine->nextFrameIn(), CCEngine::Never);

    // A backlog of background jobs: each in a quiet frame at the queue's pace, and nothing in
    // between, however many there are.
    for (int i = 0; i < 3; ++i)
    {
        engine->runOnEngineThread(new BackgroundJob("background " + std::to_string(i)), -1);
    }
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const double due = engine->nextFrameIn();
        ASSERT_LT(due, 0.34) << "queued jobs keep to the queue's pace";
        // The clock goes straight to the due time and runQuietFrame takes the place of frame(),
        // which would run a normal frame.
        clock.seconds += std::max(due, 0.0);
        ASSERT_TRUE(engine->nextFrameIsQuiet());
        const int framesBefore = engine->framesRun;
        engine->runQuietFrame();
        EXPECT_EQ(framesBefore + 1, engine->framesRun);
        EXPECT_EQ("background " + std::to_string(i), journal.back());
        // After the first two jobs the next turn is about 0.333 s away, and after the third
        // nothing is left. A tail of drawn frames would give 0 here.
        EXPECT_GT(engine->nextFrameIn(), 0.3) << "no run of frames after a job that changed nothing";
    }
    EXPECT_GE(engine->nextFrameIn(), CCEngine::Never);

    // Queued while nothing runs, a job does not bring its frame forward; one that may change
    // what is drawn, or one due while something else moves, runs in a drawn frame.
    clock.seconds += 0.1;
    engine->runOnEngineThread(new BackgroundJob("early"), -1);
    // The pace counts from the last job run, not from the moment of queuing: 0.333 - 0.1 = 0.233.
    EXPECT_NEAR(0.233, engine->nextFrameIn(), 2e-3);
    // 0.1 + 0.3 = 0.4 s since the last job is past 0.333, so the job is due; the moving updater is
    // what makes the frame a drawn one.
    clock.seconds += 0.3;
    engine->updaters.add(new CountdownUpdater("moving", 3));
    EXPECT_FALSE(engine->nextFrameIsQuiet()) << "an updater moving is drawn, and the job with it";
    while (engine->nextFrameIn() < CCEngine::Never)
    {
        frame(std::max(0.02, engine->nextFrameIn()));
    }
    // Searched for instead of read off the end, since ticks of the updater may have been written
    // after it.
    EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), "early"));

    engine->runOnEngineThread(new RecordingJob("shown"), -1);
    // Longer than the 0.333 s between jobs, so the job is due at once, and the answer about a
    // quiet frame depends on the job's kind alone.
    clock.seconds += 0.4;
    EXPECT_EQ(0.0, engine->nextFrameIn());
    EXPECT_FALSE(engine->nextFrameIsQuiet());
    frame();
    EXPECT_EQ("shown", journal.back());
    EXPECT_EQ(0.0, engine->nextFrameIn()) << "the frame after a job that may show is run and drawn";
}
