// Renderables and models: the model matrix rebuilt only when stale, rotations, children and colours.
#include "Objects/CCRenderable.h"
#include "Rendering/CCModelBase.h"

#include <gtest/gtest.h>

namespace
{
// Counts calls to dirtyWorldMatrix(), which lets the tests tell a refresh that rebuilt the model
// matrix from one that found it current.
struct Renderable : CCRenderable
{
    void dirtyWorldMatrix() override { worldDirtied++; }
    int worldDirtied = 0;
};

// Builds the reference matrix step by step: translate, scale, then rotate about x, y and z in
// degrees. The order matters because matrix products do not commute; a null scale skips that step.
CCMatrix expectedMatrix(const CCVector3 &position, const CCVector3 *scale, const CCVector3 &rotation)
{
    CCMatrix m;
    CCMatrixLoadIdentity(m);
    CCMatrixTranslate(m, position.x, position.y, position.z);
    if (scale != nullptr)
    {
        CCMatrixScale(m, scale->x, scale->y, scale->z);
    }
    CCMatrixRotate(m, rotation.x, 1, 0, 0);
    CCMatrixRotate(m, rotation.y, 0, 1, 0);
    CCMatrixRotate(m, rotation.z, 0, 0, 1);
    return m;
}
} // namespace

TEST(Renderable, TheModelMatrixIsRebuiltOnlyWhenStaleFromPositionScaleAndRotation)
{
    Renderable object;
    object.setPosition(1, 2, 3);
    object.rotateY(30);
    object.refreshModelMatrix();
    EXPECT_FALSE(object.updateModelMatrix);
    // Moving and rotating before a single refresh counts as one rebuild, not two.
    EXPECT_EQ(1, object.worldDirtied);
    CCMatrix expected = expectedMatrix(CCVector3(1, 2, 3), nullptr, CCVector3(0, 30, 0));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i], object.modelMatrix[i]);
    }

    object.refreshModelMatrix();
    EXPECT_EQ(1, object.worldDirtied) << "nothing changed, nothing rebuilt";

    object.scale = new CCVector3(2, 2, 2);
    // Changes add to the earlier state: x goes from 1 to 2 and the 30 degrees about y remain,
    // hence the (2, 2, 3) and (10, 30, 0) expected below.
    object.translate(1, 0, 0);
    object.rotateX(10);
    object.refreshModelMatrix();
    expected = expectedMatrix(CCVector3(2, 2, 3), object.scale, CCVector3(10, 30, 0));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(expected[i], object.modelMatrix[i], 1e-6f);
    }
    object.destruct();
    EXPECT_EQ(nullptr, object.scale);
}

TEST(Renderable, RotationsWrapIntoAFullTurnAndPositionsGoThroughThePointer)
{
    Renderable object;
    object.setRotationY(350);
    // 350 + 30 = 380 wraps to 20; below, 0 - 30 wraps up to 330, so negative angles are covered
    // too.
    object.rotateY(30);
    EXPECT_FLOAT_EQ(20.0f, object.rotation.y);
    object.rotateZ(-30);
    EXPECT_FLOAT_EQ(330.0f, object.rotation.z);

    object.setPositionXZ(4, 5);
    object.setPositionY(6);
    EXPECT_EQ(CCVector3(4, 6, 5), object.getPosition());
    EXPECT_EQ(&object.position, object.positionPtr);
    EXPECT_TRUE(object.updateModelMatrix);
}

TEST(Model, ChildrenGoWhereAskedAndColoursAreMadeOnFirstUse)
{
    CCModelBase *parent = new CCModelBase();
    CCModelBase *first = new CCModelBase();
    CCModelBase *second = new CCModelBase();
    CCModelBase *inserted = new CCModelBase();
    parent->addModel(first);
    parent->addModel(second);
    // Index 0 puts the model ahead of the two already added, which keep their relative order.
    parent->addModel(inserted, 0);
    ASSERT_EQ(3, parent->models.length);
    EXPECT_EQ(inserted, parent->models.items[0]);
    EXPECT_EQ(first, parent->models.items[1]);
    EXPECT_EQ(second, parent->models.items[2]);

    EXPECT_STREQ("basic", parent->shader);
    EXPECT_EQ(nullptr, parent->getColour());
    // With no colour yet, setting only the alpha creates a white one carrying that alpha.
    parent->setColourAlpha(0.5f);
    ASSERT_NE(nullptr, parent->getColour());
    EXPECT_EQ(CCColour(1, 1, 1, 0.5f), *parent->getColour());
    parent->setColour(CCColour(0.1f, 0.2f, 0.3f, 0.4f));
    // Once a colour exists, only its alpha changes: 0.4 becomes 1 and the red, green and blue
    // stay.
    parent->setColourAlpha(1.0f);
    EXPECT_EQ(CCColour(0.1f, 0.2f, 0.3f, 1.0f), *parent->getColour());

    parent->destruct();
    delete parent;
}
