// Scene objects: deferred deletion, destroying children, transparent passes, collisions and moves.
#include "Objects/CCSceneMoveable.h"
#include "SceneFixture.h"
#include "Tools/CCOctree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// Kept at file scope because destructors write to it, so an entry outlives the object it tells of.
// SetUp() empties it, since anything deleted while one test is torn down would otherwise show up
// in the next.
std::vector<std::string> journal;

// Notes its draws and its deletion.
struct TracedObject : CCSceneCollideable
{
    // The name is what tells the objects apart in the journal, so a test that checks the order of
    // deletion gives each object its own.
    explicit TracedObject(std::string name) : name(std::move(name)) {}
    ~TracedObject() override { journal.push_back("deleted " + name); }
    void render(CCCameraBase *, bool alpha) override
    {
        if (!alpha)
        {
            // Only the opaque pass counts, so an object offered to both passes of one picture is
            // counted once.
            draws++;
        }
    }
    std::string name;
    int draws = 0;
};

class SceneObjectTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        journal.clear();
        // addScene() runs a frame of its own, so the scene has been updated once before a test
        // body starts to count its frames.
        scene = addScene(new ScrollScene());
    }
    ScrollScene *scene = nullptr;
};
} // namespace

TEST_F(SceneObjectTest, AnObjectLeftForDeletionGoesOnTheSecondUpdateAndIsNotDrawnMeanwhile)
{
    TracedObject *object = new TracedObject("late");
    object->octreeRender = false; // drawn from the scene's list
    object->setScene(scene);
    scene->renderObjects(scene->camera, 1, false);
    EXPECT_EQ(1, object->draws);

    object->deleteLater();
    EXPECT_EQ(0u, object->collideableType & COLLISION_ACTIVE) << "out of touch and collisions at once";
    // The first update after deleteLater() leaves the object in memory: the journal stays empty,
    // and the draw count stays at 1 although the scene's list is rendered again.
    frame();
    EXPECT_TRUE(journal.empty());
    scene->renderObjects(scene->camera, 1, false);
    EXPECT_EQ(1, object->draws);
    frame();
    EXPECT_EQ(std::vector<std::string>{"deleted late"}, journal);
    // By the time the destructor has run, both lists have dropped the object, so neither is left
    // with a dangling pointer.
    EXPECT_EQ(0, scene->objects.length);
    EXPECT_EQ(0, scene->collideables.length);
}

TEST_F(SceneObjectTest, DestroyingAnObjectDestroysEveryChildAndGrandchildThoughEachUnlinksItself)
{
    TracedObject *parent = new TracedObject("parent");
    parent->setScene(scene);
    for (const char *name : {"a", "b", "c"})
    {
        TracedObject *child = new TracedObject(name);
        parent->addChild(child);
        child->addChild(new TracedObject(std::string(name) + "1"));
    }
    // destruct() takes down the tree below the parent but leaves the parent's own memory to the
    // caller, hence the delete that follows. The expected order shows the last child going first,
    // and each grandchild before its own parent: c1, c, b1, b, a1, a.
    parent->destruct();
    delete parent;
    // Every child is gone (none skipped by the list shrinking under the walk).
    EXPECT_EQ((std::vector<std::string>{"deleted c1", "deleted c", "deleted b1", "deleted b", "deleted a1",
                                        "deleted a", "deleted parent"}),
              journal);
    EXPECT_EQ(0, scene->objects.length);
}

TEST_F(SceneObjectTest, ATransparentGrandchildMarksItsAncestorsForTheTransparentPass)
{
    CCSceneObject root, child, grandchild;
    root.addChild(&child);
    // The mark has to climb two levels here: the grandchild is transparent before it is linked,
    // and child already hangs under root when addChild() brings it in.
    grandchild.setTransparent(true);
    child.addChild(&grandchild);
    EXPECT_TRUE(root.transparentParent);
    EXPECT_TRUE(child.transparentParent);
    EXPECT_FALSE(root.transparent);

    CCSceneObject late;
    grandchild.addChild(&late);
    late.setTransparent(true);
    EXPECT_TRUE(root.transparentParent);
    // These objects live on the stack, so the links between them are undone by hand before they go
    // out of scope one after another.
    root.children.clear();
    child.children.clear();
    grandchild.children.clear();
}

