/*
 * Keeps position, rotation and scale apart from the matrix they produce. The setters write a value
 * and raise a flag through dirtyModelMatrix; refreshModelMatrix rebuilds when next asked, so many
 * changes between two refreshes cost one rebuild. Code that writes these fields directly must
 * raise the flag too, or the old matrix stays in use.
 */
#include "CCRenderable.h"

#include "Tools/CCMathTools.h"

CCRenderable::CCRenderable() : positionPtr(&position)
{
    CCMatrixLoadIdentity(modelMatrix);
}

CCRenderable::~CCRenderable()
{
    delete scale;
}

void CCRenderable::destruct()
{
    delete scale;
    // The destructor deletes scale as well; null makes that second delete do nothing.
    scale = nullptr;
}

void CCRenderable::refreshModelMatrix()
{
    if (!updateModelMatrix)
    {
        return;
    }
    CCMatrixLoadIdentity(modelMatrix);
    CCMatrixTranslate(modelMatrix, positionPtr->x, positionPtr->y, positionPtr->z);
    if (scale != nullptr)
    {
        CCMatrixScale(modelMatrix, scale->x, scale->y, scale->z);
    }
    if (rotation.x != 0.0f)
    {
        CCMatrixRotate(modelMatrix, rotation.x, 1.0f, 0.0f, 0.0f);
    }
    if (rotation.y != 0.0f)
    {
        CCMatrixRotate(modelMatrix, rotation.y, 0.0f, 1.0f, 0.0f);
    }
    if (rotation.z != 0.0f)
    {
        CCMatrixRotate(modelMatrix, rotation.z, 0.0f, 0.0f, 1.0f);
    }
    updateModelMatrix = false;
    // Sent only after a real rebuild, since a matrix that is up to date returns early above.
    dirtyWorldMatrix();
}

void CCRenderable::setPosition(float x, float y, float z)
{
    positionPtr->set(x, y, z);
    dirtyModelMatrix();
}

void CCRenderable::translate(float x, float y, float z)
{
    positionPtr->x += x;
    positionPtr->y += y;
    positionPtr->z += z;
    dirtyModelMatrix();
}

void CCRenderable::setRotationY(float degrees)
{
    rotation.y = degrees;
    rotationChanged();
}

void CCRenderable::rotateX(float degrees)
{
    rotation.x += degrees;
    CCClampRotation(rotation.x);
    rotationChanged();
}

void CCRenderable::rotateY(float degrees)
{
    rotation.y += degrees;
    CCClampRotation(rotation.y);
    rotationChanged();
}

void CCRenderable::rotateZ(float degrees)
{
    rotation.z += degrees;
    CCClampRotation(rotation.z);
    rotationChanged();
}
