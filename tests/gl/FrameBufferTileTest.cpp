// Tiles showing a scene drawn into a frame buffer: the right way up, a few a frame in turn, taps passed on.
// OpenGL first, so that its extension prototypes are declared before Qt includes the headers.
#include "Rendering/CCOpenGL.h"

#include "Objects/CCTile3DFrameBuffer.h"
#include "Rendering/CCModelText.h"
#include "SceneDriver.h"

#include <QImage>

#include <vector>

namespace
{
// A scene shown on a frame-buffer tile: it counts how often it is drawn into the buffer.
struct InnerScene : CCSceneAppUI
{
    // Sets the camera to cover the whole buffer and to span 100 units, so the inner scene's
    // coordinates run from -50 to 50 across the tile that shows it. setup() comes first because
    // the camera is used right after it.
    void showIn(int frameBuffer)
    {
        setup();
        camera->setViewport(0, 0, 1, 1, frameBuffer);
        camera->setCameraWidth(100.0f, false);
    }
    bool render(CCCameraBase *drawing, int pass, bool alpha) override
    {
        // Counts just the opaque first pass of this scene's own camera, so that further passes or
        // the alpha call of the same draw don't count it twice.
        if (drawing == camera && pass == 0 && !alpha)
        {
            renders++;
        }
        return CCSceneAppUI::render(drawing, pass, alpha);
    }
    CCTile3DButton *addTile(float x, float y, float size, const CCColour &colour, int drawOrder = 100, float z = 0)
    {
        CCTile3DButton *tile = new CCTile3DButton(this);
        tile->setupTile(size, size);
        tile->setPosition(x, y, z);
        tile->setTileColour(colour, false);
        tile->drawOrder = drawOrder;
        tiles.add(tile);
        return tile;
    }
    int renders = 0;
};

// The scene holding the frame-buffer tiles; it owns the scenes they show.
struct HostScene : CountingScene
{
    // The inner scenes go last: the tiles hold plain pointers to them in their scenes list, and
    // these stay valid while the base class tears down.
    void destruct() override
    {
        CountingScene::destruct();
        CCDestructList(inner);
    }
    // Ties three things together by one buffer id: the inner scene's camera draws into the buffer
    // and the tile shows it. The tests call this between makeCurrent and doneCurrent, since
    // creating a frame buffer needs a current OpenGL context.
    CCTile3DFrameBuffer *addFrameBufferTile(float x, float y, float size, int bufferSize)
    {
        const int frameBuffer = gEngine->renderer->frameBufferManager.newFrameBuffer("face", bufferSize, true, false);
        InnerScene *shown = new InnerScene();
        shown->showIn(frameBuffer);
        inner.add(shown);
        CCTile3DFrameBuffer *tile = new CCTile3DFrameBuffer(this);
        tile->setupTile(size, size);
        tile->setPosition(x, y, 0);
        tile->setFrameBufferId(frameBuffer);
        tile->scenes.add(shown);
        tiles.add(tile);
        return tile;
    }
    CCList<InnerScene *> inner;
};

class FrameBufferTileTest : public SceneDriver<HostScene>
{
protected:
    // The cast is unchecked. It holds for tiles made by addFrameBufferTile, which puts an
    // InnerScene first in the list.
    InnerScene *innerOf(CCTile3DFrameBuffer *tile) const { return static_cast<InnerScene *>(tile->scenes.items[0]); }
};

// Compares channel by channel, with the tolerance included, and ignores alpha. A tolerance of 0
// asks for the exact colour.
bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}
} // namespace

TEST_F(FrameBufferTileTest, ATileShowsItsSceneTheRightWayUpAndPassesATapToTheTileUnderTheFinger)
{
    gView->makeCurrent();
    // 60 units on screen show the inner scene's 100: its point (x, y) is at (0.6 x, 0.6 y).
    CCTile3DFrameBuffer *face = scene->addFrameBufferTile(0, 0, 60, 256);
    face->touchPassThrough = true;
    InnerScene *inner = innerOf(face);
    // A backdrop behind the others, drawn first.
    inner->addTile(0, 0, 100, CCColour(0.2f, 0.2f, 0.2f, 1.0f), 99, -1);
    // Red covers x -40 to -10 and y 10 to 40 in the inner scene, which is -24 to -6 and 6 to 24 on
    // screen, centred on (-15, 15). An image shown upside down would have the backdrop there.
    CCTile3DButton *red = inner->addTile(-25, 25, 30, CCColour(1, 0, 0, 1));
    CCTile3DButton *green = inner->addTile(25, -25, 30, CCColour(0, 1, 0, 1));
    green->setText("Inner", 12.0f);
    green->textModel->setColour(CCColour(1, 1, 1, 1), false);
    gView->doneCurrent();

    int redReleases = 0, greenPresses = 0, faceReleases = 0;
    red->releaseCallbacks.add(new FunctionCallback([&] { redReleases++; }));
    green->pressCallbacks.add(new FunctionCallback([&] { greenPresses++; }));
    face->releaseCallbacks.add(new FunctionCallback([&] { faceReleases++; }));
    nextFrames(90); // every tile has grown in

    const QImage frame = grab();
    frame.save(QString(GLIMMERBOX_BUILD_DIR) + "/frame-buffer-tile.png");
    EXPECT_TRUE(near(pixelAt(frame, toView(-15, 15)), qRgb(255, 0, 0), 10)) << "red at the upper left";
    // Green's centre is at (15, -15) on screen, but the white text sits there, so the sample is
    // taken higher up, still inside the tile's -24 to -6.
    EXPECT_TRUE(near(pixelAt(frame, toView(15, -9)), qRgb(0, 255, 0), 10)) << "green at the lower right";
    EXPECT_TRUE(near(pixelAt(frame, toView(15, 15)), qRgb(51, 51, 51), 10)) << "the backdrop elsewhere";
    // The face ends at y = 30, so this point sees just the host scene's background.
    EXPECT_TRUE(near(pixelAt(frame, toView(0, 40)), qRgb(0, 0, 0), 0)) << "nothing outside the face";
    EXPECT_GT(inner->renders, 0);

    press(toView(-15, 15));
    nextFrames(3);
    release();
    ASSERT_TRUE(waitFor([&] { return redReleases > 0; }, 10000)) << "the red tile under the finger took the tap";
    // The wait ends at the first release; the extra frames give a wrongly repeated one time to
    // show up in the counts below.
    nextFrames(10);
    EXPECT_EQ(1, redReleases);
    EXPECT_EQ(0, greenPresses);
    EXPECT_EQ(1, faceReleases) << "the tile reports the release it passed on";
    EXPECT_FALSE(face->touching);
}

