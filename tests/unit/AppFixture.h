// The application's scenes on an engine without GL, driven frame by frame with the fake clock:
// a 480 x 720 screen, the desktop mouse as touch input, the URL manager, a scratch root for the
// cache, and a small Graph service on loopback whose answers a test sets per path.
#ifndef APPFIXTURE_H
#define APPFIXTURE_H

#include "CCAppManager.h"
#include "FixtureServer.h"
#include "RenderingFixture.h"
#include "SceneFriends.h"
#include "SceneMainMenu.h"
#include "TestSupport.h"
#include "TileProfile.h"
#include "Tools/CCCameraAppUI.h"
#include "Tools/CCDeviceControls.h"
#include "Tools/CCDeviceTextCollator.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCFileManager.h"
#include "Tools/CCURLManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QPointF>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A small JPEG of one colour, as a cached picture.
inline QByteArray jpeg(QRgb colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

struct AppTestEngine : CCEngine
{
    void start() override {}
};

// Runs a function when called back.
struct CallFunction : CCLambdaCallback
{
    explicit CallFunction(std::function<void()> function) : function(std::move(function)) {}
    void run() override { function(); }
    std::function<void()> function;
};

// A friend of a Graph friends reply.
struct Person
{
    std::string id;
    std::string name;
};

inline QByteArray friendsBody(const std::vector<Person> &people)
{
    QByteArray body = "{\"data\":[";
    for (size_t i = 0; i < people.size(); ++i)
    {
        body += (i > 0 ? "," : "");
        body += "{\"id\":\"" + QByteArray::fromStdString(people[i].id) + "\",\"name\":\"" +
                QByteArray::fromStdString(people[i].name) + "\"}";
    }
    return body + "]}";
}

class AppFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        CCFileManager::SetRootOverride(qPrintable(scratch.path()));
        CCFileManager::EnsureCacheFolders();
        // Everything the service is asked goes to the loopback stand-in of this fixture.
        const QByteArray base = service.base();
        const QByteArray domain = base.mid(7);
        scratch.write("settings.ini", "[service]\n"
                                      "graphURL=" +
                                          base +
                                          "/\n"
                                          "oauthDialogURL=" +
                                          base +
                                          "/dialog/oauth\n"
                                          "loginSuccessURL=" +
                                          base +
                                          "/connect/login_success.html\n"
                                          "serviceDomain=" +
                                          domain + "\n");
        CCEngine::SetClock(&clock);
        // Names in order as the program orders them.
        CCTextCollator::SetCollator(&collator);
        engine = new AppTestEngine();
        engine->renderer = new FakeRenderer(480, 720);
        engine->skipRender = true;
        engine->setupNativeThread();
        CCAppManager::SetOrientation(0.0f, false);
        CCControls::SetSurfaceSize(480.0f, 720.0f);
        engine->controls = controls = new CCDeviceControls();
        CCFBApi::SetAccessToken("");
        srand(1);
    }

    void TearDown() override
    {
        CCFBApi::SetAccessToken("");
        CCFBApi::browserCallback = nullptr;
        delete engine;
        engine = nullptr;
        CCEngine::SetClock(nullptr);
        CCTextCollator::SetCollator(nullptr);
        CCFBApi::ResetSettings();
        CCFileManager::SetRootOverride(nullptr);
    }

    // A case of a table starts again from nothing: a new engine and an empty cache.
    void restart()
    {
        TearDown();
        QDir(scratch.path() + "/cache").removeRecursively();
        answers.clear();
        service.log.clear();
        SetUp();
    }

    // One host paint, the cameras' update of the render pass (which has no GL to draw), and
    // whatever the network has brought.
    void frame(double seconds = 0.02)
    {
        clock.seconds += seconds;
        engine->updateNativeThread();
        engine->updateJobsThread();
        engine->updateEngineThread();
        for (CCCameraBase *camera : engine->cameras)
        {
            camera->update();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void frames(int count, double seconds = 0.02)
    {
        for (int i = 0; i < count; ++i)
        {
            frame(seconds);
        }
    }
    // Frames until the condition holds; false after timeoutMs of real time.
    bool framesUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition())
        {
            if (timer.elapsed() > timeoutMs)
            {
                return false;
            }
            frame();
            QThread::usleep(500);
        }
        return true;
    }

    // The logged-in frame as the login scene opens it, with its friends list.
    SceneMainMenu *openMainMenu()
    {
        SceneMainMenu *menu = new SceneMainMenu();
        engine->addScene(menu);
        return menu;
    }
    // Frames until the friends list has started every friend's requests for the last reply.
    bool friendsSettled(SceneFriends *friends)
    {
        return framesUntil([friends] { return !friends->refreshing && friends->nextFriendTile == -1; });
    }
    std::vector<std::string> names(SceneFriends *friends) const
    {
        std::vector<std::string> list;
        for (int i = 1; i < friends->profiles.length; ++i)
        {
            list.push_back(friends->profiles.items[i]->name.get());
        }
        return list;
    }

    // The mouse, in the view's pixels.
    void press(float x, float y)
    {
        mouse.x = x;
        mouse.y = y;
        controls->mousePress(mouse);
    }
    void move(float x, float y)
    {
        mouse.x = x;
        mouse.y = y;
        controls->mouseMove(mouse);
    }
    void release() { controls->mouseRelease(mouse); }
    // A world point of a scene's view in the window's pixels.
    QPointF onScreen(const CCSceneAppUI *scene, float x, float y) const
    {
        const CCCameraAppUI *camera = scene->camera;
        const float left = camera->currentLookAt.x - camera->cameraVisibleWidth / 2;
        const float top = camera->currentLookAt.y + camera->cameraVisibleHeight / 2;
        return QPointF(480.0 * camera->viewportFractionX +
                           (x - left) / camera->cameraVisibleWidth * 480.0 * camera->viewportFractionWidth,
                       720.0 * camera->viewportFractionY +
                           (top - y) / camera->cameraVisibleHeight * 720.0 * camera->viewportFractionHeight);
    }
    void tap(const QPointF &at)
    {
        press(static_cast<float>(at.x()), static_cast<float>(at.y()));
        frames(4);
        release();
        frames(30);
    }

    // Requests the service received for a path, whatever their query.
    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const FixtureRequest &request : service.log)
        {
            count += request.target.split('?').value(0) == path ? 1 : 0;
        }
        return count;
    }

    ScratchFolder scratch;
    FakeClock clock;
    CCDeviceTextCollator collator{CCDeviceTextCollator::OrderLocale(QLocale::c())};
    AppTestEngine *engine = nullptr;
    CCDeviceControls *controls = nullptr;
    CCScreenTouch mouse;
    // Answers by path; anything else is a 404.
    QMap<QByteArray, FixtureResponse> answers;
    FixtureServer service{[this](const FixtureRequest &request)
                          {
                              const QByteArray path = request.target.split('?').value(0);
                              if (answers.contains(path))
                              {
                                  return answers.value(path);
                              }
                              FixtureResponse missing = FixtureResponse::text(
                                  "{\"error\":{\"message\":\"Unsupported get request.\"}}");
                              missing.status = 404;
                              missing.reason = "Not Found";
                              return missing;
                          }};
};

#endif
