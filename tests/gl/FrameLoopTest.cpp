// The event-driven frame loop in the real window: a still engine runs no frames, and each kind of
// change (a job, a download, a decoded picture, an animation, a touch, a deadline) wakes it alone.
#include "AI/CCInterpolators.h"
#include "CCHostServices.h"
#include "FixtureServer.h"
#include "Rendering/CCTextureManager.h"
#include "SceneDriver.h"
#include "SceneLogin.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCURLManager.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// The tests hand the engine work through small callback objects, then poll with waitFor until a
// variable or some engine state shows that it ran. The callbacks write into locals of the test by
// reference or pointer, so a test must wait for them before it returns. framesRun tells whether
// the loop ran at all and the texture manager's frameNumber whether it drew, while nextFrameIn and
// nextDrawnFrameIn tell how long the engine means to wait.
struct Marker : CCLambdaCallback
{
    explicit Marker(std::function<void()> function) : function(std::move(function)) {}
    void run() override { function(); }
    std::function<void()> function;
};

// A job that changes nothing drawn.
struct Background : Marker
{
    using Marker::Marker;
    // The second test rests on this answer: its three jobs must run while the count of drawn
    // frames stands still.
    bool changesView() const override { return false; }
};

struct DownloadDone : CCURLCallback
{
    explicit DownloadDone(int *state) : state(state) {}
    // Only the state is copied out, for the test's condition to read later; the int pointed to
    // must outlive the request.
    void run() override { *state = reply->state; }
    int *state;
};

class FrameLoopTest : public SceneDriver<CountingScene>
{
protected:
    // Nothing due that draws (a quiet frame may still come: the texture trim after a rest).
    bool resting() const { return engine->nextDrawnFrameIn() >= CCEngine::Never; }
    // Waits for the condition, noting whether the engine was seen resting meanwhile: nothing
    // due now, only a deadline or nothing at all.
    bool waitWatching(const std::function<bool()> &condition, bool &rested)
    {
        return waitFor(
            [&]
            {
                // Sampled on each poll before the condition, and kept once seen. Any wait above 0
                // counts, so 0.4 s left on a timer is a rest here, while resting() asks that no
                // drawn frame is due at all.
                rested |= engine->nextFrameIn() > 0.0;
                return condition();
            },
            20000);
    }
};
} // namespace

TEST_F(FrameLoopTest, EachKindOfChangeWakesAStillEngineAndIsDrawn)
{
    FixtureServer server(
        [](const FixtureRequest &)
        {
            FixtureResponse response;
            response.body = "reply";
            // Leaves the polls time to catch the engine resting, which the download case expects.
            response.delayMs = 300;
            return response;
        });
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(30, 200, 30));
    const QString picture = writePicture("loop.png", image);

    struct Change
    {
        const char *kind;
        // Makes the change from outside any frame; returns what shows it has been run.
        std::function<std::function<bool()>()> make;
        // Whether the engine has to rest before it is done (a deadline, a reply under way).
        bool restsMeanwhile;
    };
    // The first case waits for jobs to reach 1 and the last, posting two more, for 3, so another
    // case that raised jobs in between would break the last.
    int jobs = 0, downloadState = -1, timerRuns = 0;
    float animated = 0.0f;
    int textureIndex = -1;
    const std::vector<Change> changes = {
        {"a posted job",
         [&]
         {
             engine->runOnEngineThread(new Marker([&] { jobs++; }));
             return std::function<bool()>([&] { return jobs == 1; });
         },
         false},
        {"a finished download",
         [&]
         {
             CCURLRequestDesc request;
             // Static, so that the bytes request.url points at stay valid after this lambda
             // returns; a local array would be freed by then.
             static QByteArray url;
             url = server.base() + "/reply";
             request.url = url.constData();
             engine->urlManager->requestURL(request, new DownloadDone(&downloadState));
             return std::function<bool()>([&] { return downloadState == CCURLRequest::Succeeded; });
         },
         true},
        {"a decoded picture uploaded",
         [&]
         {
             textureIndex = engine->textureManager->assignTextureIndex(picture.toUtf8().constData(), Resource_Cached,
                                                                       false, false, false);
             engine->textureManager->prepareTexture(textureIndex);
             return std::function<bool()>([&] { return engine->textureManager->isLoaded(textureIndex); });
         },
         false},
        {"an animation started by a job runs to its end",
         [&]
         {
             // The job only adds the interpolator. From there frames have to keep coming for 0.5 s
             // with no further change from outside, until animated has gone from 0 to exactly 1;
             // if they stopped midway, the wait would time out.
             engine->runOnEngineThread(new Marker(
                 [&]
                 {
                     CCInterpolatorLinear *move = new CCInterpolatorLinear();
                     move->setDuration(0.5f);
                     move->setup(&animated, 1.0f);
                     engine->updaters.add(move);
                 }));
             return std::function<bool()>([&] { return animated == 1.0f; });
         },
         false},
        {"a touch",
         [&]
         {
             // The touch stays down when this case is done; the end of the loop lets it go, so
             // that the next case does not start with it held.
             press(toView(0, 0));
             return std::function<bool()>([&] { return scene->camera->cameraTouches[0].usingTouch != nullptr; });
         },
         false},
        {"a timer's deadline",
         [&]
         {
             // The timer is built and added inside the job, so the test's own code does not touch
             // updaters. Its 0.6 s are a finite deadline, and the engine has to be seen waiting
             // for it without a frame due.
             engine->runOnEngineThread(new Marker(
                 [&]
                 {
                     CCTimer *timer = new CCTimer();
                     timer->onTime.add(new Marker([&] { timerRuns++; }));
                     timer->start(0.6f);
                     engine->updaters.add(timer);
                 }));
             return std::function<bool()>([&] { return timerRuns == 1; });
         },
         true},
        {"the engine jobs' pace",
         [&]
         {
             engine->runOnEngineThread(new Marker([&] { jobs++; }));
             engine->runOnEngineThread(new Marker([&] { jobs++; }));
             return std::function<bool()>([&] { return jobs == 3; });
         },
         true},
    };
    for (const Change &change : changes)
    {
        SCOPED_TRACE(change.kind);
        // Starting from rest ties the frames counted below to this change, not to leftovers of the
        // previous case.
        ASSERT_TRUE(waitFor([this] { return resting(); }, 20000)) << "the engine comes to rest first";
        const int before = engine->framesRun;
        const std::function<bool()> shown = change.make();
        bool rested = false;
        ASSERT_TRUE(waitWatching(shown, rested));
        EXPECT_GT(engine->framesRun, before);
        // False asks nothing: a rest may or may not be seen while a picture decodes, for example.
        if (change.restsMeanwhile)
        {
            EXPECT_TRUE(rested) << "it waits without running frames";
        }
        if (scene->camera->cameraTouches[0].usingTouch != nullptr)
        {
            release();
        }
    }
    EXPECT_EQ(1.0f, animated);
}

