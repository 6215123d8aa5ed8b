/*
 * Eases the camera toward the look-at and offset left in the pending targets, and turns a wanted
 * visible width or height into the distance that shows it. Visible size grows in proportion to the
 * offset's z, so a conversion is one multiplication or division by a per-unit size. An
 * interpolation step restarts a curve when its pending target has changed, then hands the eased
 * values to the base class, which places the camera.
 */
#include "CCCameraAppUI.h"

CCCameraAppUI::CCCameraAppUI()
{
}

float CCCameraAppUI::unitWidth() const
{
    const float orientation = targetOrientation();
    return orientation == 90.0f || orientation == 270.0f ? heightPerUnit : widthPerUnit;
}

float CCCameraAppUI::unitHeight() const
{
    const float orientation = targetOrientation();
    return orientation == 90.0f || orientation == 270.0f ? widthPerUnit : heightPerUnit;
}

void CCCameraAppUI::setOffset(const CCVector3 &newOffset)
{
    currentOffset = newOffset;
    targetOffset = newOffset;
    targetOffsetPending = newOffset;
    // The jump is also where the easing ends: a finished curve still holding the value would
    // otherwise put its old target back on its next step.
    offsetInterpolator.x.target = newOffset.x;
    offsetInterpolator.y.target = newOffset.y;
    offsetInterpolator.z.target = newOffset.z;
    CCCameraBase::setOffset(newOffset);
}

bool CCCameraAppUI::interpolateCamera(float delta, float speed)
{
    if (!updating)
    {
        return false;
    }
    // Set again below only by a curve that still moves, so a settled camera returns false from the
    // next call on.
    updating = false;

    if (targetOffsetPending != targetOffset)
    {
        targetOffset = targetOffsetPending;
        offsetInterpolator.setup(&currentOffset, targetOffset, true);
        offsetInterpolator.deleteCallbacks();
    }
    if (targetLookAtPending != targetLookAt)
    {
        targetLookAt = targetLookAtPending;
        lookAtInterpolator.setup(&currentLookAt, targetLookAt, true);
        lookAtInterpolator.deleteCallbacks();
    }

    const float amount = delta * speed;
    if (offsetInterpolator.update(amount))
    {
        refreshCameraSize();
        updating = true;
    }
    if (lookAtInterpolator.update(amount))
    {
        updating = true;
        moved = true;
    }

    // lookAt comes first because the base adds the offset to it. The base setOffset is named
    // explicitly: this class's own would make the eased value the new target and end the movement.
    lookAt = currentLookAt;
    CCCameraBase::setOffset(currentOffset);
    return true;
}

void CCCameraAppUI::setCameraWidth(float width, bool interpolate)
{
    cameraWidth = cameraVisibleWidth = width;
    const float perUnitWidth = unitWidth();
    // With 2 units of width per unit of distance, a width of 10 gives z = 5, and the height
    // follows from that z.
    targetOffsetPending.z = perUnitWidth != 0.0f ? width / perUnitWidth : 0.0f;
    cameraVisibleHeight = cameraHeight = targetOffsetPending.z * unitHeight();
    cameraHWidth = cameraVisibleWidth * 0.5f;
    cameraHHeight = cameraVisibleHeight * 0.5f;
    updating = true;
    if (!interpolate)
    {
        // The whole pending offset is applied, so an x or y still waiting there jumps along with
        // the distance.
        setOffset(targetOffsetPending);
    }
}

void CCCameraAppUI::setCameraHeight(float height, bool interpolate)
{
    cameraHeight = cameraVisibleHeight = height;
    const float perUnitHeight = unitHeight();
    targetOffsetPending.z = perUnitHeight != 0.0f ? height / perUnitHeight : 0.0f;
    cameraVisibleWidth = cameraWidth = targetOffsetPending.z * unitWidth();
    cameraHWidth = cameraVisibleWidth * 0.5f;
    cameraHHeight = cameraVisibleHeight * 0.5f;
    updating = true;
    if (!interpolate)
    {
        setOffset(targetOffsetPending);
    }
}

void CCCameraAppUI::refreshCameraSize()
{
    cameraVisibleWidth = currentOffset.z * unitWidth();
    cameraVisibleHeight = currentOffset.z * unitHeight();
    cameraHWidth = cameraVisibleWidth * 0.5f;
    cameraHHeight = cameraVisibleHeight * 0.5f;
}

float CCCameraAppUI::calcCameraOffset(float width) const
{
    const float perUnitWidth = unitWidth();
    return perUnitWidth != 0.0f ? width / perUnitWidth : 0.0f;
}

float CCCameraAppUI::calcCameraWidth(float z) const
{
    return z * unitWidth();
}

float CCCameraAppUI::calcCameraHeight(float z) const
{
    return z * unitHeight();
}
