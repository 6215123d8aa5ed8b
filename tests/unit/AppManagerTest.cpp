// The host bridge: opening the browser, web page reports, the display rotation and touches mapped into it.
#include "CCAppManager.h"
#include "CCDeviceHostServices.h"
#include "RenderingFixture.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCCameraAppUI.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Kept outside the fixture because recordOpen is a plain function and has no object to store into.
// SetUp empties it, so one test does not see the addresses of another.
std::vector<std::string> opened;

// Takes the browser's place: it notes the address and reports success, and nothing is opened on
// the machine running the tests.
bool recordOpen(const QUrl &url)
{
    opened.push_back(url.toString().toStdString());
    return true;
}

// Counts the two calls separately, as they come at different times: begin when a new layout is
// due, finish on the frames in which the display turns.
struct OrientationScene : CCSceneBase
{
    void beginOrientationUpdate() override { begins++; }
    void finishOrientationUpdate() override { finishes++; }
    int begins = 0, finishes = 0;
};

class AppManagerTest : public RenderingFixture
{
protected:
    void SetUp() override
    {
        RenderingFixture::SetUp();
        opened.clear();
        CCDeviceHostServices::SetBrowserOpener(recordOpen);
    }
    void TearDown() override
    {
        CCDeviceHostServices::SetBrowserOpener(nullptr);
        // Back to upright for whoever runs next.
        CCAppManager::SetOrientation(0, false);
        // The orientation is static and would outlast the test. One second is ample for any turn
        // at the 14.4 degrees per 0.04 s seen below. It runs before the base class tears down,
        // because the update goes through the engine's scenes and cameras.
        CCAppManager::UpdateOrientation(1.0f);
        RenderingFixture::TearDown();
    }
};
} // namespace

TEST_F(AppManagerTest, TheBrowserOpensWebAddressesOnlyAndFromACopy)
{
    char link[64];
    strcpy(link, "https://127.0.0.1/photo.php?fbid=7");
    CCAppManager::LaunchWebBrowser(link);
    // Overwritten while the job is still waiting. If LaunchWebBrowser had kept the pointer, this
    // text would turn up in the opened list instead of the address.
    strcpy(link, "this memory is reused at once");
    EXPECT_TRUE(opened.empty()) << "the host opens it at the start of the next frame";

    // Other schemes, a web scheme without a host, an empty address and a bare path: none of them
    // may reach the opener.
    for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/x", "http://", "",
                                "/usr/bin/xterm", "mailto:someone@127.0.0.1"})
    {
        CCAppManager::LaunchWebBrowser(refused);
    }
    // The scheme is accepted in any case. The expected address is in lower case because QUrl
    // stores schemes that way.
    CCAppManager::LaunchWebBrowser("HTTP://127.0.0.1/upper");
    // Runs the waiting jobs in the order they were posted, which the expected list repeats.
    engine->updateNativeThread();
    EXPECT_EQ((std::vector<std::string>{"https://127.0.0.1/photo.php?fbid=7", "http://127.0.0.1/upper"}), opened);
    EXPECT_EQ(0, engine->nativeJobs.length);
}

TEST_F(AppManagerTest, WebPageReportsReachTheListenersOnTheEngineSide)
{
    // Joins a call's parameters with "|", so that one string shows their number, order and
    // content.
    struct Listener : CCTextParametersCallback
    {
        void run() override
        {
            std::string seen;
            for (int i = 0; i < parameters.length; ++i)
            {
                seen += std::string(i > 0 ? "|" : "") + parameters.items[i]->get();
            }
            calls.push_back(seen);
        }
        std::vector<std::string> calls;
    };
    Listener *loaded = new Listener();
    Listener *updated = new Listener();
    CCAppManager::webPageLoadedCallbacks.add(loaded);
    CCAppManager::webPageUpdatedCallbacks.add(updated);

    CCAppManager::LoadedWebPageNativeThread("http://127.0.0.1/a", "<html>");
    CCAppManager::UpdatedWebPageNativeThread("http://127.0.0.1/b");
    CCAppManager::RequestWebPageData("http://127.0.0.1/c");
    // Lets the native side handle the page request, which then posts its own report behind the two
    // above. The engine queue is emptied only afterwards, so that it holds all three.
    engine->updateNativeThread();
    while (engine->engineJobs.length > 0)
    {
        // pop() hands the job over to the caller, so the loop has to delete it after running it.
        CCLambdaCallback *job = engine->engineJobs.pop();
        job->run();
        delete job;
    }
    // Reports go to the front of the engine queue; the request's report, posted last, runs first.
    EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1/a|<html>"}), loaded->calls);
    // The answer to the request carries an empty text, not the address asked for, and comes first.
    EXPECT_EQ((std::vector<std::string>{"", "http://127.0.0.1/b"}), updated->calls);

    // The lists are static and hold plain pointers, so the listeners must be taken out before they
    // are deleted.
    CCAppManager::webPageLoadedCallbacks.remove(loaded);
    CCAppManager::webPageUpdatedCallbacks.remove(updated);
    delete loaded;
    delete updated;
}