TEST_F(FrameLoopTest, JobsThatChangeNothingDrawnRunUndrawnAndARestLetsGoOfTexturesNotShown)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    CCTextureManager *textures = engine->textureManager;
    const int hidden = textures->assignTextureIndex(writePicture("hidden.png", image).toUtf8().constData(),
                                                    Resource_Cached, false, false, false);
    textures->prepareTexture(hidden);
    ASSERT_TRUE(waitFor([&] { return textures->isLoaded(hidden); }, 20000));
    ASSERT_TRUE(waitFor([this] { return resting(); }, 20000));

    // Read after the rest, so that frames drawn around the upload are not counted. framesRun would
    // not do here, since the jobs may take frames that draw nothing.
    const unsigned drawnFrames = textures->frameNumber;
    int ran = 0;
    for (int i = 0; i < 3; ++i)
    {
        engine->runOnEngineThread(new Background([&] { ran++; }));
    }
    ASSERT_TRUE(waitFor([&] { return ran == 3; }, 20000));
    EXPECT_EQ(drawnFrames, textures->frameNumber) << "no frame is drawn for them";

    // Left still, the view lets go of the picture it never drew, without drawing.
    ASSERT_TRUE(waitFor([&] { return !textures->isLoaded(hidden); }, 20000));
    EXPECT_EQ(drawnFrames, textures->frameNumber);
    // Stricter than resting(): nextFrameIn covers quiet frames too, so not even a texture trim is
    // still due.
    EXPECT_GE(engine->nextFrameIn(), CCEngine::Never) << "and then rests";
}

TEST_F(FrameLoopTest, TheLoginScenesDriftStepsAtItsOwnPaceAndTheEngineRestsBetween)
{
    gView->makeCurrent();
    SceneLogin *login = new SceneLogin();
    engine->addScene(login);
    gView->doneCurrent();
    // The scene was added directly and not by a posted job, so a frame is asked for explicitly.
    engine->requestFrame(CCEngine::FrameForHost);
    // The tiles turn in; then only the drift moves.
    ASSERT_TRUE(waitFor([&] { return engine->lifetimeNow() > 3.0; }, 20000));
    // A copy, not a reference, so the first step of the drift in x or y makes it differ and ends
    // the wait.
    const CCVector3 tilt = login->cameraTilt;
    const int before = engine->framesRun;
    bool rested = false;
    ASSERT_TRUE(waitWatching(
        [&]
        {
            return login->cameraTilt.x != tilt.x || login->cameraTilt.y != tilt.y;
        },
        rested));
    EXPECT_TRUE(rested);
    EXPECT_GT(engine->framesRun, before);
    CCFBApi::SetAccessToken("");
}
