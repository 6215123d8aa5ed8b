// A collideable that moves itself: steered velocity, gravity, decaying impulses and a sliding
// response to what it runs into.
#ifndef CCSCENEMOVEABLE_H
#define CCSCENEMOVEABLE_H

#include "Objects/CCSceneCollideable.h"

extern float GRAVITY_FORCE;

class CCSceneMoveable : public CCSceneCollideable
{
public:
    CCSceneMoveable();

    // Always reports a change: a moveable is never at rest as far as the scene knows.
    bool update(const CCTime &time) override;
    bool isMoveable() override { return true; }
    CCSceneCollideable *collideWith(CCSceneCollideable *other) override;

    virtual void updateMovement(float delta);
    // Turns the steering input into movementVelocity; returns the input's squared length.
    virtual float updateMovementVelocity();
    virtual void applyVelocity(float delta, float movementMagnitude);
    virtual void reportVerticalCollision(CCSceneCollideable *hit);

    bool moveable = true;
    float movementSpeed = 75.0f;
    // Strafe, then forward.
    float movementInput[2] = {0.0f, 0.0f};
    CCVector3 velocity;
    CCVector3 movementVelocity;
    CCVector3 additionalVelocity;
    float decelerationSpeed = 150.0f;
    bool gravity = true;

protected:
    CCSceneCollideable *applyHorizontalVelocity(float dx, float dz);
    CCSceneCollideable *applyVerticalVelocity(float dy);
};

#endif
