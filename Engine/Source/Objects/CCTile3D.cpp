/*
 * Runs and frees the touch callback lists, and moves a tile together with its attachments. Each
 * position change reaches the attachments as an offset, so they keep their distance from the tile.
 * The placement methods first move the tile onto the other's centre, then shift it by
 * collisionBounds, which hold half sizes.
 */
#include "CCTile3D.h"

#include "Tools/CCOctree.h"

// Callbacks may add to or empty their own list while it runs, so each list is walked by index
// against its current length.
static void runCallbacks(CCList<CCLambdaCallback *> &callbacks)
{
    for (int i = 0; i < callbacks.length; ++i)
    {
        callbacks.items[i]->run();
    }
}

CCTouchable::~CCTouchable()
{
    deleteTouchCallbacks();
}

void CCTouchable::deleteTouchCallbacks()
{
    CCDeleteList(pressCallbacks);
    CCDeleteList(moveCallbacks);
    CCDeleteList(releaseCallbacks);
    CCDeleteList(lossCallbacks);
}

void CCTouchable::firePress()
{
    runCallbacks(pressCallbacks);
}

void CCTouchable::fireMove()
{
    runCallbacks(moveCallbacks);
}

void CCTouchable::fireRelease()
{
    runCallbacks(releaseCallbacks);
}

void CCTouchable::fireLoss()
{
    runCallbacks(lossCallbacks);
}

CCTile3D::CCTile3D()
{
}

CCTile3D::~CCTile3D()
{
}

void CCTile3D::destruct()
{
    deleteTouchCallbacks();
    CCSceneCollideable::destruct();
}

void CCTile3D::dirtyModelMatrix()
{
    CCSceneCollideable::dirtyModelMatrix();
    for (int i = 0; i < attachments.length; ++i)
    {
        attachments.items[i]->dirtyModelMatrix();
    }
}

void CCTile3D::setPosition(float x, float y, float z)
{
    // Copied by value before the base call, because positionPtr leads to the live position and the
    // offset for the attachments needs the old one.
    const CCVector3 old = *positionPtr;
    if (old.x == x && old.y == y && old.z == z)
    {
        return;
    }
    CCSceneCollideable::setPosition(x, y, z);
    const CCVector3 moved = *positionPtr - old;
    for (int i = 0; i < attachments.length; ++i)
    {
        attachments.items[i]->translate(moved.x, moved.y, moved.z);
    }
}

void CCTile3D::translate(float x, float y, float z)
{
    CCSceneCollideable::translate(x, y, z);
    for (int i = 0; i < attachments.length; ++i)
    {
        attachments.items[i]->translate(x, y, z);
    }
    CCOctreeRefreshObject(this);
}

void CCTile3D::positionTileBelow(CCTile3D *other)
{
    setPosition(*other->positionPtr);
    // With half heights 10 and 5 the centre ends 15 lower, so the edges meet.
    translate(0.0f, -(other->collisionBounds.y + collisionBounds.y), 0.0f);
}

void CCTile3D::positionTileAbove(CCTile3D *other)
{
    setPosition(*other->positionPtr);
    translate(0.0f, other->collisionBounds.y + collisionBounds.y, 0.0f);
}

void CCTile3D::positionTileRight(CCTile3D *other)
{
    setPosition(*other->positionPtr);
    translate(other->collisionBounds.x + collisionBounds.x, 0.0f, 0.0f);
}

void CCTile3D::alignTileRight(CCTile3D *other)
{
    setPosition(*other->positionPtr);
    // With half widths 50 and 20 the centre moves 30 right, and both right edges lie 50 from the
    // other's centre.
    translate(other->collisionBounds.x - collisionBounds.x, 0.0f, 0.0f);
}
