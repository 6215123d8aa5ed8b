// The engine's only way to fetch anything over the network.
#ifndef CCURLMANAGER_H
#define CCURLMANAGER_H

#include "Tools/CCBaseTypes.h"

class CCURLManager
{
public:
    CCURLManager() = default;
    virtual ~CCURLManager() { cancelAll(); }

    // Host side of a frame: start downloads.
    void updateNativeThread() {}
    // Engine side of a frame: deliver finished requests.
    void updateEngineThread() {}
    void cancelAll() {}
    int queuedCount() const { return 0; }
};

#endif
