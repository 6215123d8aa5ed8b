// Weak references for deferred work: a callback aimed at an object that may be deleted
// before the callback runs checks the registry first and does nothing if its target is gone.
#ifndef CCCALLBACKS_H
#define CCCALLBACKS_H

#include "CCBaseTypes.h"

#include <functional>
#include <utility>

class CCLazyCallback
{
public:
    CCLazyCallback();
    // A copy is a new object with an identity of its own.
    CCLazyCallback(const CCLazyCallback &);
    CCLazyCallback &operator=(const CCLazyCallback &) { return *this; }
    virtual ~CCLazyCallback();

    // True while the object at pointer is alive and is the one that had this id; an object
    // later allocated at the same address has a new id.
    static bool isCallbackActive(const CCLazyCallback *pointer, int lazyID);

    // Number of live registered objects (diagnostics and tests).
    static int registeredCount();

    CCLazyCallback *lazyPointer;
    int lazyID;

private:
    void registerSelf();
};

// What a callback keeps of a lazy target: enough to ask later whether it still exists.
struct CCLazyReference
{
    CCLazyCallback *lazyPointer = nullptr;
    int lazyID = -1;

    CCLazyReference() = default;
    explicit CCLazyReference(const CCLazyCallback *target)
    {
        if (target != nullptr)
        {
            lazyPointer = target->lazyPointer;
            lazyID = target->lazyID;
        }
    }
    bool isActive() const { return CCLazyCallback::isCallbackActive(lazyPointer, lazyID); }
};

// Work aimed at an object that may be gone by the time it runs (a scene or tile that a press,
// an animation or a posted job can outlive): the work runs only while the target still exists.
// A role-named callback is this with its target's type, and each use says only what it does:
//   using TilePressedCallback = CCWeakCallback<SceneMainMenu>;
//   tile->releaseCallbacks.add(new TilePressedCallback(this, [](SceneMainMenu &menu) { ... }));
template <class Target> class CCWeakCallback : public CCLambdaCallback
{
public:
    CCWeakCallback(Target *target, std::function<void(Target &)> work)
        : target(target), reference(target), work(std::move(work))
    {
    }
    void run() override
    {
        if (reference.isActive())
        {
            work(*target);
        }
    }

private:
    Target *target;
    CCLazyReference reference;
    std::function<void(Target &)> work;
};

#endif
