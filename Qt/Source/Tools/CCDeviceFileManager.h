// The host's file access, the engine's file system (CCHostServices.h): whole files read and
// written, folders made and looked at, and the optional settings file read.
#ifndef CCDEVICEFILEMANAGER_H
#define CCDEVICEFILEMANAGER_H

#include "Engine/Source/CCHostServices.h"

class CCDeviceFileManager : public CCFileSystem
{
public:
    int readFile(const char *path, CCData &data) override;
    bool saveFile(const char *path, const char *bytes, int length) override;
    bool exists(const char *path) override;
    bool remove(const char *path) override;
    bool makeFolder(const char *path) override;
    bool isFolder(const char *path) override;
    bool isWritableFolder(const char *path) override;
    void applicationDirectory(CCText &directory) override;
    // $XDG_CACHE_HOME and $XDG_CONFIG_HOME, by default ~/.cache and ~/.config.
    void userFolders(CCText &cache, CCText &config) override;
    bool readSettingsGroup(const char *path, const char *group, CCList<CCText *> &keys,
                           CCList<CCText *> &values) override;
};

#endif
