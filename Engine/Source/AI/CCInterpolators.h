// Interpolators: updaters that move a float, a vector or a colour owned by someone else toward
// a target along a curve, then run their completion callbacks.
#ifndef CCINTERPOLATORS_H
#define CCINTERPOLATORS_H

#include "AI/CCUpdater.h"

class CCInterpolator : public CCUpdater
{
public:
    // Interpolators are often plain members of the object they animate, so they mark
    // themselves torn down; remaining callbacks are deleted without running.
    ~CCInterpolator() override;

    void setDuration(float seconds) { speed = 1.0f / seconds; }
    // Moves the callbacks out, runs them in order and deletes them.
    void runCallbacks();
    void deleteCallbacks();

    CCList<CCLambdaCallback *> onInterpolated;
    // Progress per second of the curve parameter.
    float speed = 1.0f;
};

// One float along sin(2t) / sin(2): a 10 % overshoot that settles on the target. Carries the
// machinery of every single-float curve; the subclasses only change the curve.
class CCInterpolatorSin2Curve : public CCInterpolator
{
public:
    CCInterpolatorSin2Curve() = default;
    CCInterpolatorSin2Curve(float *current, float target) { setup(current, target); }

    void setup(float *current, float target, bool force = false);
    bool equals(const float *current, float target) const { return this->current == current && this->target == target; }
    void setTarget(float target);
    // Restarts from the current value toward the stored target.
    void ready();

    bool incrementAmount(float delta);
    void updateCurrent(float percentage) { *current = percentage * length + start; }

    bool update(float delta) override;
    virtual float calculatePercentage() const;

    float *current = nullptr;
    float target = 0.0f;
    float start = 0.0f;
    float length = 0.0f;
    float amount = 1.0f;
};

class CCInterpolatorLinear : public CCInterpolatorSin2Curve
{
public:
    using CCInterpolatorSin2Curve::CCInterpolatorSin2Curve;
    float calculatePercentage() const override { return amount; }
};

class CCInterpolatorX2Curve : public CCInterpolatorSin2Curve
{
public:
    using CCInterpolatorSin2Curve::CCInterpolatorSin2Curve;
    float calculatePercentage() const override { return amount * amount; }
};

// Fast start, slow end.
class CCInterpolatorX3Curve : public CCInterpolatorSin2Curve
{
public:
    using CCInterpolatorSin2Curve::CCInterpolatorSin2Curve;
    float calculatePercentage() const override
    {
        const float t = amount - 1.0f;
        return t * t * t + 1.0f;
    }
};

class CCInterpolatorSinCurve : public CCInterpolatorSin2Curve
{
public:
    using CCInterpolatorSin2Curve::CCInterpolatorSin2Curve;
    float calculatePercentage() const override;
};

// Three curves of the same kind, one per component of a vector.
template <typename T> class CCInterpolatorV3 : public CCInterpolator
{
public:
    CCInterpolatorV3() = default;
    CCInterpolatorV3(CCVector3 *current, const CCVector3 &target) { setup(current, target); }

    void setup(CCVector3 *current, const CCVector3 &target, bool force = false)
    {
        x.setup(&current->x, target.x, force);
        y.setup(&current->y, target.y, force);
        z.setup(&current->z, target.z, force);
    }

    // Same value pointers and same targets.
    bool equals(const CCVector3 *current, const CCVector3 &target) const
    {
        return x.equals(&current->x, target.x) && y.equals(&current->y, target.y) && z.equals(&current->z, target.z);
    }

    // Restarts every component that has a value from where it is now.
    void ready()
    {
        x.ready();
        y.ready();
        z.ready();
    }

    bool update(float delta) override
    {
        const float step = delta * speed;
        bool updating = x.update(step);
        updating |= y.update(step);
        updating |= z.update(step);
        if (!updating && onInterpolated.length > 0)
        {
            runCallbacks();
        }
        return updating;
    }

    T x, y, z;
};

// A queue of vector animations: only the first runs; the next starts from where it ended.
template <typename T> class CCInterpolatorListV3 : public CCInterpolator
{
public:
    ~CCInterpolatorListV3() override { clear(); }

    void destruct() override
    {
        clear();
        CCInterpolator::destruct();
    }

    void clear()
    {
        while (interpolators.length > 0)
        {
            CCInterpolatorV3<T> *entry = interpolators.items[interpolators.length - 1];
            interpolators.length--;
            entry->destruct();
            delete entry;
        }
        interpolators.clear();
    }

    // Queues a move of current to target; false when nothing was added (see the rules below).
    bool pushV3(CCVector3 *current, const CCVector3 &target, bool replace = false,
                CCLambdaCallback *onInterpolatedCallback = nullptr)
    {
        if (interpolators.length > 0)
        {
            if (replace)
            {
                // Keep the entries that already go to this target (a restart for a waiting
                // one, nothing for the running one); drop every other.
                bool found = false;
                for (int i = 0; i < interpolators.length;)
                {
                    CCInterpolatorV3<T> *entry = interpolators.items[i];
                    if (entry->equals(current, target))
                    {
                        if (i != 0)
                        {
                            entry->ready();
                        }
                        found = true;
                        ++i;
                    }
                    else
                    {
                        interpolators.removeAt(i);
                        entry->destruct();
                        delete entry;
                    }
                }
                if (found)
                {
                    delete onInterpolatedCallback;
                    return false;
                }
            }
            else
            {
                for (int i = 0; i < interpolators.length; ++i)
                {
                    if (interpolators.items[i]->equals(current, target))
                    {
                        delete onInterpolatedCallback;
                        return false;
                    }
                }
            }
        }

        if (*current == target)
        {
            delete onInterpolatedCallback;
            return false;
        }

        CCInterpolatorV3<T> *entry = new CCInterpolatorV3<T>(current, target);
        if (onInterpolatedCallback != nullptr)
        {
            entry->onInterpolated.add(onInterpolatedCallback);
        }
        interpolators.add(entry);
        return true;
    }

    bool update(float delta) override
    {
        if (interpolators.length == 0)
        {
            return false;
        }
        CCInterpolatorV3<T> *first = interpolators.items[0];
        if (first->update(delta * speed))
        {
            return true;
        }
        interpolators.removeAt(0);
        first->destruct();
        delete first;
        if (interpolators.length == 0)
        {
            return false;
        }
        interpolators.items[0]->ready();
        return true;
    }

    bool finished() const { return interpolators.length == 0; }

    CCList<CCInterpolatorV3<T> *> interpolators;
};

// Moves the four channels of a colour linearly; speed is in colour units per second.
class CCInterpolatorLinearColour : public CCInterpolator
{
public:
    bool update(float delta) override;

    bool updating = false;
    CCColour *current = nullptr;
    CCColour target;
};

#endif
