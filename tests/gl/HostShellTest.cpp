// The host shell: where the main window goes, and how its first resize builds the GL view and the engine.
#include "CCAppManager.h"
#include "CCEngine.h"
#include "CCGLView.h"
#include "CCMainWindow.h"
#include "Rendering/CCRenderer.h"
#include "Scenes/CCSceneBase.h"
#include "TestSupport.h"
#include "Tools/CCFileManager.h"

#include <QFile>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The window's opening rectangle is checked through a static function alone, then one real window
// is followed from construction through its first resize, running frames and a later resize to its
// deletion. gEngine is null until the window is shown, and all three globals must be null once it
// is deleted. Witness scenes log their teardown into a vector shared by the whole file.
TEST(MainWindowPlacement, CentredOnTheScreenOrSmallWithoutOne)
{
    // Half the space left over on each axis: (1920 - 480) / 2 = 720 and (1080 - 720) / 2 = 180. A
    // smaller screen keeps the size and goes negative, as (400 - 480) / 2 = -40.
    EXPECT_EQ(QRect(720, 180, 480, 720), CCMainWindow::InitialGeometry(QSize(1920, 1080), true));
    EXPECT_EQ(QRect(-40, -100, 480, 720), CCMainWindow::InitialGeometry(QSize(400, 520), true));
    EXPECT_EQ(QSize(480, 320), CCMainWindow::InitialGeometry(QSize(), false).size());
}

namespace
{
std::vector<std::string> teardown;

// Notes, as it is destroyed, whether GL resources could still be freed.
struct WitnessScene : CCSceneBase
{
    explicit WitnessScene(std::string name) : name(std::move(name)) {}
    void destruct() override
    {
        // Noted before the base class tears down, while the context is as the caller left it.
        teardown.push_back(name + (QOpenGLContext::currentContext() != nullptr ? " with context" : " without context"));
        CCSceneBase::destruct();
    }
    std::string name;
};

class HostShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's set-up reads the shaders, white texture and font pages.
        QFile::link(QString(GLIMMERBOX_BUILD_DIR) + "/Resources", scratch.path() + "/Resources");
        CCFileManager::SetRootOverride(qPrintable(scratch.path()));
    }
    void TearDown() override { CCFileManager::SetRootOverride(nullptr); }
    ScratchFolder scratch;
};
} // namespace

TEST_F(HostShellTest, TheFirstResizeBuildsOneViewAndOneEngineAndFramesRun)
{
    CCMainWindow *window = new CCMainWindow(nullptr);
    EXPECT_EQ("Glimmerbox", window->windowTitle());
    EXPECT_EQ(nullptr, gEngine);
    window->setGeometry(CCMainWindow::InitialGeometry(QSize(1920, 1080), true));
    window->show();

    ASSERT_TRUE(waitFor([] { return gEngine != nullptr && gEngine->engineThreadRunning; }, 10000));
    CCEngine *engine = gEngine;
    CCGLView *view = gView;
    ASSERT_EQ(1, window->children.length);
    EXPECT_EQ(QSize(480, 720), view->size());

    ASSERT_TRUE(waitFor([&] { return engine->time.lifetime > 0.5f; }, 10000)) << "frames keep coming";
    EXPECT_LE(engine->time.delta, 0.04f);

    window->resize(480, 600);
    ASSERT_TRUE(waitFor([&] { return view->height() == 600; }, 5000));
    EXPECT_EQ(engine, gEngine) << "a later resize builds nothing";
    EXPECT_EQ(view, gView);
    EXPECT_EQ(1, window->children.length);
    // Waited for separately, because the renderer may take up the new height later than the view
    // does.
    ASSERT_TRUE(waitFor([&] { return engine->renderer != nullptr && engine->renderer->screenHeight == 600.0f; }, 5000));

    // A first start can cache: the folders exist below the root.
    EXPECT_TRUE(CCFileManager::DoesCachedFileExist("cache/api/"));
    EXPECT_TRUE(CCFileManager::DoesCachedFileExist("cache/photos/"));

    teardown.clear();
    engine->addScene(new WitnessScene("first"));
    engine->addScene(new WitnessScene("second"));
    window->close();
    delete window;

    // Scenes go newest first, each with a context still current so that it can free its GL
    // resources.
    EXPECT_EQ((std::vector<std::string>{"second with context", "first with context"}), teardown);
    EXPECT_EQ(nullptr, gEngine);
    EXPECT_EQ(nullptr, gView);
    EXPECT_EQ(nullptr, gMainWindow);
}
