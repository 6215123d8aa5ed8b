// Reads the optional settings file: the host half of the service settings.
#ifndef CCDEVICESETTINGS_H
#define CCDEVICESETTINGS_H

#include "Engine/Source/Tools/CCBaseTypes.h"

class CCDeviceSettings
{
public:
    // Fills keys and values (owned by the caller) with the entries of the group in the INI file
    // at path, in the file's order; false when there is no such file or it cannot be parsed.
    static bool ReadGroup(const char *path, const char *group, CCList<CCText *> &keys, CCList<CCText *> &values);
};

#endif
