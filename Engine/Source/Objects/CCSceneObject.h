// A node of a scene: transform, owned children, model and updaters, scene membership, the
// per-frame update and the two-pass draw traversal, and deferred deletion.
#ifndef CCSCENEOBJECT_H
#define CCSCENEOBJECT_H

#include "Objects/CCRenderable.h"

class CCCameraBase;
class CCModelBase;
class CCSceneBase;
class CCSceneCollideable;
class CCUpdater;
struct CCTime;

class CCSceneObject : public CCRenderable
{
public:
    CCSceneObject();
    ~CCSceneObject() override;

    // Leaves the scene or the parent, then tears down children, updaters and model.
    void destruct() override;
    void dirtyWorldMatrix() override;

    virtual void setScene(CCSceneBase *scene);
    virtual void removeFromScene();
    virtual void deactivate() {}
    virtual bool shouldCollide(CCSceneCollideable *other, bool initialCall);
    // True when something changed this frame.
    virtual bool update(const CCTime &time);
    // Called once per pass and sub-pass: alpha false draws opaque models, true transparent.
    virtual void render(CCCameraBase *camera, bool alpha);
    virtual void renderModel(bool alpha);

    void addChild(CCSceneObject *child);
    // The child's parent is left as it was.
    bool removeChild(CCSceneObject *child);
    // The child joins the scene at this object's position (this object unrotated, unscaled).
    void releaseChildToScene(CCSceneObject *child, CCSceneBase *scene);
    void addUpdater(CCUpdater *updater);
    void removeUpdater(CCUpdater *updater);
    void setTransparent(bool flag = true);
    // Marks this object and every ancestor, so the transparent sub-pass descends to it.
    void setTransparentParent(bool flag = true);
    // Keeps the object alive for two more scene updates, out of touch and drawing.
    void deleteLater();

    bool enabled = true;
    CCSceneBase *inScene = nullptr;
    int deleteMe = 0;
    CCSceneObject *parent = nullptr;
    CCModelBase *model = nullptr;
    int renderPass = 1;
    bool octreeRender = false;
    bool transparent = false;
    bool transparentParent = false;
    CCList<CCSceneObject *> children;
    CCList<CCUpdater *> updaters;
};

#endif
