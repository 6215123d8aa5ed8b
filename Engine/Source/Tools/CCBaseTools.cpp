#include "CCBaseTools.h"

// The stop goes through the C run-time's assertion failure in every build.
#undef NDEBUG
#include <assert.h>
#include <mutex>
#include <stdio.h>

void CCAssert(bool condition, const char *file, int line, const char *message)
{
    if (condition)
    {
        return;
    }
    printf("%s %i \n", file, line);
    fflush(stdout);
    if (message != nullptr)
    {
        printf("ASSERT: %s \n", message);
        fflush(stdout);
    }
    // Stop through the C run-time so that a debugger or core dump sees the usual abort.
    __assert_fail("condition", "../../Engine/Source/Tools/CCBaseTools.cpp", 37, __func__);
}

static std::recursive_mutex &nativeMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

static std::recursive_mutex &jobsMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void CCNativeThreadLock()
{
    nativeMutex().lock();
}

void CCNativeThreadUnlock()
{
    nativeMutex().unlock();
}

void CCJobsThreadLock()
{
    jobsMutex().lock();
}

void CCJobsThreadUnlock()
{
    jobsMutex().unlock();
}
