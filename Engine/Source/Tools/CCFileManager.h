// All file access of the program: packaged resources, the cache folder and the settings file.
// A program run from its build folder or from a copy it can write to keeps all three below one
// root folder derived from where it lives; an installed program reads its resources from the
// installation and keeps the rest in the user's own folders.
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

// Where each kind of file lives; every folder ends in "/".
struct CCFolders
{
    CCText resources; // what names under "Resources/" refer to
    CCText cache;     // what names under "cache/" refer to
    CCText settings;  // settings.ini and any other name
};

// What decides the folders, as found where the program starts.
struct CCFolderFacts
{
    CCText programFolder;          // the folder of the binary
    bool rootHasResources = false; // the root folder holds "Resources/"
    bool rootWritable = false;     // the program may create files in the root folder
    CCText userCache;              // the user's cache folder ($XDG_CACHE_HOME, ~/.cache)
    CCText userConfig;             // the user's settings folder ($XDG_CONFIG_HOME, ~/.config)
};

class CCFileManager
{
public:
    // The root folder, ending in "/": the program's folder, or the part of it up to and
    // including the first folder whose name contains "-build-desktop".
    static void GetResourceRoot(CCText &root);
    static void RootFromDirectory(const char *directory, CCText &root);

    // A root that holds "Resources/" and can be written to (a build folder, a portable copy)
    // keeps everything below it. Otherwise the program is installed: resources come from the
    // root's "Resources/" if it has one (a read-only copy), else from share/glimmerbox/ beside
    // the binary's bin/ folder, and the cache and settings live in the user's folders, in
    // "glimmerbox/" below each.
    static void DecideFolders(const CCFolderFacts &facts, CCFolders &folders);
    // Looks at the program's surroundings on disk and in the environment.
    static void FindFolderFacts(const char *programFolder, CCFolderFacts &facts);
    // The folders in force: decided once per run, or those a test has set.
    static void GetFolders(CCFolders &folders);
    // out = the folder the name's first segment selects + the rest of the name.
    static void PathInFolders(const CCFolders &folders, const char *name, CCText &out);

    // Tests point the root elsewhere (everything then lives below it), or each kind of file to a
    // folder of its own; the program never does.
    static void SetRootOverride(const char *root);
    static void SetFoldersOverride(const CCFolders *folders);

    // False (with a diagnostic line) for names that could reach outside the root folder:
    // a ".." segment, a backslash or an absolute path.
    static bool IsSafeName(const char *name);

    // out = the path of the name in the folders in force; false and out empty when the name
    // is refused.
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

    // Creates the cache folder with its "api/" and "photos/" when missing.
    static bool EnsureCacheFolders();

    static void DoesCachedFileExistAsync(const char *name, CCIOCallback *ioCallback);
    static void ProcessQueue();
    // Drops queued checks without running them (engine shutdown).
    static void ClearQueue();
    static int QueuedCount();
};

#endif
