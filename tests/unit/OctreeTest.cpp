// The octree and collision tools: splitting, segment and frustum tests, the nearest hit, moves, pruning.
#include "Objects/CCSceneCollideable.h"
#include "RenderingFixture.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCCameraAppUI.h"
#include "Tools/CCOctree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A collideable standing alone (no scene) at a position with given half extents.
std::unique_ptr<CCSceneCollideable> box(float x, float y, float z, float half = 0.5f)
{
    std::unique_ptr<CCSceneCollideable> object(new CCSceneCollideable());
    object->setPosition(x, y, z);
    object->setHCollisionBounds(half);
    object->collideableType = COLLISION_ACTIVE | COLLISION_UI;
    // Comes last so that it works from the final position and half extent. These boxes are not
    // handed to the engine, so the helper makes the call itself.
    CCUpdateCollisions(object.get());
    return object;
}

class OctreeTest : public RenderingFixture
{
};
} // namespace

// Two roots get the same 65 objects. The one with half size 100 splits into children of half size
// 50; the one that starts at 50 keeps all 65 in a single leaf.
TEST_F(OctreeTest, ALeafSplitsOnItsSixtyFifthObjectOnlyWhileItIsAtLeastTheSplitSize)
{
    struct Case
    {
        float halfSize;
        bool splits;
    };
    for (const Case c : {Case{100.0f, true}, Case{50.0f, false}})
    {
        SCOPED_TRACE(c.halfSize);
        CCOctree root(nullptr, CCVector3(), c.halfSize);
        std::vector<std::unique_ptr<CCSceneCollideable>> objects;
        for (int i = 0; i < 64; ++i)
        {
            // Spread over the lower-left-front and upper-right-back octants.
            const float at = (i % 2 == 0 ? -1.0f : 1.0f) * c.halfSize * 0.5f;
            // The centres lie in the middle of an octant and the boxes are only one unit wide, so
            // none touches a dividing plane and each belongs to exactly one child.
            objects.push_back(box(at, at, at));
            CCOctreeAddObject(&root, objects.back().get());
        }
        EXPECT_EQ(nullptr, root.children);
        EXPECT_EQ(64, root.objects.length);

        // The 65th object goes to the lower octant, which makes the counts 33 and 32 and so tells
        // the two children apart.
        objects.push_back(box(-c.halfSize * 0.5f, -c.halfSize * 0.5f, -c.halfSize * 0.5f));
        CCOctreeAddObject(&root, objects.back().get());
        if (!c.splits)
        {
            EXPECT_EQ(nullptr, root.children);
            EXPECT_EQ(65, root.objects.length);
            continue;
        }
        ASSERT_NE(nullptr, root.children);
        // A split hands every object down; the root keeps none for itself.
        EXPECT_EQ(0, root.objects.length);
        // Child 0 is the lower-left-front octant, child 7 the upper-right-back one.
        EXPECT_EQ(33, root.children[0]->objects.length);
        EXPECT_EQ(32, root.children[7]->objects.length);
        EXPECT_FLOAT_EQ(50.0f, root.children[0]->hSize);
        EXPECT_EQ(CCVector3(-100, -100, -100), root.children[0]->min);
        EXPECT_EQ(CCVector3(0, 0, 0), root.children[0]->max);
        // The child numbers fit one bit per axis: 1 raises x, 2 raises z and 4 raises y. So 3 is x
        // and z, 6 is y and z, and 7 is all three.
        EXPECT_EQ(CCVector3(100, 0, 100), root.children[3]->max) << "child 3: x and z raised";
        EXPECT_EQ(CCVector3(-100, 0, 0), root.children[6]->min) << "child 6: y and z raised";
        // The object's own list of leaves has to follow the split too, since removal starts from
        // the object and is not given a tree.
        EXPECT_EQ(root.children[0], objects[0]->octrees.items[0]);
        for (auto &object : objects)
        {
            CCOctreeRemoveObject(object.get());
        }
    }
}

