/*
 * Gives a scene object a box and keeps it registered with the scene while it can be hit. setScene
 * switches collisions on; removeFromScene and deactivate undo that and cut the owner links.
 * shouldCollide settles whether a pair may touch by asking both objects and their owners, while
 * collideWith leaves the answer to the struck object, which returns the blocker or null.
 */
#include "CCSceneCollideable.h"

#include "CCEngine.h"
#include "Rendering/CCOpenGL.h"
#include "Rendering/CCRenderer.h"
#include "Rendering/CCTextureManager.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCOctree.h"

CCSceneCollideable::CCSceneCollideable() : octrees(32)
{
    octreeRender = true;
    setCollisionBounds(0.5f, 0.5f, 0.5f);
}

CCSceneCollideable::~CCSceneCollideable()
{
    // An object deleted without leaving the engine must not stay behind in its lists.
    if (gEngine != nullptr && registeredCollideable)
    {
        gEngine->removeCollideable(this);
    }
    CCOctreeRemoveObject(this);
}

void CCSceneCollideable::setPosition(float x, float y, float z)
{
    CCSceneObject::setPosition(x, y, z);
    updateCollisions = true;
    CCOctreeRefreshObject(this);
}

void CCSceneCollideable::translate(float x, float y, float z)
{
    CCSceneObject::translate(x, y, z);
    updateCollisions = true;
}

void CCSceneCollideable::setScene(CCSceneBase *scene)
{
    CCSceneObject::setScene(scene);
    collideableType |= COLLISION_ACTIVE;
    scene->addCollideable(this);
}

// Needs a non-null inScene. The collideable entry goes first; the base call then runs deactivate
// and removes the object itself.
void CCSceneCollideable::removeFromScene()
{
    inScene->removeCollideable(this);
    CCSceneObject::removeFromScene();
}

void CCSceneCollideable::deactivate()
{
    // Clears this one bit and keeps the others: 0x6 becomes 0x4.
    collideableType &= ~static_cast<unsigned>(COLLISION_ACTIVE);
    CCOctreeRemoveObject(this);
    if (owner != nullptr)
    {
        owner->removeOwned(this);
        owner = nullptr;
    }
    for (int i = 0; i < owns.length; ++i)
    {
        // removeOwner acts only if this is still the owner, so an object since taken over by
        // another keeps its new owner.
        owns.items[i]->removeOwner(this);
    }
    owns.clear();
}

bool CCSceneCollideable::shouldCollide(CCSceneCollideable *other, bool initialCall)
{
    if (!CCSceneObject::shouldCollide(other, initialCall))
    {
        return false;
    }
    // The base call has already asked the parent, so an owner that is also the parent is not asked
    // twice. This step also keeps an object from hitting its own owner: the owner is compared with
    // itself and refuses.
    if (owner != nullptr && owner != parent && !owner->shouldCollide(other, initialCall))
    {
        return false;
    }
    if (initialCall)
    {
        // Passing false stops the other object from asking back, which would recurse without end.
        return other->shouldCollide(this, false);
    }
    return true;
}

void CCSceneCollideable::renderModel(bool alpha)
{
    CCSceneObject::renderModel(alpha);
    if (alpha == transparent && gEngine != nullptr &&
        (gEngine->renderFlags & CCEngine::RenderCollisionBoxes) != 0 &&
        (collideableType & COLLISION_ACTIVE) != 0)
    {
        // The box colour is half transparent, so the opaque pass needs blending on just for it.
        if (!transparent)
        {
            GLEnableBlend();
        }
        renderCollisionBox();
        if (!transparent)
        {
            GLDisableBlend();
        }
    }
}

void CCSceneCollideable::renderCollisionBox()
{
    GLPushMatrix();
    glLineWidth(2.0f);
    GLScalef(collisionBounds.x, collisionBounds.y, collisionBounds.z);
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        gEngine->textureManager->bindTexture(0);
    }
    GLRotatef(-rotation.y, 0.0f, 1.0f, 0.0f);
    GLColor4f(1.0f, 0.0f, 0.0f, 0.5f);
    CCRenderCube(true);
    GLPopMatrix();
}

CCSceneCollideable *CCSceneCollideable::collideWith(CCSceneCollideable *other)
{
    return other->respondToCollision(this, CCVector3());
}

CCSceneCollideable *CCSceneCollideable::respondToCollision(CCSceneCollideable *, const CCVector3 &)
{
    return this;
}

void CCSceneCollideable::addOwned(CCSceneCollideable *collideable)
{
    owns.add(collideable);
    collideable->owner = this;
}

void CCSceneCollideable::removeOwned(CCSceneCollideable *collideable)
{
    owns.remove(collideable);
    if (owns.length == 0)
    {
        owns.clear();
    }
}

void CCSceneCollideable::setCollisionBounds(float halfWidth, float halfHeight, float halfDepth)
{
    collisionBounds.set(halfWidth, halfHeight, halfDepth);
    // The larger horizontal half counts: bounds 1, 2, 3 give width 6 and height 4. A zero size
    // gets inverse 0 below instead of a division by zero.
    collisionSize.width = 2.0f * (halfWidth > halfDepth ? halfWidth : halfDepth);
    collisionSize.height = 2.0f * halfHeight;
    inverseCollisionSize.width = collisionSize.width != 0.0f ? 1.0f / collisionSize.width : 0.0f;
    inverseCollisionSize.height = collisionSize.height != 0.0f ? 1.0f / collisionSize.height : 0.0f;
    updateCollisions = true;
}
