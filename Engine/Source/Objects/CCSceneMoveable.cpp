/*
 * Moves an object once per update and stops or slides it at obstacles. The steering input becomes
 * movementVelocity, the fading additionalVelocity is added to give velocity, and applyVelocity
 * moves the object by that sum, first horizontally and then vertically. The two axis methods write
 * the position directly and test it with CCFindCollision, so updateMovement marks the matrix and
 * the collision data as stale and refreshes the octree once at the end.
 */
#include "CCSceneMoveable.h"

#include "CCEngine.h"
#include "Tools/CCMathTools.h"
#include "Tools/CCOctree.h"

#include <math.h>

float GRAVITY_FORCE = 200.0f;

// The own coordinate a placed 0.01 clear of an obstacle at b, on the side it came from.
static float snapClear(float a, float b, float ownHalf, float otherHalf)
{
    // Takes whichever is nearer to b, the limit or a itself, so it closes a gap but does not push
    // outwards. With b at 4 and halves of 1 and 2 the limit is 7.01: an a of 10 becomes 7.01, and
    // an a of 7.005 stays.
    if (a > b)
    {
        const float limit = b + otherHalf + ownHalf + 0.01f;
        return a < limit ? a : limit;
    }
    const float limit = b - otherHalf - ownHalf - 0.01f;
    return a > limit ? a : limit;
}

// Moves value toward 0 by amount without crossing it.
static void towardZero(float &value, float amount)
{
    // With an amount of 3, 75 becomes 72 and 2 becomes 0; without the clamp a small value would
    // swing past zero and back on later calls.
    if (value > 0.0f)
    {
        value = value - amount > 0.0f ? value - amount : 0.0f;
    }
    else if (value < 0.0f)
    {
        value = value + amount < 0.0f ? value + amount : 0.0f;
    }
}

CCSceneMoveable::CCSceneMoveable()
{
}

bool CCSceneMoveable::update(const CCTime &time)
{
    // Updaters and children run first, so steering input set by an updater already counts in this
    // update's move. The base result is dropped.
    CCSceneCollideable::update(time);
    updateMovement(time.delta);
    return true;
}

CCSceneCollideable *CCSceneMoveable::collideWith(CCSceneCollideable *other)
{
    return other->respondToCollision(this, velocity);
}

void CCSceneMoveable::updateMovement(float delta)
{
    if (!moveable)
    {
        return;
    }
    const float magnitude = updateMovementVelocity();
    velocity = movementVelocity;
    const CCVector3 &extra = additionalVelocity;
    if (extra.x * extra.x + extra.y * extra.y + extra.z * extra.z > 0.0f)
    {
        // The impulse is added before it decays, so it acts at full strength in its first update.
        velocity += additionalVelocity;
        const float step = decelerationSpeed * delta;
        towardZero(additionalVelocity.x, step);
        towardZero(additionalVelocity.y, step);
        towardZero(additionalVelocity.z, step);
    }
    // Gravity and the collision tests sit inside applyVelocity, so an object with no velocity at
    // all skips both. Landing sets the vertical speed to 0, which lets a resting object stay out
    // of this work until something moves it.
    if (velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z > 0.0f)
    {
        applyVelocity(delta, magnitude);
        dirtyModelMatrix();
        updateCollisions = true;
        CCOctreeRefreshObject(this);
    }
}

float CCSceneMoveable::updateMovementVelocity()
{
    const float magnitude = CCDistanceSquared(movementInput[0], movementInput[1]);
    // Without input the horizontal velocity is left as it was; applyVelocity then slows it down,
    // so the object glides to a halt.
    if (magnitude > 0.0f)
    {
        // Heading 0 points along +z and 90 along +x: at speed 75 and forward input 1, a rotation
        // of 90 gives x 75 and z about 0. Strafing uses the same formula turned by a further 90
        // degrees.
        const float heading = CC_DEGREES_TO_RADIANS(rotation.y);
        const float forward = movementSpeed * movementInput[1];
        movementVelocity.x = sinf(heading) * forward;
        movementVelocity.z = cosf(heading) * forward;
        if (movementInput[0] != 0.0f)
        {
            const float strafeHeading = CC_DEGREES_TO_RADIANS(rotation.y + 90.0f);
            const float strafe = movementSpeed * movementInput[0];
            movementVelocity.x += sinf(strafeHeading) * strafe;
            movementVelocity.z += cosf(strafeHeading) * strafe;
        }
    }
    return magnitude;
}

