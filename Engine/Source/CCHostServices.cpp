#include "CCHostServices.h"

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
