/*
 * Builds the scene tree: each object updates, draws and tears down its children, and owns its
 * updaters and its model as well. Rendering multiplies each local matrix onto the stack, so a
 * child's position is relative to its parent. Drawing is split into an opaque and an alpha pass,
 * and transparentParent tells the alpha pass which branches to enter. destruct must run while the
 * object is still linked to a scene or a parent, and it does not free the object itself.
 */
#include "CCSceneObject.h"

#include "AI/CCUpdater.h"
#include "CCEngine.h"
#include "Objects/CCSceneCollideable.h"
#include "Rendering/CCModelBase.h"
#include "Scenes/CCSceneBase.h"

static const char *sceneObjectFile = "../../Engine/Source/Objects/CCSceneObject.cpp";

CCSceneObject::CCSceneObject()
{
}

CCSceneObject::~CCSceneObject()
{
}

void CCSceneObject::destruct()
{
    if (inScene != nullptr)
    {
        removeFromScene();
    }
    else if (parent != nullptr)
    {
        parent->removeChild(this);
    }
    else
    {
        CCAssert(false, sceneObjectFile, __LINE__, "An object is destructed with neither a scene nor a parent");
    }

    // Each child unlinks itself from this list while it is torn down, so the list is taken
    // from the end until it is empty rather than walked by index.
    while (children.length > 0)
    {
        CCSceneObject *child = children.items[children.length - 1];
        child->destruct();
        // A child without a scene has already left the list through removeChild. One that has a
        // scene leaves that instead and is still last here, so it is dropped by hand before the
        // delete.
        if (children.length > 0 && children.items[children.length - 1] == child)
        {
            children.length--;
        }
        delete child;
    }
    children.clear();

    while (updaters.length > 0)
    {
        CCUpdater *updater = updaters.items[updaters.length - 1];
        // Taken off the list before its teardown, so the list does not hold a dying updater.
        updaters.length--;
        updater->destruct();
        delete updater;
    }
    updaters.clear();

    if (model != nullptr)
    {
        model->destruct();
        delete model;
        model = nullptr;
    }
    CCRenderable::destruct();
}

void CCSceneObject::dirtyWorldMatrix()
{
    for (int i = 0; i < children.length; ++i)
    {
        children.items[i]->dirtyWorldMatrix();
    }
}

void CCSceneObject::setScene(CCSceneBase *scene)
{
    scene->addObject(this);
}

void CCSceneObject::removeFromScene()
{
    // Runs first, while the object is still in its scene; the call is virtual, so a collideable
    // drops its octree and owner links here.
    deactivate();
    inScene->removeObject(this);
}

bool CCSceneObject::shouldCollide(CCSceneCollideable *other, bool initialCall)
{
    if (static_cast<CCSceneObject *>(other) == this)
    {
        return false;
    }
    // Asking up the chain also rules out hits between an object and its ancestors, as each one
    // refuses itself.
    if (parent != nullptr)
    {
        return parent->shouldCollide(other, initialCall);
    }
    return true;
}

bool CCSceneObject::update(const CCTime &time)
{
    bool updated = false;
    for (int i = 0; i < updaters.length; ++i)
    {
        // The |= form does not short-circuit, so later updaters and children still run after one
        // has reported a change.
        updated |= updaters.items[i]->update(time.delta);
    }
    for (int i = 0; i < children.length; ++i)
    {
        updated |= children.items[i]->update(time);
    }
    return updated;
}

void CCSceneObject::render(CCCameraBase *camera, bool alpha)
{
    // The alpha pass skips a branch with nothing marked transparent. In the opaque pass a
    // transparent object draws no model of its own, but its children are still visited.
    if (!shouldRender || (alpha && !transparentParent))
    {
        return;
    }
    GLPushMatrix();
    refreshModelMatrix();
    GLMultMatrixf(modelMatrix);
    if (alpha == transparent)
    {
        renderModel(alpha);
    }
    for (int i = 0; i < children.length; ++i)
    {
        children.items[i]->render(camera, alpha);
    }
    GLPopMatrix();
}

void CCSceneObject::renderModel(bool alpha)
{
    if (model != nullptr)
    {
        model->render(alpha);
    }
}

void CCSceneObject::addChild(CCSceneObject *child)
{
    children.add(child);
    child->parent = this;
    // Marks this object and its ancestors, so the alpha pass can get down to the new child.
    if (!transparentParent && child->transparentParent)
    {
        setTransparentParent(true);
    }
}

bool CCSceneObject::removeChild(CCSceneObject *child)
{
    const bool removed = children.remove(child);
    if (children.length == 0)
    {
        children.clear();
    }
    return removed;
}

void CCSceneObject::releaseChildToScene(CCSceneObject *child, CCSceneBase *scene)
{
    // Turns the offset from the parent into a scene position before the scene receives the child:
    // a parent at (10, 0, 5) and a child at (1, 2, 0) give (11, 2, 5). Only the position is
    // carried over, not the parent's rotation or scale.
    child->translate(*positionPtr);
    child->setScene(scene);
    const bool removed = removeChild(child);
    CCAssert(removed, sceneObjectFile, __LINE__, "Only a child can be released to a scene");
}

void CCSceneObject::addUpdater(CCUpdater *updater)
{
    // Ownership passes to this object, and destruct deletes the updater.
    updaters.add(updater);
}

void CCSceneObject::removeUpdater(CCUpdater *updater)
{
    // Unlisted but not deleted, so destruct will no longer free it.
    updaters.remove(updater);
}

void CCSceneObject::setTransparent(bool flag)
{
    transparent = flag;
    setTransparentParent(flag);
}

void CCSceneObject::setTransparentParent(bool flag)
{
    for (CCSceneObject *object = this; object != nullptr; object = object->parent)
    {
        object->transparentParent = flag;
    }
}

void CCSceneObject::deleteLater()
{
    // Only marks the object and ends its activity; the memory and the scene entry remain until it
    // is torn down.
    deleteMe = 2;
    deactivate();
}