TEST_F(OctreeTest, AnObjectStraddlingLeavesIsInBothButListedOnceAndOutsideTheRootNowhere)
{
    std::vector<std::unique_ptr<CCSceneCollideable>> filler;
    CCSceneCollideable straddling;
    straddling.setPosition(0, 40000, 40000);
    straddling.setHCollisionBounds(10.0f);
    // Added first, so it already lies in the root when the split comes and has to be handed to the
    // children with the others.
    engine->addCollideable(&straddling);
    // 64 more objects split the root; the straddler then sits in two of its children.
    for (int i = 0; i < 64; ++i)
    {
        filler.emplace_back(new CCSceneCollideable());
        filler.back()->setPosition(-50000, -50000, -50000 + 10.0f * i);
        engine->addCollideable(filler.back().get());
    }
    ASSERT_NE(nullptr, engine->collisionManager->tree->children);
    // Its x range runs from -10 to 10 across the dividing plane at 0, while y and z stay well on
    // one side. That gives two children, not four or eight.
    EXPECT_EQ(2, straddling.octrees.length);

    const CCList<CCSceneCollideable *> &found = CCOctreeScanBox(CCVector3(-20, 39990, 39990), CCVector3(20, 40010, 40010));
    // The scanned box reaches into both leaves that hold the object, so a scan without a check for
    // duplicates would return it twice.
    ASSERT_EQ(1, found.length);
    EXPECT_EQ(&straddling, found.items[0]);

    CCSceneCollideable outside;
    outside.setPosition(200000, 0, 0);
    engine->addCollideable(&outside);
    // The engine accepts an object beyond the root's bounds, but no leaf takes it, so a scan right
    // around its position finds nothing.
    EXPECT_EQ(0, outside.octrees.length);
    EXPECT_EQ(0, CCOctreeScanBox(CCVector3(199000, -1000, -1000), CCVector3(201000, 1000, 1000)).length);

    for (auto &object : filler)
    {
        // The engine works with plain pointers to objects this test owns, so they are taken out
        // before they go out of scope.
        engine->removeCollideable(object.get());
    }
    engine->removeCollideable(&straddling);
    engine->removeCollideable(&outside);
}

