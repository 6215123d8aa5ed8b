// The camera of every scene: eases toward target look-at and offset values and knows how much
// of the world is visible at its distance.
#ifndef CCCAMERAAPPUI_H
#define CCCAMERAAPPUI_H

#include "AI/CCInterpolators.h"
#include "Tools/CCCameraBase.h"

class CCCameraAppUI : public CCCameraBase
{
public:
    CCCameraAppUI();

    // Jumps there at once, without animation.
    void setOffset(const CCVector3 &offset) override;
    // Steps the easing; false when there was nothing to do.
    bool interpolateCamera(float delta, float speed) override;

    // The visible world width (or height) wanted; the distance follows.
    void setCameraWidth(float width, bool interpolate = true);
    void setCameraHeight(float height, bool interpolate = true);
    void refreshCameraSize();
    float calcCameraOffset(float width) const;
    float calcCameraWidth(float z) const;
    float calcCameraHeight(float z) const;

    CCVector3 currentLookAt, targetLookAt, currentOffset, targetOffset;
    CCInterpolatorV3<CCInterpolatorX3Curve> lookAtInterpolator;
    CCInterpolatorV3<CCInterpolatorSin2Curve> offsetInterpolator;
    // Written by the scenes; picked up by the next interpolation step.
    CCVector3 targetOffsetPending, targetLookAtPending;

    float cameraWidth = 0.0f, cameraHeight = 0.0f;
    float cameraVisibleWidth = 0.0f, cameraVisibleHeight = 0.0f;
    float cameraHWidth = 0.0f, cameraHHeight = 0.0f;

private:
    // Visible size per unit of distance across and up the screen as the user sees it: a screen
    // turned by 90 or 270 degrees exchanges them.
    float unitWidth() const;
    float unitHeight() const;
};

#endif
