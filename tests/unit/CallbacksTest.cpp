// Callbacks with weak targets: one whose target is gone does nothing, and target ids follow lifetimes.
#include "Tools/CCCallbacks.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
// Being a CCLazyCallback gives it an id and a registration that last as long as the object; hits
// shows whether a callback reached it.
struct Target : CCLazyCallback
{
    int hits = 0;
};

// A callback aimed at a Target that may be gone by the time it runs.
struct TileCallback : CCLambdaCallback
{
    // Pointer and reference are both taken while the target is alive. run() asks the reference
    // first and follows the pointer only if that says yes.
    explicit TileCallback(Target *target) : target(target), reference(target) {}
    void run() override
    {
        if (reference.isActive())
        {
            target->hits++;
        }
    }
    Target *target;
    CCLazyReference reference;
};
} // namespace

TEST(CCLazyCallback, ACallbackForADeletedTargetDoesNothingEvenWhenTheAddressIsReused)
{
    // Building both targets in the same storage guarantees the reused address, which the heap
    // would give only by chance.
    alignas(Target) unsigned char storage[sizeof(Target)];

    Target *first = new (storage) Target();
    TileCallback stale(first);
    // Ends the object's life but keeps its memory, so the pointer in stale will match the second
    // target exactly. Its id is what tells them apart.
    first->~Target();

    Target *second = new (storage) Target();
    ASSERT_EQ(static_cast<void *>(first), static_cast<void *>(second));
    TileCallback fresh(second);

    stale.run();
    EXPECT_EQ(0, second->hits);
    fresh.run();
    EXPECT_EQ(1, second->hits);
    second->~Target();
}

TEST(CCLazyCallback, IdsAreUniqueAndRegistrationFollowsLifetime)
{
    // Other objects may be registered already, so the counts are compared with this one.
    const int before = CCLazyCallback::registeredCount();
    int firstID = 0;
    {
        Target a;
        Target b;
        firstID = a.lazyID;
        EXPECT_NE(a.lazyID, b.lazyID);
        EXPECT_EQ(&a, a.lazyPointer);
        EXPECT_TRUE(CCLazyCallback::isCallbackActive(&a, a.lazyID));
        // Pointer and id have to belong together: a live object with another's id counts as gone.
        EXPECT_FALSE(CCLazyCallback::isCallbackActive(&a, b.lazyID));
        EXPECT_EQ(before + 2, CCLazyCallback::registeredCount());

        // Copying must not take over the id or the pointer, or the copy's end would make the
        // original look deleted.
        Target copy(a);
        EXPECT_NE(a.lazyID, copy.lazyID) << "a copy is a new object";
        EXPECT_EQ(&copy, copy.lazyPointer);
    }
    // All three, the copy included, have taken themselves off the register.
    EXPECT_EQ(before, CCLazyCallback::registeredCount());
    Target later;
    // Ids keep rising after their objects are gone, so an old reference cannot match a newer
    // object.
    EXPECT_GT(later.lazyID, firstID);
    EXPECT_FALSE(CCLazyCallback::isCallbackActive(nullptr, 0));
}
