/*
 * Keeps the host's file system and services in two file-wide pointers that Get hands out by
 * reference, so each Set must come before its Get.
 */
#include "CCHostServices.h"

#include <stdio.h>

// Not owned here: Set replaces a pointer and deletes nothing.
static CCFileSystem *fileSystem = nullptr;
static CCHostServices *hostServices = nullptr;

void CCFileSystem::Set(CCFileSystem *files)
{
    fileSystem = files;
}

CCFileSystem &CCFileSystem::Get()
{
    CCASSERT_MESSAGE(fileSystem != nullptr, "The engine needs the host's file system installed first");
    return *fileSystem;
}

void CCHostServices::Set(CCHostServices *services)
{
    hostServices = services;
}

CCHostServices &CCHostServices::Get()
{
    CCASSERT_MESSAGE(hostServices != nullptr, "The engine needs the host's services installed first");
    return *hostServices;
}

bool CCHostServices::Installed()
{
    return hostServices != nullptr;
}

void CCHostServices::formatShortDate(int year, int month, int day, CCText &text)
{
    // Room for any ints: three of at most 11 characters, two hyphens and the ending zero make 36.
    char date[48];
    snprintf(date, sizeof(date), "%04d-%02d-%02d", year, month, day);
    text = date;
}