TEST_F(AppManagerTest, TheDisplayTurnsTowardItsTargetAtMostAQuarterTurnASecond)
{
    OrientationScene *first = new OrientationScene();
    OrientationScene *second = new OrientationScene();
    engine->addScene(first);
    engine->addScene(second);
    CCCameraAppUI *camera = new CCCameraAppUI();
    engine->cameras.add(camera);

    // A resize with nothing to turn: the scenes re-lay out once, nothing else.
    CCAppManager::SetOrientation(0, true);
    // Cleared by hand before each update, so that the check afterwards shows what this one update
    // did to the camera.
    camera->updating = false;
    CCAppManager::UpdateOrientation(0.02f);
    EXPECT_EQ(1, first->begins);
    EXPECT_EQ(0, first->finishes);
    EXPECT_FALSE(camera->updating);

    CCAppManager::SetOrientation(90, true);
    int frames = 0;
    // The limit of 50 ends the loop if the angle never arrives. The exact comparison works because
    // the last step lands on 90 itself.
    while (CCAppManager::GetOrientationCurrent() != 90.0f && frames < 50)
    {
        camera->updating = false;
        CCAppManager::UpdateOrientation(0.04f);
        EXPECT_TRUE(camera->updating);
        frames++;
    }
    // 90 / 14.4 = 6.25, so six full steps reach 86.4 and a seventh covers the remaining 3.6.
    EXPECT_EQ(7, frames) << "14.4 degrees a frame";
    // One begin for the resize and one for the whole turn, against a finish for each of the seven
    // turning frames.
    EXPECT_EQ(2, second->begins);
    EXPECT_EQ(7, second->finishes);

    // Touches map into the turned view.
    float x = 0.25f, y = 0.75f;
    CCAppManager::MapToOrientation(x, y);
    EXPECT_FLOAT_EQ(0.75f, x);
    EXPECT_FLOAT_EQ(0.25f, y);
}

// Picking goes through this one mapping: a point near the top-left of the window lands where the
// turned view shows it.
TEST_F(AppManagerTest, TouchesMapIntoTheViewTurnedEachWay)
{
    struct Case
    {
        float angle;
        float x, y; // the view's fractions, origin bottom left
    };
    // Upright, x stays and y is turned over, 0.75 to 0.25. From there each quarter turn takes the
    // point one corner further round, anticlockwise: bottom left, bottom right, top right, top
    // left.
    const Case cases[] = {{0, 0.25f, 0.25f}, {90, 0.75f, 0.25f}, {180, 0.75f, 0.75f}, {270, 0.25f, 0.75f}};
    for (const Case &c : cases)
    {
        // No update follows, so the mapping has to use the new angle at once.
        CCAppManager::SetOrientation(c.angle, false);
        // MapToOrientation changes both values in place, so every case starts from fresh ones.
        float x = 0.25f, y = 0.75f;
        CCAppManager::MapToOrientation(x, y);
        EXPECT_FLOAT_EQ(c.x, x) << c.angle;
        EXPECT_FLOAT_EQ(c.y, y) << c.angle;
    }
}

TEST(AppManagerAddresses, WhatCountsAsAWebAddress)
{
    // A plain TEST: the check is static and needs neither the engine nor the fixture.
    EXPECT_TRUE(CCAppManager::IsBrowserAddress("http://127.0.0.1:8080/p?q=1#f"));
    EXPECT_TRUE(CCAppManager::IsBrowserAddress("https://127.0.0.1/"));
    // With three slashes the host is empty, and the right scheme alone is not enough.
    EXPECT_FALSE(CCAppManager::IsBrowserAddress("https:///nohost"));
    EXPECT_FALSE(CCAppManager::IsBrowserAddress("data:text/html,hi"));
    EXPECT_FALSE(CCAppManager::IsBrowserAddress(nullptr));
}
