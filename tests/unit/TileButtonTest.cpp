// Tile buttons: growing in, what counts as a release, scrolling away, leaning, sizes, colours, attachments.
#include "Objects/CCTile3DScrollBar.h"
#include "SceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Counts how often it ran and whether it was deleted.
struct CountingCallback : CCLambdaCallback
{
    // The counters are references to the test's own variables, so they can still be read once the
    // callback is deleted. They must outlive it, as the destructor writes to one of them.
    CountingCallback(int &runs, int &deletions) : runs(runs), deletions(deletions) {}
    ~CountingCallback() override { deletions++; }
    void run() override { runs++; }
    int &runs;
    int &deletions;
};

class TileButtonTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        scene = addScene(new ScrollScene());
        tile = new CCTile3DButton(scene);
        tile->setupTile(20, 10);
        // Listed like a tile of a real scene, although these tests mostly call it directly and
        // bypass the picking of touches.
        scene->tiles.add(tile);
        tile->releaseCallbacks.add(new FunctionCallback([this] { releases++; }));
        tile->lossCallbacks.add(new FunctionCallback([this] { losses++; }));
        tile->pressCallbacks.add(new FunctionCallback([this] { presses++; }));
    }

    // Offers the tile one event as the scene would, with the finger on its centre or not.
    bool offer(int action, bool onTile = true, float travelX = 0.0f, float timeHeld = 0.0f)
    {
        // Travel is a fraction of the screen, not pixels: callers divide by the surface width of
        // 480. A finger off the tile is expressed by a null hit object.
        CCScreenTouches touch;
        touch.totalDelta[0] = travelX;
        touch.timeHeld = timeHeld;
        return tile->handleTouch(CCTouchLine(), onTile ? tile : nullptr, tile->getPosition(), touch, action);
    }
    // Steps only the tile, 0.02 seconds at a time, so nothing else in the scene can affect what is
    // measured.
    void updateTile(int count = 1)
    {
        CCTime time;
        time.real = time.delta = 0.02f;
        for (int i = 0; i < count; ++i)
        {
            tile->update(time);
        }
    }

    ScrollScene *scene = nullptr;
    CCTile3DButton *tile = nullptr;
    int presses = 0, releases = 0, losses = 0;
};
} // namespace

TEST_F(TileButtonTest, ANewTileGrowsInForAboutASecondWithAnOvershoot)
{
    // The depth is 1 from the start; only width and height grow.
    EXPECT_EQ(CCVector3(0, 0, 1), *tile->scale);
    float largest = 0.0f;
    int changing = 0;
    CCTime time;
    time.real = time.delta = 0.02f;
    // update() returns true as long as something is still changing. The limit of 200 turns an
    // animation that never settles into a failed test instead of an endless loop.
    while (tile->update(time) && changing < 200)
    {
        largest = std::max(largest, tile->scale->x);
        changing++;
    }
    EXPECT_NEAR(1.0998f, largest, 1e-3f);
    // 50 to 53 steps of 0.02 seconds are 1.00 to 1.06 seconds.
    EXPECT_GE(changing, 50);
    EXPECT_LE(changing, 53);
    EXPECT_EQ(CCVector3(1, 1, 1), *tile->scale);
}

