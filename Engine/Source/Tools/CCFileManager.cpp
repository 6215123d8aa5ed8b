/*
 * Translates names such as "cache/api/x.txt" into full paths and reads, saves, deletes or looks
 * for the files behind them. The first segment of a name picks the folder: resources, cache, or
 * settings for the rest. GetFilePath is the gate: it refuses names through IsSafeName, asks
 * GetFolders for the folders in force and joins the two. Existence checks can also be asked for by
 * callback; those share a budget of three disk checks, which ProcessQueue renews, and wait in a
 * queue once it is spent.
 */
#include "CCFileManager.h"

#include "CCEngine.h"
#include "CCHostServices.h"

#include <stdio.h>
#include <string.h>

// Assertions here report this name with fixed positions: the numbers are the positions the
// program has always reported, not lines of this file.
static const char *fileManagerFile = "../../Engine/Source/Tools/CCFileManager.cpp";

// Read by GetResourceRoot alone; the paths of files follow foldersOverride. SetRootOverride keeps
// the two in step, while SetFoldersOverride leaves this one untouched.
static CCText rootOverride;
static CCFolders foldersOverride;
static bool overridden = false;
// Owns its checks: ProcessQueue deletes each one after running it.
static CCList<IOPriorityCallback *> ioQueue;
// Checks that went to the disk since ProcessQueue last began, whether they came from the queue or
// ran at once.
static int checksThisFrame = 0;

// Cuts the path after the first folder whose name contains "-build-desktop":
// "C:\work\box-build-desktop\debug" gives "C:/work/box-build-desktop/".
void CCFileManager::RootFromDirectory(const char *directory, CCText &root)
{
    CCText path(directory != nullptr ? directory : "");
    path.replaceChars('\\', '/');
    CCText whole(path);

    CCList<char *> *pieces = path.split("/");
    root = "";
    bool marked = false;
    for (int i = 0; i < pieces->length; ++i)
    {
        root += pieces->items[i];
        root += "/";
        if (strstr(pieces->items[i], "-build-desktop") != nullptr)
        {
            marked = true;
            break;
        }
    }
    delete pieces;

    // Without the marker the pieces collected so far are discarded and the whole directory is the
    // root. An empty or null directory gives "/".
    if (!marked)
    {
        root = whole;
        root += "/";
    }
}

void CCFileManager::GetResourceRoot(CCText &root)
{
    if (rootOverride.length > 0)
    {
        root = rootOverride;
        return;
    }
    CCText directory;
    CCFileSystem::Get().applicationDirectory(directory);
    RootFromDirectory(directory.get(), root);
}

// The folder's parent, ending in "/": "/usr/bin" gives "/usr/".
static void parentFolder(const char *folder, CCText &parent)
{
    CCText path(folder);
    // Trailing slashes go first, or "/usr/bin/" would yield itself instead of its parent. The
    // length test leaves a lone "/" in place.
    while (path.length > 1 && path.buffer[path.length - 1] == '/')
    {
        path.set(path.get(), path.length - 1);
    }
    const char *slash = strrchr(path.get(), '/');
    parent.set(path.get(), slash != nullptr ? static_cast<int>(slash - path.get()) : 0);
    parent += "/";
}

static void userFolder(const CCText &base, CCText &folder)
{
    folder = base;
    if (folder.length == 0 || folder.buffer[folder.length - 1] != '/')
    {
        folder += "/";
    }
    folder += "glimmerbox/";
}

// The root must already end in "/", as the names are appended directly.
static void selfContained(const CCText &root, CCFolders &folders)
{
    folders.resources = root;
    folders.resources += "Resources/";
    folders.cache = root;
    folders.cache += "cache/";
    folders.settings = root;
}

// Depends on the facts alone and never looks at the disk. A root with resources that can be
// written to holds everything. If it is read-only, the resources stay there and the cache and
// settings move to the user's folders.
void CCFileManager::DecideFolders(const CCFolderFacts &facts, CCFolders &folders)
{
    CCText root;
    RootFromDirectory(facts.programFolder.get(), root);
    if (facts.rootHasResources && facts.rootWritable)
    {
        selfContained(root, folders);
        return;
    }
    if (facts.rootHasResources)
    {
        folders.resources = root;
        folders.resources += "Resources/";
    }
    else
    {
        // Without resources at the root, a program in "/usr/bin" looks in
        // "/usr/share/glimmerbox/". The user's folders then serve for cache and settings, even if
        // the root is writable.
        parentFolder(facts.programFolder.get(), folders.resources);
        folders.resources += "share/glimmerbox/";
    }
    userFolder(facts.userCache, folders.cache);
    userFolder(facts.userConfig, folders.settings);
}

void CCFileManager::FindFolderFacts(const char *programFolder, CCFolderFacts &facts)
{
    facts.programFolder = programFolder;
    CCText root;
    // Derived exactly as in DecideFolders, so the facts describe the same root that the decision
    // is about.
    RootFromDirectory(programFolder, root);
    CCText resources(root);
    resources += "Resources";
    facts.rootHasResources = CCFileSystem::Get().isFolder(resources.get());
    facts.rootWritable = CCFileSystem::Get().isWritableFolder(root.get());
    CCFileSystem::Get().userFolders(facts.userCache, facts.userConfig);
}