TEST_F(OctreeTest, SegmentAgainstBoxFindsTheNearestFaceCrossing)
{
    const CCVector3 min(-1, -1, -1), max(1, 1, 1);
    struct Case
    {
        const char *what;
        CCVector3 from, to;
        bool hits;
        CCVector3 hit;
        float distanceSquared;
    };
    // Distances are squared: from z = 10 to the face at z = 1 is 9, hence 81. A face includes its
    // min edges but not its max edges, and a segment has to pass through a face, not just end on
    // it.
    const Case cases[] = {
        {"straight through the front face", {0, 0, 10}, {0, 0, -10}, true, {0, 0, 1}, 81},
        {"through the side, nearest of two faces", {-5, 0.5f, 0}, {5, 0.5f, 0}, true, {-1, 0.5f, 0}, 16},
        {"starting inside: the start itself at distance 0", {0.5f, 0, 0}, {0.5f, 0, 10}, true, {0.5f, 0, 0}, 0},
        {"parallel to a face and outside", {-5, 2, 0}, {5, 2, 0}, false, {}, 0},
        {"both ends on one side", {0, 0, 5}, {0, 0, 2}, false, {}, 0},
        {"crossing exactly at the max edge of the face", {1, 0, 10}, {1, 0, -10}, false, {}, 0},
        {"crossing exactly at the min edge of the face", {0, -1, 10}, {0, -1, -10}, true, {0, -1, 1}, 81},
        {"ending exactly on the face", {0, 0, 5}, {0, 0, 1}, false, {}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        CCVector3 hit;
        // No squared distance can be -1, so a value left over from here cannot be mistaken for a
        // result.
        float distance = -1.0f;
        ASSERT_EQ(c.hits, CCLineBox(c.from, c.to, min, max, hit, distance));
        if (c.hits)
        {
            EXPECT_EQ(c.hit, hit);
            EXPECT_FLOAT_EQ(c.distanceSquared, distance);
        }
    }
}

TEST_F(OctreeTest, ClosestHitSkipsWhatCannotBeTouchedAndPrefersTheFirstOfEqualDistance)
{
    // The near boxes share a front face at z = 2.5, the far one has its face at -1.5, and the
    // large box encloses the start of the segment.
    auto near1 = box(0, 0, 2), near2 = box(0, 0, 2), far = box(0, 0, -2), around = box(0, 0, 10, 2);
    CCSceneCollideable *list[] = {far.get(), near1.get(), near2.get()};
    CCVector3 hit;
    const CCVector3 from(0, 0, 10), to(0, 0, -10);

    // The far box comes first in the list but loses to a nearer one. near2 is exactly as far as
    // near1 and does not replace it, so a later object has to be strictly nearer to win.
    EXPECT_EQ(near1.get(), CCFindClosestHit(list, 3, from, to, hit, true, COLLISION_UI, false));
    EXPECT_EQ(CCVector3(0, 0, 2.5f), hit);
    EXPECT_EQ(far.get(), CCFindClosestHit(list, 3, from, to, hit, true, COLLISION_UI, true)) << "the first hit in list order";

    // One box is switched off and the other is marked for deletion; either is enough to be passed
    // over, which leaves the far box.
    near1->enabled = false;
    near2->deleteMe = 1;
    EXPECT_EQ(far.get(), CCFindClosestHit(list, 3, from, to, hit, true, COLLISION_UI, false));
    EXPECT_EQ(nullptr, CCFindClosestHit(list, 3, from, to, hit, true, 0x100, false)) << "no shared flag";

    // A segment that starts inside a box hits it at distance 0 only when that is allowed.
    CCSceneCollideable *inside[] = {around.get()};
    // The segment starts at the centre of this box. The argument after the hit point decides
    // whether such a start counts.
    EXPECT_EQ(around.get(), CCFindClosestHit(inside, 1, from, to, hit, true, COLLISION_UI, false));
    EXPECT_EQ(nullptr, CCFindClosestHit(inside, 1, from, to, hit, false, COLLISION_UI, false));
}

TEST_F(OctreeTest, FrustumTestsOfBoxesAndSpheres)
{
    // A camera at z = 100 looking down -z with a 60 degree view of a 480 x 720 screen.
    CCCameraAppUI camera;
    camera.setViewport(0, 0, 1, 1, -1);
    camera.setCameraWidth(100, false);
    // The planes come from the update, so it has to run after the viewport and the width are set
    // and before they are read.
    camera.update();
    const float(*planes)[4] = camera.frustum;
    // The result is 2 for wholly inside, 1 for crossing an edge and 0 for outside. A width of 100
    // puts the right edge at x = 50 in the plane z = 0, so a box from 49 to 51 crosses it.
    EXPECT_EQ(2, CCFrustumBox(planes, CCVector3(-1, -1, -1), CCVector3(1, 1, 1)));
    EXPECT_EQ(1, CCFrustumBox(planes, CCVector3(49, -1, -1), CCVector3(51, 1, 1))) << "across the right edge";
    EXPECT_EQ(0, CCFrustumBox(planes, CCVector3(52, -1, -1), CCVector3(54, 1, 1)));
    EXPECT_EQ(0, CCFrustumBox(planes, CCVector3(-1, -1, 400), CCVector3(1, 1, 401))) << "behind the camera";
    EXPECT_EQ(2, CCFrustumSphere(planes, 0, 0, 0, 1));
    EXPECT_EQ(1, CCFrustumSphere(planes, 50, 0, 0, 1));
    // The screen is half as high again as it is wide, so 100 units of width go with 150 of height.
    // The top edge is at 75 and a unit sphere at 80 is clear of it.
    EXPECT_EQ(0, CCFrustumSphere(planes, 0, 80, 0, 1));
}

TEST_F(OctreeTest, TheCameraScanListsOnlyDrawableObjectsInsideItsView)
{
    CCCameraAppUI camera;
    camera.setViewport(0, 0, 1, 1, -1);
    camera.setCameraWidth(100, false);
    CCSceneCollideable shown, offScreen, hidden, leaving;
    shown.setPosition(10, 10, 0);
    // Beyond the right edge at x = 50. The next two objects are ruled out by their flags and not
    // by where they are.
    offScreen.setPosition(60, 0, 0);
    hidden.shouldRender = false;
    leaving.deleteMe = 2;
    for (CCSceneCollideable *object : {&shown, &offScreen, &hidden, &leaving})
    {
        engine->addCollideable(object);
    }
    camera.update();
    ASSERT_EQ(1, camera.visibleCollideables.length);
    EXPECT_EQ(&shown, camera.visibleCollideables.items[0]);
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(offScreen.visible);
    EXPECT_EQ(1, camera.visibleOrder.length);

    // In this camera's view, but in a scene another camera draws: listed, not visible.
    struct DrawnElsewhere : CCSceneBase
    {
        bool drawsWith(const CCCameraBase *) const override { return false; }
    } elsewhereScene;
    CCSceneCollideable elsewhere;
    elsewhere.setPosition(-10, -10, 0);
    // Linked by hand, without adding the object to the scene, so that only the answer of drawsWith
    // comes into play.
    elsewhere.inScene = &elsewhereScene;
    engine->addCollideable(&elsewhere);
    // Cleared so that the second update has to set it again; otherwise the value from the first
    // one would pass the check.
    shown.visible = false;
    camera.update();
    EXPECT_EQ(2, camera.visibleCollideables.length);
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(elsewhere.visible) << "only the camera that draws it makes it visible";
    engine->removeCollideable(&elsewhere);
    // The link was made by hand and is undone by hand before the scene and the object go.
    elsewhere.inScene = nullptr;

    for (CCSceneCollideable *object : {&shown, &offScreen, &hidden, &leaving})
    {
        engine->removeCollideable(object);
    }
}

TEST_F(OctreeTest, MovesCollideWithActiveObjectsButNotTiles)
{
    auto mover = box(0, 0, 0);
    auto wall = box(5, 0, 0);
    auto tile = box(2, 0, 0);
    mover->collideableType = COLLISION_ACTIVE | COLLISION_MOVEMENT;
    wall->collideableType = COLLISION_ACTIVE | COLLISION_MOVEMENT;
    // The tile lies at x = 2, right in the mover's path, and differs from the wall only by
    // COLLISION_UI. That flag alone must keep it from stopping the move.
    tile->collideableType = COLLISION_ACTIVE | COLLISION_MOVEMENT | COLLISION_UI;
    for (auto *object : {mover.get(), wall.get(), tile.get()})
    {
        engine->addCollideable(object);
    }
    // Ten units in one go would jump the wall; the move is taken in steps of at most a width.
    CCVector3 position = *mover->positionPtr;
    // The mover is one unit wide, so ten units become 11 steps of 10/11. The boxes overlap once x
    // passes 4: step four reaches 3.64, step five 4.545, and that position is kept.
    EXPECT_EQ(wall.get(), CCMoveAndCollide(mover.get(), position, CCVector3(10, 0, 0)));
    EXPECT_NEAR(4.5454545f, position.x, 1e-4f) << "stopped at the first of 11 steps that overlaps";

    position = *mover->positionPtr;
    // Less than a width and nothing in the way, so the whole distance is covered and no object is
    // returned.
    EXPECT_EQ(nullptr, CCMoveAndCollide(mover.get(), position, CCVector3(0, 0, -0.9f)));
    EXPECT_FLOAT_EQ(-0.9f, position.z);

    mover->collideableType &= ~static_cast<unsigned>(COLLISION_ACTIVE);
    // The position asked about is the wall's own, so only the missing active flag can explain the
    // empty answer.
    EXPECT_EQ(nullptr, CCFindCollision(mover.get(), CCVector3(5, 0, 0), false, COLLISION_MOVEMENT)) << "inactive objects never collide";
    for (auto *object : {mover.get(), wall.get(), tile.get()})
    {
        engine->removeCollideable(object);
    }
}

TEST_F(OctreeTest, EmptyBranchesArePrunedAFewSecondsAfterTheirLastObjectLeft)
{
    std::vector<std::unique_ptr<CCSceneCollideable>> objects;
    // One more than a leaf holds, so the root has to split.
    for (int i = 0; i < 65; ++i)
    {
        objects.emplace_back(new CCSceneCollideable());
        objects.back()->setPosition(float(i), 0, 0);
        engine->addCollideable(objects.back().get());
    }
    ASSERT_NE(nullptr, engine->collisionManager->tree->children);
    for (auto &object : objects)
    {
        engine->removeCollideable(object.get());
    }
    // Removing the objects only starts a wait; the branches stay until it has run out during
    // engine updates.
    EXPECT_GT(engine->collisionManager->pruneTrees, 0.0f);
    EXPECT_NE(nullptr, engine->collisionManager->tree->children) << "not at once";
    engine->skipRender = true;
    for (int i = 0; i < 300; ++i)
    {
        // The clock is moved by hand: 300 updates of 0.02 make six seconds without any real
        // waiting. Rendering is skipped, since only the update matters here.
        clock.seconds += 0.02;
        engine->updateEngineThread();
    }
    EXPECT_EQ(nullptr, engine->collisionManager->tree->children);
}

TEST_F(OctreeTest, TransparentObjectsAreDrawnByOrderThenFarthestFirstAtTwoHundred)
{
    CCCameraAppUI camera;
    camera.setViewport(0, 0, 1, 1, -1);
    camera.setCameraWidth(100, false);
    CCSceneCollideable a, b;
    struct Case
    {
        int orderA, orderB;
        float zA, zB;
        bool aFirst;
    };
    // The lower order goes first whatever the distance. At 200 on both sides the farther object
    // goes first, because blending needs what lies behind to be drawn already. The last case gives
    // false for a farther object, so at 100 depth has no say.
    const Case cases[] = {
        {99, 100, 0, 0, true},
        {202, 100, 0, 0, false},
        {200, 200, -10, 0, true},  // a is farther from the camera
        {200, 200, 10, 0, false},
        {100, 100, -10, 0, false}, // distance only counts at 200
    };
    for (const Case &c : cases)
    {
        a.drawOrder = c.orderA;
        b.drawOrder = c.orderB;
        a.setPosition(0, 0, c.zA);
        b.setPosition(0, 0, c.zB);
        EXPECT_EQ(c.aFirst, CCDrawOrderSort(&a, &b, &camera)) << c.orderA << " " << c.orderB << " " << c.zA;
    }
}
