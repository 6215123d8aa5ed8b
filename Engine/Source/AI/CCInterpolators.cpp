/*
 * Advances timers and value animations by one frame step per update() call. A single-float curve
 * moves amount to 1, turns it into a percentage through the virtual calculatePercentage(), and
 * writes the result through a pointer to a float it does not own, which must outlive the
 * animation. When an animation's callbacks run, it is in a later update() than the one that wrote
 * the last value.
 */
#include "CCInterpolators.h"

#include "CCEngine.h"

#include <math.h>

CCTimer::~CCTimer()
{
    CCDeleteList(onTime);
}

void CCTimer::start(float seconds)
{
    time = interval = seconds;
    running = true;
}

double CCTimer::nextUpdateIn() const
{
    return running ? static_cast<double>(time > 0.0f ? time : 0.0f) : CCEngine::Never;
}

void CCTimer::restart()
{
    time = interval;
    running = true;
}

bool CCTimer::update(float)
{
    if (!running)
    {
        return false;
    }
    time -= gEngine != nullptr ? gEngine->time.real : 0.0f;
    if (time > 0.0f)
    {
        return true;
    }
    // Cleared before the callbacks so that one of them may call start() or restart(); clearing it
    // afterwards would cancel that new run.
    running = false;
    for (int i = 0; i < onTime.length; ++i)
    {
        onTime.items[i]->run();
    }
    return true;
}

CCInterpolator::~CCInterpolator()
{
    destructed = true;
    deleteCallbacks();
}

void CCInterpolator::runCallbacks()
{
    // A callback may queue new ones on this interpolator; those wait for the next completion.
    CCList<CCLambdaCallback *> pending;
    onInterpolated.moveTo(pending);
    for (int i = 0; i < pending.length; ++i)
    {
        pending.items[i]->run();
    }
    CCDeleteList(pending);
}

void CCInterpolator::deleteCallbacks()
{
    CCDeleteList(onInterpolated);
}

// Asking again for the same value and target leaves a running animation alone unless force is set.
// Once completion has cleared the pointer, the same request counts as new.
void CCInterpolatorSin2Curve::setup(float *current, float target, bool force)
{
    if (force || !equals(current, target))
    {
        this->current = current;
        this->target = target;
        if (current != nullptr)
        {
            start = *current;
            length = target - start;
            amount = 0.0f;
        }
    }
}

void CCInterpolatorSin2Curve::setTarget(float target)
{
    this->target = target;
    ready();
}

void CCInterpolatorSin2Curve::ready()
{
    if (current != nullptr)
    {
        start = *current;
        length = target - start;
        amount = 0.0f;
    }
}

// The step that reaches 1 still returns true so that the end value gets written. With speed 2 and
// delta 0.04 the step is 0.08, so 0.96 becomes 1, not 1.04.
bool CCInterpolatorSin2Curve::incrementAmount(float delta)
{
    if (amount == 1.0f)
    {
        return false;
    }
    const float step = speed * delta;
    if (amount > 1.0f)
    {
        amount -= step;
        if (amount < 1.0f)
        {
            amount = 1.0f;
        }
    }
    else
    {
        amount += step;
        if (amount > 1.0f)
        {
            amount = 1.0f;
        }
    }
    return true;
}

bool CCInterpolatorSin2Curve::update(float delta)
{
    if (current != nullptr)
    {
        if (incrementAmount(delta))
        {
            updateCurrent(calculatePercentage());
            return true;
        }
        // Rounding in the curve can miss the target slightly, so the exact value is written.
        // Dropping the pointer then sends the next update() on to the callbacks.
        if (*current != target)
        {
            *current = target;
            current = nullptr;
            return true;
        }
        return false;
    }
    if (onInterpolated.length > 0)
    {
        runCallbacks();
    }
    return false;
}

float CCInterpolatorSin2Curve::calculatePercentage() const
{
    // sin(2) is about 0.9093, and times 1.0997502 that is about 1, so amount 1 lands on the
    // target.
    return sinf(amount * 2.0f) * 1.0997502f;
}

float CCInterpolatorSinCurve::calculatePercentage() const
{
    return sinf(amount * 1.5707964f);
}

static void channelToward(float &value, float target, float step, bool &changed)
{
    if (value == target)
    {
        return;
    }
    changed = true;
    if (value < target)
    {
        value = value + step < target ? value + step : target;
    }
    else
    {
        value = value - step > target ? value - step : target;
    }
}

bool CCInterpolatorLinearColour::update(float delta)
{
    if (current == nullptr)
    {
        return false;
    }
    if (updating)
    {
        const float step = speed * delta;
        bool changed = false;
        channelToward(current->red, target.red, step, changed);
        channelToward(current->green, target.green, step, changed);
        channelToward(current->blue, target.blue, step, changed);
        channelToward(current->alpha, target.alpha, step, changed);
        if (changed)
        {
            return true;
        }
        updating = false;
        return false;
    }
    // With updating off the colour must already be at its target, so whoever sets a new target has
    // to set updating too.
    CCASSERT(*current == target);
    if (onInterpolated.length > 0)
    {
        runCallbacks();
    }
    return false;
}