TEST_F(TileButtonTest, AReleaseCountsOnlyIfTheFingerStayedWithinTheThresholds)
{
    struct Case
    {
        const char *what;
        float travelPixels;
        bool slideAllowed;
        bool released;
    };
    // The limit lies between two and four pixels of travel, and it does not apply to a tile that
    // is allowed to slide with the finger.
    const Case cases[] = {
        {"still", 0.0f, false, true},
        {"two pixels", 2.0f, false, true},
        {"four pixels", 4.0f, false, false},
        {"four pixels on a tile that follows the finger", 4.0f, true, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one tile and its counters, so the counts start again for each.
        releases = losses = 0;
        tile->touchSlideAllowed = c.slideAllowed;
        offer(touch_pressed);
        EXPECT_TRUE(tile->touching);
        // The finger is reported off the tile, so the outcome hangs on the travel alone: 4 pixels
        // are 4 / 480, about 0.0083.
        const bool handled = offer(touch_released, false, c.travelPixels / 480.0f);
        // Callbacks of a release run in a later update, once the pushed-back tile has returned; 30
        // steps give it 0.6 seconds.
        updateTile(30);
        EXPECT_EQ(c.released, handled);
        EXPECT_EQ(c.released ? 1 : 0, releases);
        // Every touch ends in exactly one of the two, a release or a loss.
        EXPECT_EQ(c.released ? 0 : 1, losses);
        EXPECT_FALSE(tile->touching);
    }
}

TEST_F(TileButtonTest, ScrollingAwayLetsGoWithoutALossAndADisabledTileIgnoresEverything)
{
    offer(touch_pressed, true, 0.0f, 0.2f);
    updateTile(10);
    EXPECT_FLOAT_EQ(-3.0f, tile->touchDepressPosition.z) << "held long enough to be pushed back";
    // The touch has turned into a scroll, so the tile lets go and springs back to 0, but neither a
    // release nor a loss is reported for it.
    offer(touch_movingVertical, false);
    EXPECT_FALSE(tile->touching);
    updateTile(20);
    EXPECT_NEAR(0.0f, tile->touchDepressPosition.z, 1e-4f);
    EXPECT_EQ(0, losses);
    EXPECT_EQ(0, releases);

    offer(touch_pressed);
    // Disabled between press and release: the release is not handled, so the tile goes on counting
    // itself as touched.
    tile->enabled = false;
    EXPECT_FALSE(offer(touch_released));
    EXPECT_TRUE(tile->touching) << "the release of its own touch is ignored too";
    // No update followed the second press, so press callbacks run within handleTouch() itself,
    // unlike those of a release.
    EXPECT_EQ(2, presses);
}

TEST_F(TileButtonTest, WithoutPushBackTheReleaseIsReportedOnTheNextUpdate)
{
    tile->touchDepressRange = 0.0f;
    offer(touch_pressed);
    offer(touch_released);
    // Even with no push-back to return from, the release is not reported from inside
    // handleTouch(); it waits for exactly one update.
    EXPECT_EQ(0, releases);
    updateTile();
    EXPECT_EQ(1, releases);
}

TEST_F(TileButtonTest, LeaningTowardTheFingerDelaysTheReleaseUntilTheTileIsUpright)
{
    tile->touchDepressRange = 0.0f;
    tile->touchRotationAllowed = true;
    CCScreenTouches touch;
    // Held for 0.2 seconds, as in the scrolling test, where that was long enough for the tile to
    // respond to the finger.
    touch.timeHeld = 0.2f;
    offer(touch_pressed);
    // The finger near the top right corner.
    tile->handleTouch(CCTouchLine(), tile, tile->getPosition() + CCVector3(9, 4, 0), touch, touch_pressed);
    // Five updates let the lean build up. The hit at (9, 4) from the centre lies just inside the
    // half size of (10, 5).
    updateTile(5);
    EXPECT_GT(tile->touchRotationMagnitude, 0.0f);
    offer(touch_released);
    int waited = 0;
    while (releases == 0 && waited < 100)
    {
        updateTile();
        waited++;
    }
    EXPECT_EQ(1, releases);
    // The push-back is off, and an upright tile would have reported on the first update, so any
    // further wait is the tile turning back.
    EXPECT_GT(waited, 1);
}

TEST_F(TileButtonTest, SizesColoursAndPlacement)
{
    tile->setTileSize(8, 6);
    // Collision bounds are half sizes: a tile of 8 by 6 reaches 4 and 3 from its centre. The depth
    // is a thin 0.01.
    EXPECT_EQ(CCVector3(4, 3, 0.01f), tile->collisionBounds);
    EXPECT_FLOAT_EQ(8.0f, tile->collisionSize.width);

    // Fading to the same alpha twice does not restart the fade nor drop its callbacks.
    tile->setTileColourAlpha(0.5f, true);
    int runs = 0, deletions = 0;
    tile->colourInterpolator.onInterpolated.add(new CountingCallback(runs, deletions));
    // Stops in the middle of the fade, where a restart would be noticed.
    updateTile(10);
    const float halfWay = tile->getTileColour()->alpha;
    tile->setTileColourAlpha(0.5f, true);
    // Starting a new fade would have deleted the waiting callback. A repeated request for the same
    // target must therefore leave the running fade alone, and the callback then runs once at its
    // end.
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(halfWay, tile->getTileColour()->alpha);
    updateTile(30);
    EXPECT_EQ(1, runs);
    EXPECT_FLOAT_EQ(0.5f, tile->getTileColour()->alpha);

    CCTile3DButton *below = new CCTile3DButton(scene);
    below->setupTile(4, 1);
    tile->setupTile(4, 2);
    tile->setPosition(0, 0, 0);
    below->positionTileBelow(tile);
    // Centre to centre, the distance is half of each height: 2 / 2 + 1 / 2 = 1.5.
    EXPECT_EQ(CCVector3(0, -1.5f, 0), below->getPosition());
}

TEST_F(TileButtonTest, AttachmentsMoveWithTheTileOnlyWhenItMoves)
{
    CCRenderable first, second;
    tile->attachments.add(&first);
    tile->attachments.add(&second);
    tile->setPosition(1, 2, 3);
    tile->translate(1, 0, 0);
    // Both attachments went through the two moves with the tile, first to (1, 2, 3) and then one
    // further along x.
    EXPECT_EQ(CCVector3(2, 2, 3), first.getPosition());
    EXPECT_EQ(CCVector3(2, 2, 3), second.getPosition());
    // Lowered by hand as a marker: a real move of the attachment would raise it again.
    first.updateModelMatrix = false;
    tile->setPosition(2, 2, 3);
    EXPECT_FALSE(first.updateModelMatrix) << "setting the same position changes nothing";
    EXPECT_EQ(CCVector3(2, 2, 3), first.getPosition());
    // The attachments live on the stack while the tile lives on until the scene is torn down, so
    // its list must not keep pointers to them.
    tile->attachments.clear();
}

TEST_F(TileButtonTest, DestroyingATileDeletesItsCallbacksWithoutRunningThem)
{
    int runs = 0, deletions = 0;
    tile->pressCallbacks.add(new CountingCallback(runs, deletions));
    tile->moveCallbacks.add(new CountingCallback(runs, deletions));
    tile->releaseCallbacks.add(new CountingCallback(runs, deletions));
    tile->lossCallbacks.add(new CountingCallback(runs, deletions));
    // Taken off the scene's list first, or the scene would be left with a pointer to a deleted
    // tile.
    scene->tiles.remove(tile);
    tile->destruct();
    delete tile;
    EXPECT_EQ(0, runs);
    // One for each of the four lists. The callbacks added in SetUp() go too, but do not count
    // here.
    EXPECT_EQ(4, deletions);
}

TEST_F(TileButtonTest, TheScrollBarIsNeverLongerThanTheViewNorNaN)
{
    struct Case
    {
        const char *what;
        float maxY, minY;
        float length;
    };
    // The view is 100 units wide on a screen of 480 by 720, which makes it 100 * 720 / 480 = 150
    // high.
    const float h = 150.0f;
    // The lengths follow h * h / (h + maxY - minY): two views give 150 * 150 / 300 = 75, four give
    // 37.5. The short list would give about 205, more than the view, and is held at 150.
    const Case cases[] = {
        {"content exactly one view high", 0.0f, 0.0f, h},
        {"content two views high", 0.0f, -h, h / 2},
        {"content four views high", 0.0f, -3 * h, h / 4},
        {"a list shorter than its view", 0.0f, 40.0f, h},
    };
    // One bar serves all the cases, so each range has to replace the previous one completely.
    CCTile3DScrollBar *bar = new CCTile3DScrollBar(scene);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        bar->setScrollRange(0.0f, 100.0f, h, c.maxY, c.minY);
        EXPECT_NEAR(c.length, bar->collisionSize.height, 1e-3f);
        // At the top of the content its top touches the top of the view, at the right edge.
        EXPECT_NEAR(h / 2, bar->getPosition().y + bar->collisionBounds.y, 1e-3f);
        EXPECT_NEAR(50.0f, bar->getPosition().x + bar->collisionBounds.x, 1e-3f);
        EXPECT_FALSE(std::isnan(bar->getPosition().y));
    }
}