TEST_F(FrameBufferTileTest, AtMostThreeBuffersAreDrawnEachFrameAndEveryTileGetsItsTurn)
{
    gView->makeCurrent();
    std::vector<CCTile3DFrameBuffer *> faces;
    for (int i = 0; i < 5; ++i)
    {
        faces.push_back(scene->addFrameBufferTile(-40.0f + 20.0f * i, 0, 16, 64));
        innerOf(faces.back())->addTile(0, 0, 60, CCColour(0.2f * i, 0.5f, 1.0f, 1.0f));
    }
    gView->doneCurrent();
    std::vector<int> rendersPerFrame;
    // Samples the static render counter once per update of the host scene.
    scene->onUpdate = [&] { rendersPerFrame.push_back(CCTile3DFrameBuffer::RendersThisFrame()); };
    nextFrames(5);

    // Renders so far are the baseline, so the warm-up frames don't count towards each tile's
    // share.
    std::vector<int> before;
    for (CCTile3DFrameBuffer *face : faces)
    {
        before.push_back(innerOf(face)->renders);
    }
    rendersPerFrame.clear();
    nextFrames(20);
    // The hook refers to a local vector, so it must be gone before the test returns.
    scene->onUpdate = nullptr;
    for (size_t i = 1; i < rendersPerFrame.size(); ++i)
    {
        EXPECT_LE(rendersPerFrame[i], CCTile3DFrameBuffer::MaxRendersPerFrame) << "frame " << i;
    }
    // 20 frames with 3 renders each make 60, or 12 for each of the 5 tiles; asking for 8 leaves
    // some slack while still catching a tile that is passed over.
    for (size_t i = 0; i < faces.size(); ++i)
    {
        // Three renders a frame shared by five tiles: each is drawn in about three frames of five.
        EXPECT_GE(innerOf(faces[i])->renders - before[i], 8) << "tile " << i;
    }
}

TEST_F(FrameBufferTileTest, ADestroyedTileLeavesTheQueueAndTheOthersGoOnBeingDrawn)
{
    gView->makeCurrent();
    std::vector<CCTile3DFrameBuffer *> faces;
    for (int i = 0; i < 6; ++i)
    {
        faces.push_back(scene->addFrameBufferTile(-40.0f + 16.0f * i, 0, 12, 64));
    }
    gView->doneCurrent();
    nextFrames(5);

    // Whichever tiles wait for their turn now, two of them go: one at once, one the way scenes
    // drop tiles, two frames later.
    std::vector<CCTile3DFrameBuffer *> waiting;
    // An empty list means the removal is still to be done. Once two tiles have been found the list
    // stays filled, and later updates do nothing.
    scene->onUpdate = [&] {
        if (waiting.empty())
        {
            for (CCTile3DFrameBuffer *face : faces)
            {
                if (CCTile3DFrameBuffer::IsWaiting(face))
                {
                    waiting.push_back(face);
                }
            }
            // With fewer than two waiting, the list is emptied again so that the next update
            // retries.
            if (waiting.size() < 2)
            {
                waiting.clear();
                return;
            }
            // Each tile leaves the scene's list before it is destroyed, so the scene can't reach a
            // deleted tile through it. More than two may be waiting; the first two go.
            scene->tiles.remove(waiting[0]);
            waiting[0]->destruct();
            delete waiting[0];
            scene->tiles.remove(waiting[1]);
            waiting[1]->deleteLater();
        }
    };
    nextFrames(3);
    scene->onUpdate = nullptr;
    // Stops the test here if no update found two waiting tiles, since the lines below index both.
    ASSERT_GE(waiting.size(), 2u);
    // waiting[0] has been deleted, so from here on the pointers serve as addresses to look up or
    // compare and are not dereferenced by the test.
    EXPECT_FALSE(CCTile3DFrameBuffer::IsWaiting(waiting[0]));
    EXPECT_FALSE(CCTile3DFrameBuffer::IsWaiting(waiting[1]));

    std::vector<int> before;
    std::vector<CCTile3DFrameBuffer *> left;
    for (CCTile3DFrameBuffer *face : faces)
    {
        // The check must come before innerOf, which reads the tile's scene list.
        if (face != waiting[0] && face != waiting[1])
        {
            left.push_back(face);
            before.push_back(innerOf(face)->renders);
        }
    }
    // Four tiles remain, so 10 frames of up to 3 renders give ample turns for each to be drawn at
    // least once more.
    nextFrames(10);
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_GT(innerOf(left[i])->renders, before[i]) << "tile " << i;
    }
}
