// The host's file access: one open file for reading, plus whole-file helpers.
#ifndef CCDEVICEFILEMANAGER_H
#define CCDEVICEFILEMANAGER_H

#include "Tools/CCBaseTypes.h"

class QFile;

class CCDeviceFileManager
{
public:
    CCDeviceFileManager();
    ~CCDeviceFileManager();
    CCDeviceFileManager(const CCDeviceFileManager &) = delete;
    CCDeviceFileManager &operator=(const CCDeviceFileManager &) = delete;

    bool open(const char *path);
    int read(char *destination, int count);
    void seek(int offset);
    void seekRelative(int offset);
    bool endOfFile() const { return position >= fileSize; }
    void close();
    int size() const { return fileSize; }

    // The folder holding the program, with forward slashes and no trailing slash.
    static void ApplicationDirectory(CCText &directory);
    static bool SaveFile(const char *path, const char *bytes, int length);
    static bool Exists(const char *path);
    static bool Remove(const char *path);
    // Creates the folder (owner-only access) unless it exists; true when it exists afterwards.
    static bool MakeFolder(const char *path);
    static bool IsFolder(const char *path);
    // Whether this process may create files in the folder (false on a read-only file system).
    static bool IsWritableFolder(const char *path);
    // The user's cache and settings folders ($XDG_CACHE_HOME and $XDG_CONFIG_HOME, by default
    // ~/.cache and ~/.config), without a trailing slash.
    static void UserFolders(CCText &cache, CCText &config);

private:
    QFile *file;
    bool isOpen = false;
    int fileSize = 0;
    int position = 0;
};

#endif
