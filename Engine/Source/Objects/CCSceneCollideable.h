// A scene object with a collision box: indexed in the engine's octree, drawn from its visible
// list, hit by touch lines and by the boxes of moving objects.
#ifndef CCSCENECOLLIDEABLE_H
#define CCSCENECOLLIDEABLE_H

#include "Objects/CCSceneObject.h"

struct CCOctree;

enum CCCollisionFlags
{
    COLLISION_NONE = 0x1,
    COLLISION_ACTIVE = 0x2,
    COLLISION_MOVEMENT = 0x4,
    COLLISION_UI = 0x20,
};

struct CCSize
{
    float width = 0.0f, height = 0.0f;
};

class CCSceneCollideable : public CCSceneObject
{
public:
    CCSceneCollideable();
    ~CCSceneCollideable() override;

    void setPosition(float x, float y, float z) override;
    void translate(float x, float y, float z) override;
    using CCRenderable::setPosition;
    using CCRenderable::translate;
    void setScene(CCSceneBase *scene) override;
    void removeFromScene() override;
    void deactivate() override;
    bool shouldCollide(CCSceneCollideable *other, bool initialCall) override;
    void renderModel(bool alpha) override;

    virtual void renderCollisionBox();
    virtual CCSceneCollideable *collideWith(CCSceneCollideable *other);
    // This object blocks; a derived class returns null to let the source pass.
    virtual CCSceneCollideable *respondToCollision(CCSceneCollideable *source, const CCVector3 &sourceVelocity);
    virtual bool collisionQuery() { return false; }
    virtual bool isMoveable() { return false; }
    virtual void addOwned(CCSceneCollideable *collideable);
    virtual void removeOwned(CCSceneCollideable *collideable);

    void setCollisionBounds(float halfWidth, float halfHeight, float halfDepth);
    void setHCollisionBounds(float half) { setCollisionBounds(half, half, half); }
    void setHCollisionBounds(float halfWidth, float halfHeight) { setCollisionBounds(halfWidth, halfHeight, halfWidth); }
    void setCollisionBoundsFromSize(float width, float height, float depth)
    {
        setCollisionBounds(width * 0.5f, height * 0.5f, depth * 0.5f);
    }
    void setOwner(CCSceneCollideable *newOwner) { owner = newOwner; }
    void removeOwner(CCSceneCollideable *oldOwner)
    {
        if (owner == oldOwner)
        {
            owner = nullptr;
        }
    }

    unsigned collideableType = 0;
    // Half extents.
    CCVector3 collisionBounds;
    CCSize collisionSize;
    CCSize inverseCollisionSize;
    CCVector3 aabbMin, aabbMax;
    bool updateCollisions = true;
    CCList<CCOctree *> octrees;
    int drawOrder = 100;
    bool visible = false;
    CCSceneCollideable *owner = nullptr;
    CCList<CCSceneCollideable *> owns;

    // Bookkeeping of the collision manager: listed with the engine, and the last scan that
    // gathered this object (so a scan lists an object held by several leaves once).
    bool registeredCollideable = false;
    unsigned lastScan = 0;
};

#endif
