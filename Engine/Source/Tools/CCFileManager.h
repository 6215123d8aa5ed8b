// All file access of the program: packaged resources and the cache folder, both below one
// root folder derived from where the program lives.
#ifndef CCFILEMANAGER_H
#define CCFILEMANAGER_H

#include "CCBaseTypes.h"
#include "CCCallbacks.h"

#include <sys/stat.h>

enum CCResourceType
{
    Resource_Cached = 0,
    Resource_Packaged = 1,
};

// Asks whether a cache file exists; run with exists filled in. Owned by the file-work
// queue once handed to DoesCachedFileExistAsync, and deleted after it has answered.
class CCIOCallback : public CCLambdaCallback
{
public:
    explicit CCIOCallback(int priority, const CCLazyCallback *target = nullptr)
        : priority(priority), target(target)
    {
    }

    // False once the object this answer is meant for has gone.
    virtual bool isCallbackActive() const { return target.lazyPointer == nullptr || target.isActive(); }

    CCText filename;
    int priority;
    bool exists = false;

private:
    CCLazyReference target;
};

class IOPriorityCallback : public CCLambdaCallback
{
public:
    explicit IOPriorityCallback(int priority) : priority(priority) {}
    int priority;
};

class CCFileManager
{
public:
    // The root folder, ending in "/": the program's folder, or the part of it up to and
    // including the first folder whose name contains "-build-desktop".
    static void GetResourceRoot(CCText &root);
    static void RootFromDirectory(const char *directory, CCText &root);

    // Tests point the root elsewhere; the program itself never does.
    static void SetRootOverride(const char *root);

    // False (with a diagnostic line) for names that could reach outside the root folder:
    // a ".." segment, a backslash or an absolute path.
    static bool IsSafeName(const char *name);

    // out = root + name; false and out empty when the name is refused.
    static bool GetFilePath(CCText &out, const char *name);

    // Whole-file reads; data holds the bytes and a zero byte after them. Return the number of
    // bytes, or -1 when the file is missing or refused (stopping the process when asked to).
    static int GetPackagedFile(const char *name, CCData &data, bool assertOnFail = true,
                               struct stat *fileInfo = nullptr);
    static int GetCachedFile(const char *name, CCData &data, bool assertOnFail = false,
                             struct stat *fileInfo = nullptr);
    static int GetFileData(const char *path, CCData &data, CCResourceType type, bool assertOnFail);

    // Writes the file whole or not at all: an existing file stays as it was on failure.
    static bool SaveCachedFile(const char *name, const char *bytes, int length);
    static bool DoesCachedFileExist(const char *name);
    // Removes a cache file; a failure is reported with the path and the program carries on.
    static bool DeleteCachedFile(const char *name);

    // Creates "cache/", "cache/api/" and "cache/photos/" below the root when missing.
    static bool EnsureCacheFolders();

    static void DoesCachedFileExistAsync(const char *name, CCIOCallback *ioCallback);
    static void ProcessQueue();
    // Drops queued checks without running them (engine shutdown).
    static void ClearQueue();
    static int QueuedCount();
};

#endif
