// An engine driven by a fake clock for download tests: frames are run by hand, with the Qt
// event loop pumped between them so that network replies arrive.
#ifndef NETTESTSUPPORT_H
#define NETTESTSUPPORT_H

#include "CCEngine.h"
#include "TestSupport.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCFileManager.h"
#include "Tools/CCURLManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct NetEngine : CCEngine
{
    void start() override {}
};

// Records what it was run with.
struct RecordingURLCallback : CCURLCallback
{
    struct Result
    {
        std::string name;
        int state = -1;
        std::string data;
        std::string url;
        CCURLRequest *reply = nullptr;
        float timeStarted = -1.0f;
        float lifetime = 0.0f;
    };

    RecordingURLCallback(std::vector<Result> &results, std::string name) : results(results), name(std::move(name)) {}
    void run() override
    {
        Result result;
        result.name = name;
        result.state = reply->state;
        result.data = reply->data.buffer != nullptr ? std::string(reply->data.buffer, static_cast<size_t>(reply->data.size())) : "";
        result.url = reply->url.get();
        result.reply = reply;
        result.timeStarted = reply->timeStarted;
        result.lifetime = gEngine != nullptr ? gEngine->time.lifetime : 0.0f;
        results.push_back(result);
    }
    std::vector<Result> &results;
    std::string name;
};

class NetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCFileManager::SetRootOverride(qPrintable(scratch.path()));
        CCFileManager::EnsureCacheFolders();
        CCEngine::SetClock(&clock);
        engine = new NetEngine();
        engine->skipRender = true;
        engine->setupNativeThread();
        CCFBApi::SetAccessToken("");
    }
    void TearDown() override
    {
        CCFBApi::SetAccessToken("");
        CCFBApi::browserCallback = nullptr;
        delete engine;
        engine = nullptr;
        CCEngine::SetClock(nullptr);
        CCFBApi::ResetSettings();
        CCFileManager::SetRootOverride(nullptr);
    }

    CCURLManager *urls() { return engine->urlManager; }

    // One host paint with the given frame time, then whatever the network has for us.
    void frame(double seconds = 0.05)
    {
        clock.seconds += seconds;
        engine->updateNativeThread();
        engine->updateJobsThread();
        engine->updateEngineThread();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Runs frames until the condition holds; false after timeoutMs of real time.
    bool framesUntil(const std::function<bool()> &condition, int timeoutMs = 15000, double seconds = 0.05)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition())
        {
            if (timer.elapsed() > timeoutMs)
            {
                return false;
            }
            frame(seconds);
            QThread::msleep(2);
        }
        return true;
    }

    // Runs frames for a while of real time, letting the network answer.
    void framesFor(int milliseconds, double seconds = 0.05)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
        {
            frame(seconds);
            QThread::msleep(2);
        }
    }

    QByteArray cacheFile(const QString &name) const { return scratch.read(name); }

    ScratchFolder scratch;
    FakeClock clock;
    NetEngine *engine = nullptr;
    std::vector<RecordingURLCallback::Result> results;
};

#endif
