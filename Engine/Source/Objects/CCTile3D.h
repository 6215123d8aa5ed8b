// Touch targets: the interface a scene hands touch events to, and the abstract tile that joins
// a collideable scene object with it.
#ifndef CCTILE3D_H
#define CCTILE3D_H

#include "Objects/CCSceneCollideable.h"
#include "Tools/CCCallbacks.h"

struct CCScreenTouches;

// A touch as a segment through the world, from the near plane to the far plane.
struct CCTouchLine
{
    CCVector3 start, end;
};

// Touch actions handed from scenes to tiles.
enum CCTouchAction
{
    touch_pressed = 0,
    touch_movingHorizontal = 1,
    touch_movingVertical = 2,
    touch_moving = 3,
    touch_released = 4,
    touch_lost = 5,
};

class CCTouchable
{
public:
    CCTouchable() = default;
    CCTouchable(const CCTouchable &) = delete;
    CCTouchable &operator=(const CCTouchable &) = delete;

    // One touch event; every tile of the scene is offered it, hit or not.
    virtual bool handleTouch(const CCTouchLine &touchLine, CCSceneCollideable *hitObject, const CCVector3 &hitPosition,
                             const CCScreenTouches &touch, int touchAction) = 0;
    // The touch is on the tile at (x, y), with the tile spanning -1..1 on both axes.
    virtual void trackTouch(float x, float y, const CCScreenTouches &touch, int touchAction) = 0;
    virtual void touchMoved(float x, float y, const CCScreenTouches &touch, int touchAction) = 0;
    // 4: released; anything else: lost.
    virtual void touchEnded(int touchAction) = 0;
    virtual void deliverRelease() = 0;
    virtual void firePress();
    virtual void fireMove();
    virtual void fireRelease();
    virtual void fireLoss();

    bool touching = false;
    float touchingTime = 0.0f;
    bool releasePending = false;
    // Owned; run in order every time the event occurs.
    CCList<CCLambdaCallback *> pressCallbacks;
    CCList<CCLambdaCallback *> moveCallbacks;
    CCList<CCLambdaCallback *> releaseCallbacks;
    CCList<CCLambdaCallback *> lossCallbacks;

protected:
    ~CCTouchable();
    // Deletes the callbacks of all four lists without running them.
    void deleteTouchCallbacks();
};

class CCTile3D : public CCSceneCollideable, public CCTouchable, public virtual CCLazyCallback
{
public:
    CCTile3D();
    ~CCTile3D() override;

    void destruct() override;
    void dirtyModelMatrix() override;
    void setPosition(float x, float y, float z) override;
    void translate(float x, float y, float z) override;
    using CCSceneCollideable::setPosition;
    using CCSceneCollideable::translate;

    // Directly under other, touching it.
    virtual void positionTileBelow(CCTile3D *other);
    void positionTileAbove(CCTile3D *other);
    void positionTileRight(CCTile3D *other);
    // Right edges coincide.
    void alignTileRight(CCTile3D *other);

    // Renderables that move with the tile; not owned.
    CCList<CCRenderable *> attachments;
};

#endif
