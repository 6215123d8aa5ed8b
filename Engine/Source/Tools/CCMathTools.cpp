/*
 * Provides the small numeric building blocks for angles in degrees, rotations, clamping and random
 * picks. The angle functions rest on CCClampRotation: differences and results pass through it, so
 * a turn across 0 compares like any other. Apart from the state behind rand() nothing is kept
 * between calls, and results come back as return values or through the reference passed in.
 */
#include "CCMathTools.h"

#include <math.h>
#include <stdlib.h>

bool CCFloatEquals(float a, float b)
{
    return fabsf(a - b) < 0.01f;
}

void CCClampf(float &value, float min, float max)
{
    // The upper bound is applied last, so max wins if the two bounds are crossed.
    value = value < min ? min : value;
    value = value > max ? max : value;
}

void CCSwapf(float &a, float &b)
{
    const float swap = a;
    a = b;
    b = swap;
}

float CCDistanceSquared(float x, float y)
{
    return x * x + y * y;
}

float CCDifference(float a, float b)
{
    return fabsf(a - b);
}

void CCKeepWithin(float &value, float target, float distance)
{
    if (CCDifference(value, target) > distance)
    {
        value = target > value ? target - distance : target + distance;
    }
}

void CCClampRotation(float &angle)
{
    // A value that is not a number or infinite would never come round; angles this far out
    // are first folded so that the loops below take a step or two at most.
    if (!isfinite(angle))
    {
        angle = 0.0f;
        return;
    }
    if (angle >= 3600.0f || angle <= -3600.0f)
    {
        angle = fmodf(angle, 360.0f);
    }
    while (angle >= 360.0f)
    {
        angle -= 360.0f;
    }
    while (angle < 0.0f)
    {
        angle += 360.0f;
    }
}

float CCRotationDistance(float a, float b)
{
    // Both ways round are measured and the shorter returned: for 350 and 10 these are 340 and 20,
    // giving 20.
    float forward = a - b;
    float backward = b - a;
    CCClampRotation(forward);
    CCClampRotation(backward);
    return forward < backward ? forward : backward;
}

bool CCToRotation(float &current, float target, float speed)
{
    if (current == target)
    {
        return false;
    }

    float forward = target - current;
    float backward = current - target;
    CCClampRotation(forward);
    CCClampRotation(backward);

    float value = current;
    // A tie of 180 each way goes downward when current is below target, otherwise upward.
    if (forward > backward || (forward == backward && current < target))
    {
        if (target > value)
        {
            target -= 360.0f;
        }
        value -= speed;
        if (target > value)
        {
            value = target;
        }
    }
    else
    {
        if (value > target)
        {
            // Moving the target one turn on lets plain comparison detect overshoot. From 350 to 10
            // at speed 15 the target becomes 370, the value 365, and the final clamp gives 5; the
            // next step stops at 10.
            target += 360.0f;
        }
        value += speed;
        if (target < value)
        {
            value = target;
        }
    }
    CCClampRotation(value);
    current = value;
    return true;
}

float CCAngleTowards(float x1, float y1, float x2, float y2)
{
    float angle = CC_RADIANS_TO_DEGREES(atan2f(x1 - x2, y1 - y2));
    CCClampRotation(angle);
    return angle;
}

float CCAngleTowards(const CCVector3 &from, const CCVector3 &to)
{
    return CCAngleTowards(from.x, from.z, to.x, to.z);
}

void CCRotateAboutX(CCVector3 &out, float angle, const CCVector3 &point, const CCVector3 &pivot)
{
    const float radians = CC_DEGREES_TO_RADIANS(angle);
    const float s = sinf(radians);
    const float c = cosf(radians);
    // The offsets are read before out is written, so out may be the same vector as point.
    const float dy = point.y - pivot.y;
    const float dz = point.z - pivot.z;
    out.y = dy * c - dz * s + pivot.y;
    out.z = dy * s + dz * c + pivot.z;
}

void CCRotateAboutY(CCVector3 &out, float angle, const CCVector3 &point, const CCVector3 &pivot)
{
    const float radians = CC_DEGREES_TO_RADIANS(angle);
    const float s = sinf(radians);
    const float c = cosf(radians);
    const float dx = point.x - pivot.x;
    const float dz = point.z - pivot.z;
    // A turn of 90 carries an offset along +z to +x, the same sense in which CCAngleTowards
    // measures.
    out.x = dx * c + dz * s + pivot.x;
    out.z = dz * c - dx * s + pivot.z;
}

float CCRandomSign()
{
    return (rand() & 1) != 0 ? 1.0f : -1.0f;
}

float CCRandomTenths()
{
    return static_cast<float>(rand() % 11) * 0.1f;
}