TEST_F(SceneObjectTest, BothSidesOfACollisionMustAgreeAndAncestorsAndOwnersCanVeto)
{
    struct Refusing : CCSceneCollideable
    {
        // Refuses whatever the other object and the flag are, so a veto in this test can be put
        // down to this object alone.
        bool shouldCollide(CCSceneCollideable *, bool) override { return false; }
    };
    CCSceneCollideable a, b, child;
    Refusing refusing;
    EXPECT_FALSE(a.shouldCollide(&a, true)) << "never with itself";
    EXPECT_TRUE(a.shouldCollide(&b, true));
    EXPECT_FALSE(a.shouldCollide(&refusing, true)) << "the other side refuses";

    refusing.addChild(&child);
    EXPECT_FALSE(child.shouldCollide(&a, true)) << "the parent refuses for its child";
    refusing.children.clear();
    // The link has two ends, the parent's list and the child's pointer back, and both are undone
    // so that the next check concerns only ownership.
    child.parent = nullptr;

    refusing.addOwned(&b);
    EXPECT_FALSE(b.shouldCollide(&a, true)) << "the owner refuses for what it owns";
    // deactivate() undoes both ends of the ownership, and with the owner gone its veto no longer
    // applies: the same call that was refused now succeeds.
    b.deactivate();
    EXPECT_EQ(nullptr, b.owner);
    EXPECT_EQ(0, refusing.owns.length);
    EXPECT_TRUE(b.shouldCollide(&a, true));
}

TEST_F(SceneObjectTest, MisuseStopsTheProgram)
{
    // The statement runs in a child process and its stderr is searched for the text. dup2() sends
    // stdout there as well, so a message printed to either stream is found. The test process
    // itself carries on.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            CCSceneCollideable *object = new CCSceneCollideable();
            object->setScene(scene);
            object->setScene(scene);
        },
        "CCSceneBase.cpp 233");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            CCSceneObject loose;
            loose.destruct();
        },
        "neither a scene nor a parent");
}

TEST_F(SceneObjectTest, AMoveableSlidesAlongAWallAndRestsOnTheGround)
{
    CCSceneMoveable *mover = new CCSceneMoveable();
    mover->setScene(scene);
    mover->gravity = false;
    // The flag is added to the bits already set, so the mover keeps its other collision roles.
    mover->collideableType |= COLLISION_MOVEMENT;
    CCSceneCollideable *wall = new CCSceneCollideable();
    wall->setScene(scene);
    wall->setCollisionBounds(0.5f, 10.0f, 10.0f);
    wall->setPosition(2.0f, 0.0f, 0.0f);

    // Moving diagonally into a wall along x: x stops 0.01 clear of it, z carries on.
    mover->movementVelocity = CCVector3(60.0f, 0.0f, 60.0f);
    // Without deceleration the unhindered step is plain speed times time, 60 * 0.02 = 1.2 on each
    // axis. That is what z must reach, while the wall holds x at 0.99.
    mover->decelerationSpeed = 0.0f;
    mover->updateMovement(0.02f);
    EXPECT_NEAR(1.0f - 0.01f, mover->getPosition().x, 1e-5f);
    EXPECT_NEAR(1.2f, mover->getPosition().z, 1e-5f);

    // At rest with no vertical speed and nothing below, it is nudged so gravity keeps working.
    mover->movementVelocity = CCVector3();
    // The mover's own velocity is zero and gravity is off, and the push along z has no vertical
    // part, so the 0.01 found in movementVelocity.y can only come from updateMovement() itself.
    mover->additionalVelocity = CCVector3(0.0f, 0.0f, 1.0f);
    mover->updateMovement(0.02f);
    EXPECT_FLOAT_EQ(0.01f, mover->movementVelocity.y);
}
