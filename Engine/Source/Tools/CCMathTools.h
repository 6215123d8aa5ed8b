// Scalar and angle helpers shared by the cameras, scenes and tiles. Angles are in degrees.
#ifndef CCMATHTOOLS_H
#define CCMATHTOOLS_H

#include "Tools/CCBaseTypes.h"

// The single-precision value of pi, and degrees to radians with it.
#define CC_PI 3.1415927f
#define CC_DEGREES_TO_RADIANS(degrees) ((degrees) * CC_PI / 180.0f)
#define CC_RADIANS_TO_DEGREES(radians) ((radians) * 180.0f / CC_PI)

// True when the two values are less than 0.01 apart.
bool CCFloatEquals(float a, float b);
void CCClampf(float &value, float min, float max);
void CCSwapf(float &a, float &b);
float CCDistanceSquared(float x, float y);
float CCDifference(float a, float b);
// Pulls value back to within distance of target when it is further away.
void CCKeepWithin(float &value, float target, float distance);

// Brings an angle into [0, 360).
void CCClampRotation(float &angle);
// The shorter of the two ways round the circle between a and b, in [0, 360).
float CCRotationDistance(float a, float b);
// Steps current toward target by at most speed along the shorter way round; false only when
// current already equals target.
bool CCToRotation(float &current, float target, float speed);

// atan2(x1 - x2, y1 - y2) in degrees, in [0, 360); the 3D form uses x and z.
float CCAngleTowards(float x1, float y1, float x2, float y2);
float CCAngleTowards(const CCVector3 &from, const CCVector3 &to);

// Turns point about pivot; out.x (about x) or out.y (about y) is left as it was.
void CCRotateAboutX(CCVector3 &out, float angle, const CCVector3 &point, const CCVector3 &pivot);
void CCRotateAboutY(CCVector3 &out, float angle, const CCVector3 &point, const CCVector3 &pivot);

// +1 or -1.
float CCRandomSign();
// One of 0.0, 0.1, ... 1.0.
float CCRandomTenths();

#endif
