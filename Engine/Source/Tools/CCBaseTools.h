// Assertions and the handful of helpers every part of the engine leans on.
#ifndef CCBASETOOLS_H
#define CCBASETOOLS_H

// Reports the source position (and message) on standard output and stops the process.
// Active in every build: a broken invariant must never run on silently.
void CCAssert(bool condition, const char *file, int line, const char *message = nullptr);

#define CCASSERT(condition) CCAssert((condition), __FILE__, __LINE__)
#define CCASSERT_MESSAGE(condition, message) CCAssert((condition), __FILE__, __LINE__, (message))

// The engine's lock places. The whole program runs on the GUI thread, so these never
// block, but they are real recursive locks: native jobs post engine jobs while holding
// the native lock, and a second thread would then be safe rather than silently racy.
void CCNativeThreadLock();
void CCNativeThreadUnlock();
void CCJobsThreadLock();
void CCJobsThreadUnlock();

// Holds the native lock for the enclosing scope.
struct CCNativeLockGuard
{
    CCNativeLockGuard() { CCNativeThreadLock(); }
    ~CCNativeLockGuard() { CCNativeThreadUnlock(); }
    CCNativeLockGuard(const CCNativeLockGuard &) = delete;
    CCNativeLockGuard &operator=(const CCNativeLockGuard &) = delete;
};

#endif