void CCFileManager::GetFolders(CCFolders &folders)
{
    if (overridden)
    {
        folders = foldersOverride;
        return;
    }
    // Decided once: a run never moves its cache halfway through. Before the application object
    // exists the program's folder is unknown, and nothing is kept.
    static CCFolders decided;
    static bool known = false;
    if (!known)
    {
        CCText directory;
        CCFileSystem::Get().applicationDirectory(directory);
        CCFolderFacts facts;
        FindFolderFacts(directory.get(), facts);
        DecideFolders(facts, folders);
        // The caller still gets this provisional answer, but the next call decides afresh.
        if (directory.isEmpty())
        {
            return;
        }
        decided = folders;
        known = true;
        printf("CCFileManager: resources in %s, cache in %s, settings in %s\n", decided.resources.get(),
               decided.cache.get(), decided.settings.get());
    }
    folders = decided;
}

// The rest of name after its first segment when that is segment, else null.
static const char *below(const char *name, const char *segment)
{
    const size_t length = strlen(segment);
    if (strncmp(name, segment, length) != 0)
    {
        return nullptr;
    }
    // The segment has to end here: "cache/api/x" gives "api/x", while "cached.txt" is no cache
    // name and gives null. The bare "cache" gives an empty rest, which is not null and so still
    // selects the folder.
    if (name[length] == '/')
    {
        return name + length + 1;
    }
    return name[length] == 0 ? name + length : nullptr;
}

void CCFileManager::PathInFolders(const CCFolders &folders, const char *name, CCText &out)
{
    if (const char *rest = below(name, "Resources"))
    {
        out = folders.resources;
        out += rest;
    }
    else if (const char *rest = below(name, "cache"))
    {
        out = folders.cache;
        out += rest;
    }
    else
    {
        // Names outside the two known folders keep their full text, so "settings.ini" lies
        // directly in the settings folder.
        out = folders.settings;
        out += name;
    }
}

void CCFileManager::SetRootOverride(const char *root)
{
    rootOverride = root != nullptr ? root : "";
    if (rootOverride.length > 0 && rootOverride.buffer[rootOverride.length - 1] != '/')
    {
        rootOverride += "/";
    }
    CCFolders folders;
    selfContained(rootOverride, folders);
    // An empty or null root passes null here and so lifts both overrides; the folders built above
    // are then ignored.
    SetFoldersOverride(rootOverride.length > 0 ? &folders : nullptr);
}

void CCFileManager::SetFoldersOverride(const CCFolders *folders)
{
    overridden = folders != nullptr;
    // Stored by value, since SetRootOverride passes the address of a local variable.
    foldersOverride = overridden ? *folders : CCFolders();
}

bool CCFileManager::IsSafeName(const char *name)
{
    // Refusing backslashes leaves "/" as the only separator the loop below has to know. An empty
    // name passes and stands for the settings folder itself.
    bool safe = name != nullptr && name[0] != '/' && strchr(name, '\\') == nullptr;
    if (safe)
    {
        // Any ".." segment, wherever it sits in the path.
        const char *segment = name;
        while (segment != nullptr)
        {
            const char *slash = strchr(segment, '/');
            const size_t length = slash != nullptr ? static_cast<size_t>(slash - segment) : strlen(segment);
            // Only a segment of exactly two dots is refused: "a/../b" and "a/.." fail, "a..b" and
            // "..." pass.
            if (length == 2 && segment[0] == '.' && segment[1] == '.')
            {
                safe = false;
                break;
            }
            segment = slash != nullptr ? slash + 1 : nullptr;
        }
    }
    if (!safe)
    {
        printf("CCFileManager: refused file name outside the root folder: %s\n", name != nullptr ? name : "(null)");
    }
    return safe;
}

bool CCFileManager::GetFilePath(CCText &out, const char *name)
{
    if (!IsSafeName(name))
    {
        out = "";
        return false;
    }
    CCFolders folders;
    GetFolders(folders);
    PathInFolders(folders, name, out);
    return true;
}

// A refused name returns -1 without the assertion, whatever assertOnFail says. The file
// information is zeroed when the name is refused or stat fails, so the caller never reads an
// uninitialized structure.
static int getFile(const char *name, CCData &data, CCResourceType type, bool assertOnFail, struct stat *fileInfo)
{
    CCText path;
    if (!CCFileManager::GetFilePath(path, name))
    {
        if (fileInfo != nullptr)
        {
            memset(fileInfo, 0, sizeof(*fileInfo));
        }
        return -1;
    }
    if (fileInfo != nullptr)
    {
        if (stat(path.get(), fileInfo) != 0)
        {
            memset(fileInfo, 0, sizeof(*fileInfo));
        }
    }
    return CCFileManager::GetFileData(path.get(), data, type, assertOnFail);
}

