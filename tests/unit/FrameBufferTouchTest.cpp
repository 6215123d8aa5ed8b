// Touches on a frame-buffer tile passed through to the scene drawn on its face.
#include "SceneFixture.h"

#include "Objects/CCTile3DFrameBuffer.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The outer scene: one frame-buffer tile, 40 units square at the origin, showing an inner
// scene whose camera sees 100 units across a 256-pixel buffer. An inner point (x, y) is thus
// at (0.4 x, 0.4 y) on the outer scene, and the outer camera shows 4.8 pixels per unit.
struct OwnerScene : ScrollScene
{
    void destruct() override
    {
        ScrollScene::destruct();
        CCDestructList(inner);
    }
    CCList<ScrollScene *> inner;
};

class FrameBufferTouchTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        CCFrameBufferObject *buffer = new CCFrameBufferObject();
        buffer->width = buffer->height = 256;
        engine->renderer->frameBufferManager.frameBuffers.add(buffer);

        outer = addScene(new OwnerScene());
        inner = new ScrollScene();
        outer->inner.add(inner);
        inner->setup();
        inner->camera->setViewport(0, 0, 1, 1, 0);
        inner->camera->setCameraWidth(100.0f, false);

        face = new CCTile3DFrameBuffer(outer);
        face->setupTile(40, 40);
        face->setFrameBufferId(0);
        face->scenes.add(inner);
        face->touchPassThrough = true;
        outer->tiles.add(face);
        face->pressCallbacks.add(new FunctionCallback([this] { facePresses++; }));
        face->releaseCallbacks.add(new FunctionCallback([this] { faceReleases++; }));

        target = watched(inner->addTile(25, 25, 0, 20, 20));
        // Where the target would be if the face were read upside down.
        mirrored = watched(inner->addTile(25, -25, 0, 20, 20));
        frames(60); // grown in
    }

    struct Counts
    {
        int presses = 0, releases = 0, losses = 0;
    };
    RecordingTile *watched(RecordingTile *tile)
    {
        Counts &counts = this->counts[tile];
        tile->pressCallbacks.add(new FunctionCallback([&counts] { counts.presses++; }));
        tile->releaseCallbacks.add(new FunctionCallback([&counts] { counts.releases++; }));
        tile->lossCallbacks.add(new FunctionCallback([&counts] { counts.losses++; }));
        return tile;
    }

    // View pixels of an inner point shown on the face, and of an outer point.
    static float innerX(float x) { return 240.0f + 0.4f * x * 4.8f; }
    static float innerY(float y) { return 360.0f - 0.4f * y * 4.8f; }
    static float outerX(float x) { return 240.0f + x * 4.8f; }
    static float outerY(float y) { return 360.0f - y * 4.8f; }

    OwnerScene *outer = nullptr;
    ScrollScene *inner = nullptr;
    CCTile3DFrameBuffer *face = nullptr;
    RecordingTile *target = nullptr;
    RecordingTile *mirrored = nullptr;
    std::map<RecordingTile *, Counts> counts;
    int facePresses = 0, faceReleases = 0;
};
} // namespace

TEST_F(FrameBufferTouchTest, ATapOnTheFaceReachesTheInnerTileUnderTheFingerOnly)
{
    press(innerX(25), innerY(25));
    frames(5);
    release();
    frames(30);
    EXPECT_EQ(1, counts[target].presses);
    EXPECT_EQ(1, counts[target].releases) << "after its push-back, driven by the face's updates";
    EXPECT_EQ(0, counts[target].losses);
    ASSERT_FALSE(target->actions.empty());
    EXPECT_EQ(4, target->actions.back());
    EXPECT_EQ(0, counts[mirrored].presses);
    EXPECT_EQ(std::vector<int>{4}, mirrored->actions) << "told of the release only, as every tile is";
    EXPECT_EQ(1, facePresses);
    EXPECT_EQ(1, faceReleases);
    EXPECT_FALSE(face->touching);
    EXPECT_EQ(nullptr, inner->gesture().controlsUITouch);
    EXPECT_EQ(0.0f, outer->camera->targetLookAtPending.y) << "the outer view did not move";
}

TEST_F(FrameBufferTouchTest, AFingerThatSlidesOffTheFaceEndsItsTouchInsideTheInnerScene)
{
    press(innerX(25), innerY(25));
    frames(3);
    for (int step = 1; step <= 4; ++step)
    {
        move(innerX(25), innerY(25) - 30.0f * step); // up and off the face's top edge
        frame();
    }
    EXPECT_NE(nullptr, inner->gesture().controlsUITouch) << "the inner scene still follows the finger off the face";
    release();
    frames(30);
    EXPECT_EQ(1, counts[target].presses);
    EXPECT_EQ(0, counts[target].releases) << "a finger that scrolled is no tap";
    EXPECT_FALSE(target->touching);
    ASSERT_FALSE(target->actions.empty());
    EXPECT_EQ(4, target->actions.back()) << "the release off the face reached the inner tiles";
    EXPECT_EQ(nullptr, inner->gesture().controlsUITouch);
    EXPECT_FALSE(face->touching);
}

TEST_F(FrameBufferTouchTest, ATouchThatBeginsOffTheFaceLeavesTheTileAndItsSceneAlone)
{
    press(outerX(-35), outerY(0));
    frames(5);
    release();
    frames(30);
    EXPECT_EQ(0, facePresses);
    EXPECT_EQ(0, faceReleases);
    EXPECT_FALSE(face->touching);
    EXPECT_TRUE(target->actions.empty());
    EXPECT_EQ(nullptr, inner->gesture().controlsUITouch);
}

TEST_F(FrameBufferTouchTest, WithoutPassThroughTheTileIsAPlainButton)
{
    face->touchPassThrough = false;
    press(innerX(25), innerY(25));
    frames(5);
    release();
    frames(30);
    EXPECT_EQ(1, facePresses);
    EXPECT_EQ(1, faceReleases);
    EXPECT_TRUE(target->actions.empty());
}

TEST_F(FrameBufferTouchTest, ADragOnTheFaceScrollsTheInnerViewAndNotTheOuterOne)
{
    inner->top = 1000.0f;
    inner->bottom = -1000.0f;
    inner->refreshCameraView();
    press(innerX(-25), innerY(0));
    frame();
    for (int step = 1; step <= 6; ++step)
    {
        move(innerX(-25), innerY(0) + 5.0f * step);
        frame();
    }
    // 30 pixels down a 192-pixel face showing 100 units: the inner view follows by 15.6 units.
    EXPECT_NEAR(30.0f / 192.0f * 100.0f, inner->camera->targetLookAtPending.y, 0.2f);
    EXPECT_EQ(0.0f, outer->camera->targetLookAtPending.y);
    release();
    frames(3);
}