TEST_F(TileButtonTest, TheScrollBarFlashesUpAndFadesAway)
{
    CCTile3DScrollBar *bar = new CCTile3DScrollBar(scene);
    EXPECT_EQ(202, bar->drawOrder);
    EXPECT_FLOAT_EQ(0.0f, bar->getTileColour()->alpha);
    bar->moved();
    CCTime time;
    // Finer steps than elsewhere, as the rise is over in less than a tenth of a second; the
    // tolerance of 0.006 is just over one step.
    time.real = time.delta = 0.005f;
    float elapsed = 0.0f;
    while (bar->getTileColour()->alpha < 0.85f && elapsed < 1.0f)
    {
        bar->update(time);
        elapsed += time.real;
    }
    // An alpha of 0.85 after 0.085 seconds is a rate of 10 a second.
    EXPECT_NEAR(0.085f, elapsed, 0.006f);
    elapsed = 0.0f;
    while (bar->getTileColour()->alpha > 0.0f && elapsed < 5.0f)
    {
        bar->update(time);
        elapsed += time.real;
    }
    // Timed from the peak, not from moved(): losing 0.85 in 1.7 seconds is 0.5 a second, twenty
    // times slower than the rise.
    EXPECT_NEAR(1.7f, elapsed, 0.03f);
}
