#include "CCFileManager.h"

#include "Tools/CCDeviceFileManager.h"

#include <stdio.h>

static const char *fileManagerFile = "../../Engine/Source/Tools/CCFileManager.cpp";

static CCText rootOverride;
static CCList<IOPriorityCallback *> ioQueue;
static int checksThisFrame = 0;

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
    CCDeviceFileManager::ApplicationDirectory(directory);
    RootFromDirectory(directory.get(), root);
}

void CCFileManager::SetRootOverride(const char *root)
{
    rootOverride = root != nullptr ? root : "";
    if (rootOverride.length > 0 && rootOverride.buffer[rootOverride.length - 1] != '/')
    {
        rootOverride += "/";
    }
}

bool CCFileManager::IsSafeName(const char *name)
{
    bool safe = name != nullptr && name[0] != '/' && strchr(name, '\\') == nullptr;
    if (safe)
    {
        // Any ".." segment, wherever it sits in the path.
        const char *segment = name;
        while (segment != nullptr)
        {
            const char *slash = strchr(segment, '/');
            const size_t length = slash != nullptr ? static_cast<size_t>(slash - segment) : strlen(segment);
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
    GetResourceRoot(out);
    out += name;
    return true;
}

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

int CCFileManager::GetFileData(const char *path, CCData &data, CCResourceType, bool assertOnFail)
{
    CCDeviceFileManager file;
    if (!file.open(path))
    {
        if (assertOnFail)
        {
            printf("CCFileManager::GetFileData( %s )\n", path);
            CCAssert(false, fileManagerFile, 29);
        }
        return -1;
    }
    const int size = file.size();
    data.setSize(size);
    file.read(data.buffer, size);
    file.close();
    data.buffer[size] = 0;
    return size;
}

bool CCFileManager::SaveCachedFile(const char *name, const char *bytes, int length)
{
    CCText path;
    if (!GetFilePath(path, name))
    {
        return false;
    }
    return CCDeviceFileManager::SaveFile(path.get(), bytes, length);
}

bool CCFileManager::DoesCachedFileExist(const char *name)
{
    CCText path;
    if (!GetFilePath(path, name))
    {
        return false;
    }
    return CCDeviceFileManager::Exists(path.get());
}

bool CCFileManager::DeleteCachedFile(const char *name)
{
    CCText path;
    if (!GetFilePath(path, name))
    {
        return false;
    }
    if (!CCDeviceFileManager::Remove(path.get()))
    {
        printf("CCFileManager::DeleteCachedFile( %s ) : could not remove the file\n", path.get());
        return false;
    }
    return true;
}

bool CCFileManager::EnsureCacheFolders()
{
    static const char *folders[] = {"cache/", "cache/api/", "cache/photos/"};
    bool ready = true;
    for (const char *folder : folders)
    {
        CCText path;
        GetFilePath(path, folder);
        if (!CCDeviceFileManager::MakeFolder(path.get()))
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
    explicit FileExistsCallback(CCIOCallback *ioCallback) : IOPriorityCallback(ioCallback->priority), ioCallback(ioCallback)
    {
    }
    ~FileExistsCallback() override { delete ioCallback; }

    void run() override
    {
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

void CCFileManager::DoesCachedFileExistAsync(const char *name, CCIOCallback *ioCallback)
{
    ioCallback->filename = name;
    FileExistsCallback *check = new FileExistsCallback(ioCallback);
    if (ioCallback->priority > 0 && checksThisFrame < 3)
    {
        check->run();
        delete check;
    }
    else
    {
        ioQueue.add(check);
    }
}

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

void CCFileManager::ClearQueue()
{
    CCDeleteList(ioQueue);
    checksThisFrame = 0;
}

int CCFileManager::QueuedCount()
{
    return ioQueue.length;
}
