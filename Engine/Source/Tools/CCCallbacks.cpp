#include "CCCallbacks.h"

#include <unordered_map>

// Live objects and their ids. A hash map rather than a flat list: a friends list of
// thousands of tiles registers many thousands of objects, and every check and every
// destruction would otherwise scan them all.
static std::unordered_map<const CCLazyCallback *, int> &lazyCallbacks()
{
    static std::unordered_map<const CCLazyCallback *, int> registry;
    return registry;
}

static int nextLazyID = 0;

// Assertions here report this name with fixed positions: the numbers are the positions the
// program has always reported, not lines of this file.
static const char *callbacksFile = "../../Engine/Source/Tools/CCCallbacks.cpp";

CCLazyCallback::CCLazyCallback()
{
    registerSelf();
}

CCLazyCallback::CCLazyCallback(const CCLazyCallback &)
{
    registerSelf();
}

void CCLazyCallback::registerSelf()
{
    CCNativeLockGuard lock;
    auto &registry = lazyCallbacks();
    CCAssert(registry.find(this) == registry.end(), callbacksFile, 29);
    lazyPointer = this;
    lazyID = nextLazyID++;
    registry.emplace(this, lazyID);
}

CCLazyCallback::~CCLazyCallback()
{
    CCNativeLockGuard lock;
    auto &registry = lazyCallbacks();
    registry.erase(this);
    CCAssert(registry.find(this) == registry.end(), callbacksFile, 53);
}

bool CCLazyCallback::isCallbackActive(const CCLazyCallback *pointer, int lazyID)
{
    if (pointer == nullptr)
    {
        return false;
    }
    CCNativeLockGuard lock;
    auto &registry = lazyCallbacks();
    auto found = registry.find(pointer);
    return found != registry.end() && found->second == lazyID;
}

int CCLazyCallback::registeredCount()
{
    CCNativeLockGuard lock;
    return static_cast<int>(lazyCallbacks().size());
}