int CCFileManager::GetPackagedFile(const char *name, CCData &data, bool assertOnFail, struct stat *fileInfo)
{
    return getFile(name, data, Resource_Packaged, assertOnFail, fileInfo);
}

int CCFileManager::GetCachedFile(const char *name, CCData &data, bool assertOnFail, struct stat *fileInfo)
{
    return getFile(name, data, Resource_Cached, assertOnFail, fileInfo);
}

// Takes a full path and does not check it; names go through getFile first. The resource type has
// no influence. An empty file has size 0 and is no failure, only a negative size is.
int CCFileManager::GetFileData(const char *path, CCData &data, CCResourceType, bool assertOnFail)
{
    const int size = CCFileSystem::Get().readFile(path, data);
    if (size < 0 && assertOnFail)
    {
        printf("CCFileManager::GetFileData( %s )\n", path);
        CCAssert(false, fileManagerFile, 29);
    }
    return size;
}

// The folder follows from the name, not from this method: only a name that starts with "cache/"
// lands in the cache.
bool CCFileManager::SaveCachedFile(const char *name, const char *bytes, int length)
{
    CCText path;
    if (!GetFilePath(path, name))
    {
        return false;
    }
    return CCFileSystem::Get().saveFile(path.get(), bytes, length);
}

bool CCFileManager::DoesCachedFileExist(const char *name)
{
    CCText path;
    if (!GetFilePath(path, name))
    {
        // A refused name looks the same to the caller as a file that is absent.
        return false;
    }
    return CCFileSystem::Get().exists(path.get());
}

bool CCFileManager::DeleteCachedFile(const char *name)
{
    CCText path;
    if (!GetFilePath(path, name))
    {
        return false;
    }
    if (!CCFileSystem::Get().remove(path.get()))
    {
        printf("CCFileManager::DeleteCachedFile( %s ) : could not remove the file\n", path.get());
        return false;
    }
    return true;
}

bool CCFileManager::EnsureCacheFolders()
{
    // The parent comes first, since the other two lie inside it. A failure does not end the loop,
    // so each folder is tried and reported.
    static const char *folders[] = {"cache/", "cache/api/", "cache/photos/"};
    bool ready = true;
    for (const char *folder : folders)
    {
        CCText path;
        GetFilePath(path, folder);
        if (!CCFileSystem::Get().makeFolder(path.get()))
        {
            printf("CCFileManager: could not create the folder %s\n", path.get());
            ready = false;
        }
    }
    return ready;
}

// Answers one queued existence check on a later frame.
class FileExistsCallback : public IOPriorityCallback
{
public:
    // Takes ownership of the callback and copies its priority, which must not change afterwards:
    // run asserts that both still agree, before and after the disk check.
    explicit FileExistsCallback(CCIOCallback *ioCallback) : IOPriorityCallback(ioCallback->priority), ioCallback(ioCallback)
    {
    }
    ~FileExistsCallback() override { delete ioCallback; }

    void run() override
    {
        // A receiver that is no longer active gets no answer, and as the counter has not moved
        // yet, it costs nothing of the frame's budget.
        if (!ioCallback->isCallbackActive())
        {
            return;
        }
        CCAssert(priority == ioCallback->priority, fileManagerFile, 264);
        checksThisFrame++;
        ioCallback->exists = CCFileManager::DoesCachedFileExist(ioCallback->filename.get());
        CCAssert(priority == ioCallback->priority, fileManagerFile, 273);
        ioCallback->run();
    }

private:
    CCIOCallback *ioCallback;
};

// The callback belongs to the check from here on. It may already have run and been deleted when
// this returns, so callers must set it up completely beforehand and not touch it afterwards.
void CCFileManager::DoesCachedFileExistAsync(const char *name, CCIOCallback *ioCallback)
{
    ioCallback->filename = name;
    FileExistsCallback *check = new FileExistsCallback(ioCallback);
    // Priority 0 always waits in the queue. Of four checks with priority 1 in a fresh frame, three
    // are answered within the call and the fourth is queued.
    if (ioCallback->priority > 0 && checksThisFrame < 3)
    {
        check->run();
        delete check;
    }
    else
    {
        ioQueue.add(check);
        CCEngine::Wake();
    }
}

// Meant to run once per frame, since it renews the budget. Of five active checks queued, three run
// now and two stay for the next call; inactive ones are dropped along the way without being
// counted. Checks that a callback starts from its own run draw on the same budget.
void CCFileManager::ProcessQueue()
{
    checksThisFrame = 0;
    while (ioQueue.length > 0 && checksThisFrame < 3)
    {
        IOPriorityCallback *check = ioQueue.pop();
        check->run();
        delete check;
    }
}

// Waiting checks are discarded without being run, so their receivers get no answer. The budget
// starts afresh as well.
void CCFileManager::ClearQueue()
{
    CCDeleteList(ioQueue);
    checksThisFrame = 0;
}

int CCFileManager::QueuedCount()
{
    return ioQueue.length;
}
