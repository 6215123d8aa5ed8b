// Anything with a position, a rotation in degrees and an optional scale, and the cached local
// matrix built from them.
#ifndef CCRENDERABLE_H
#define CCRENDERABLE_H

#include "Rendering/CCMatrix.h"
#include "Tools/CCBaseTypes.h"

class CCRenderable : public CCBaseType
{
public:
    CCRenderable();
    ~CCRenderable() override;

    void destruct() override;
    virtual void dirtyModelMatrix() { updateModelMatrix = true; }
    // Told when the local matrix changed; objects with children pass it on.
    virtual void dirtyWorldMatrix() {}
    // Rebuilds the local matrix when it is stale.
    virtual void refreshModelMatrix();
    virtual void setPosition(float x, float y, float z);
    virtual void translate(float x, float y, float z);
    virtual void rotationChanged() { dirtyModelMatrix(); }

    void setPosition(const CCVector3 &vector) { setPosition(vector.x, vector.y, vector.z); }
    void translate(const CCVector3 &vector) { translate(vector.x, vector.y, vector.z); }
    void setPositionX(float x) { setPosition(x, positionPtr->y, positionPtr->z); }
    void setPositionY(float y) { setPosition(positionPtr->x, y, positionPtr->z); }
    void setPositionXY(float x, float y) { setPosition(x, y, positionPtr->z); }
    void setPositionXZ(float x, float z) { setPosition(x, positionPtr->y, z); }
    void setRotationY(float degrees);
    void rotateX(float degrees);
    void rotateY(float degrees);
    void rotateZ(float degrees);

    const CCVector3 &getPosition() const { return *positionPtr; }

    bool shouldRender = true;
    CCMatrix modelMatrix;
    bool updateModelMatrix = true;
    // Always this object's own position; every read and write goes through it.
    CCVector3 *positionPtr;
    CCVector3 rotation;
    // Owned; null means unit scale.
    CCVector3 *scale = nullptr;
    // Reached through positionPtr.
    CCVector3 position;
};

#endif
