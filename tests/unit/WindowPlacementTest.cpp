// The window: where it opens on later starts (the last run's placement read back from
// window.ini, moved onto a screen that exists, written only when the run changed it), and the
// layout a window wider than tall takes.
#include "AppFixture.h"
#include "CCWindowPlacement.h"
#include "TestSupport.h"
#include "Tools/CCCameraBase.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// Checks the placement rules through static functions and the wide layout through a running app.
// Clamp works on the rectangles it is given, so its cases need no window. Read and WriteIfChanged
// are tried on a scratch window.ini: the writer compares the placement with the one the run began
// with, and the reader turns down a file it cannot use. The last test gives the fake renderer a
// new size, runs the steps that follow a resize and measures the friends list before and after.
TEST(WindowPlacement, ARestoredWindowLandsWhollyOnAScreenThatExists)
{
    const QRect primary(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    struct Case
    {
        const char *what;
        QRect wanted;
        QList<QRect> screens;
        QRect placed;
    };
    // A window keeps its size and moves just far enough: 1920 - 480 = 1440 for the one hanging off
    // the right. It shrinks only where its screen is smaller, as from 1100 to the second screen's
    // 1024.
    const Case cases[] = {
        {"inside: kept", QRect(720, 180, 480, 720), {primary}, QRect(720, 180, 480, 720)},
        {"hanging off the right: pulled in", QRect(1700, 100, 480, 720), {primary}, QRect(1440, 100, 480, 720)},
        {"above and left: pulled in", QRect(-300, -50, 480, 720), {primary}, QRect(0, 0, 480, 720)},
        {"on a screen that has gone: onto the first", QRect(2500, 200, 480, 720), {primary},
         QRect(1440, 200, 480, 720)},
        {"mostly on the second screen: stays there", QRect(2000, 300, 800, 600), {primary, second},
         QRect(2000, 300, 800, 600)},
        {"larger than its screen: shrunk to it", QRect(100, 100, 2500, 1400), {primary}, QRect(0, 0, 1920, 1080)},
        {"taller than the second screen", QRect(2100, 0, 600, 1100), {primary, second}, QRect(2100, 0, 600, 1024)},
        {"no screens: unchanged", QRect(5000, 5000, 480, 720), {}, QRect(5000, 5000, 480, 720)},
    };
    for (const Case &each : cases)
    {
        EXPECT_EQ(each.placed, CCWindowPlacement::Clamp(each.wanted, each.screens)) << each.what;
    }
}

TEST(WindowPlacement, APlacementIsWrittenOnlyWhenTheRunChangedItAndReadBack)
{
    ScratchFolder scratch;
    const QString path = scratch.file("window.ini");
    CCWindowPlacement read;
    EXPECT_FALSE(CCWindowPlacement::Read(path, read)) << "the first start has none";

    CCWindowPlacement atStart;
    atStart.geometry = QRect(720, 180, 480, 720);
    // The last argument is the placement at the start of the run; when the two are equal nothing
    // is written and the result is false.
    EXPECT_FALSE(CCWindowPlacement::WriteIfChanged(path, atStart, atStart));
    EXPECT_FALSE(QFileInfo::exists(path)) << "an unchanged window writes nothing";

    CCWindowPlacement moved = atStart;
    moved.geometry = QRect(10, 20, 1000, 600);
    moved.maximised = true;
    ASSERT_TRUE(CCWindowPlacement::WriteIfChanged(path, moved, atStart));
    ASSERT_TRUE(CCWindowPlacement::Read(path, read));
    EXPECT_EQ(moved, read);

    // The next run starts from what it read; left as it was, the file is not touched.
    ASSERT_TRUE(scratch.write("window.ini", scratch.read("window.ini") + "; kept\n"));
    EXPECT_FALSE(CCWindowPlacement::WriteIfChanged(path, read, read));
    EXPECT_TRUE(scratch.read("window.ini").endsWith("; kept\n"));
}

TEST(WindowPlacement, AFileWithoutAUsableSizeIsNotUsed)
{
    ScratchFolder scratch;
    // In turn: no height, a width of zero, an x that is no number, and the values under another
    // section.
    const QByteArray files[] = {
        "[window]\nx=1\ny=2\nwidth=300\n",
        "[window]\nx=1\ny=2\nwidth=0\nheight=300\n",
        "[window]\nx=one\ny=2\nwidth=300\nheight=300\n",
        "[other]\nx=1\ny=2\nwidth=300\nheight=300\n",
    };
    for (const QByteArray &content : files)
    {
        ASSERT_TRUE(scratch.write("window.ini", content));
        CCWindowPlacement read;
        EXPECT_FALSE(CCWindowPlacement::Read(scratch.file("window.ini"), read)) << content.constData();
    }
}

namespace
{
class WideWindowTest : public AppFixture
{
protected:
    // What the GL view does when the window is resized.
    void resizeView(int width, int height)
    {
        FakeRenderer *renderer = static_cast<FakeRenderer *>(engine->renderer);
        // The new size goes in before updateScreenSize, and the cameras refresh their viewports
        // after the screen and the surface have theirs.
        renderer->width = width;
        renderer->height = height;
        renderer->updateScreenSize();
        CCControls::SetSurfaceSize(static_cast<float>(width), static_cast<float>(height));
        CCAppManager::SetOrientation(CCAppManager::GetOrientationTarget(), true);
        for (CCCameraBase *camera : engine->cameras)
        {
            camera->refreshViewport();
        }
        CCAppManager::UpdateOrientation(0.02f);
        frames(100);
    }
};
} // namespace

TEST_F(WideWindowTest, AWindowWiderThanTallTakesTheSidewaysLayoutAndBack)
{
    std::vector<Person> people;
    for (int i = 0; i < 8; ++i)
    {
        people.push_back({std::to_string(10 + i), "Some Able" + std::to_string(i)});
    }
    // Written before the main menu opens, so that the list can take its eight friends from the
    // cache; the file ends in a zero byte.
    ASSERT_TRUE(scratch.write("cache/api/me.friends.txt", friendsBody(people) + '\0'));
    SceneFriends *friends = openMainMenu()->friendsScene;
    ASSERT_TRUE(friendsSettled(friends));
    frames(50);
    const TileProfile *own = friends->friendTiles.items[0];
    // A quarter of the 100 units across: four columns. The same tile is measured after each
    // resize, so the list has to resize the tiles it has, not replace them.
    ASSERT_NEAR(25.0f, own->collisionSize.width, 1e-3f);

    // Not turned: only the window's shape has changed.
    resizeView(1280, 720);
    EXPECT_EQ(0.0f, CCAppManager::GetOrientationTarget());
    EXPECT_NEAR(100.0f / 6.0f, own->collisionSize.width, 1e-3f) << "six columns";
    // The list and the alphabet menu share the width, 0.95 + 0.05 = 1. The list's view is then
    // 1216 by 720 pixels, an aspect ratio of about 1.69.
    EXPECT_NEAR(0.95f, friends->camera->viewportFractionWidth, 1e-4f);
    EXPECT_NEAR(0.05f, friends->alphabetMenu->camera->viewportFractionWidth, 1e-4f);
    EXPECT_GT(friends->camera->aspectRatio, 1.5f) << "the list's camera spans the wide view";

    resizeView(480, 720);
    EXPECT_NEAR(25.0f, own->collisionSize.width, 1e-3f) << "four columns again";
    EXPECT_NEAR(0.9f, friends->camera->viewportFractionWidth, 1e-4f);
}