void CCSceneMoveable::applyVelocity(float delta, float movementMagnitude)
{
    const float hx = velocity.x * delta, hz = velocity.z * delta;
    if (hx != 0.0f || hz != 0.0f)
    {
        const float larger = fabsf(hx) > fabsf(hz) ? fabsf(hx) : fabsf(hz);
        const float n = larger * inverseCollisionSize.width;
        if (n > 1.0f)
        {
            // Steps no longer than the object is wide, so it cannot pass through thin walls.
            const unsigned steps = static_cast<unsigned>(n + 0.5f);
            const float sx = hx / static_cast<float>(steps), sz = hz / static_cast<float>(steps);
            for (unsigned i = 0; i < steps; ++i)
            {
                // A hit ends the horizontal move for this update, even if the object could slide.
                if (applyHorizontalVelocity(sx, sz) != nullptr)
                {
                    break;
                }
            }
        }
        else
        {
            applyHorizontalVelocity(hx, hz);
        }
    }
    if (movementMagnitude == 0.0f)
    {
        const float step = decelerationSpeed * delta;
        towardZero(movementVelocity.x, step);
        towardZero(movementVelocity.z, step);
    }

    if (gravity)
    {
        // velocity was copied before this change, so the pull is felt in the next update: a force
        // of 200 and a delta of 0.02 add -4 to the speed used then.
        movementVelocity.y -= GRAVITY_FORCE * delta;
    }
    const float v = velocity.y * delta;
    CCSceneCollideable *hit = nullptr;
    if (fabsf(v * inverseCollisionSize.height) > 1.0f)
    {
        const unsigned steps = static_cast<unsigned>(fabsf(v * inverseCollisionSize.height) + 0.5f);
        const float step = v / static_cast<float>(steps);
        for (unsigned i = 0; i < steps; ++i)
        {
            hit = applyVerticalVelocity(step);
            if (hit != nullptr && i + 1 < steps)
            {
                reportVerticalCollision(hit);
                return;
            }
        }
    }
    else
    {
        hit = applyVerticalVelocity(v);
    }
    reportVerticalCollision(hit);
    if (hit == nullptr && movementVelocity.y == 0.0f)
    {
        // Resting exactly still would skip gravity's next check of the ground.
        movementVelocity.y = 0.01f;
    }
}

void CCSceneMoveable::reportVerticalCollision(CCSceneCollideable *hit)
{
    if (hit != nullptr)
    {
        movementVelocity.y = 0.0f;
    }
}

CCSceneCollideable *CCSceneMoveable::applyHorizontalVelocity(float dx, float dz)
{
    CCVector3 &position = *positionPtr;
    position.x += dx;
    position.z += dz;
    CCSceneCollideable *hit = CCFindCollision(this, position, true, COLLISION_ACTIVE);
    if (hit == nullptr)
    {
        return nullptr;
    }

    // Slide: keep the part of the move that is free.
    position.x -= dx;
    // First try keeps the z part with x undone. If that is free, x was the blocked axis: the
    // object closes the remaining gap to the obstacle in x and loses its impulse there, while
    // movementVelocity stays for the steering to set.
    if (dz != 0.0f && CCFindCollision(this, position, false, COLLISION_ACTIVE) == nullptr)
    {
        position.x = snapClear(position.x, hit->positionPtr->x, collisionBounds.x, hit->collisionBounds.x);
        additionalVelocity.x = 0.0f;
        return hit;
    }
    // Second try is the reverse, the old z with the new x.
    position.z -= dz;
    position.x += dx;
    if (CCFindCollision(this, position, false, COLLISION_ACTIVE) == nullptr)
    {
        position.z = snapClear(position.z, hit->positionPtr->z, collisionBounds.z, hit->collisionBounds.z);
        additionalVelocity.z = 0.0f;
        return hit;
    }
    // Neither axis is free alone, so the position is back where it started and both impulses end.
    position.x -= dx;
    additionalVelocity.x = 0.0f;
    additionalVelocity.z = 0.0f;
    return hit;
}

CCSceneCollideable *CCSceneMoveable::applyVerticalVelocity(float dy)
{
    CCVector3 &position = *positionPtr;
    position.y += dy;
    CCSceneCollideable *hit = CCFindCollision(this, position, true, COLLISION_ACTIVE);
    if (hit == nullptr)
    {
        return nullptr;
    }
    // Snapping starts from the height before the move, so the side the object came from is still
    // known.
    position.y -= dy;
    // Bounded: two obstacles could otherwise hand the object back and forth for ever.
    for (int i = 0; i < 64; ++i)
    {
        const float before = position.y;
        position.y = snapClear(position.y, hit->positionPtr->y, collisionBounds.y, hit->collisionBounds.y);
        // No gap was left to close, so further rounds would change nothing.
        if (position.y == before)
        {
            break;
        }
        CCSceneCollideable *next = CCFindCollision(this, position, false, COLLISION_ACTIVE);
        if (next == nullptr)
        {
            break;
        }
        hit = next;
    }
    return hit;
}
