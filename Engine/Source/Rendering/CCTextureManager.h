// Textures reached by index; index 0 is always the white texture.
#ifndef CCTEXTUREMANAGER_H
#define CCTEXTUREMANAGER_H

#include "Tools/CCBaseTypes.h"

class CCTextureManager
{
public:
    CCTextureManager() = default;
    virtual ~CCTextureManager() = default;

    void loadWhiteTexture() {}
    void loadFont(const char *) {}
    void invalidateAllTextureHandles() {}
    void updateLoadThrottle(float) {}
};

#endif
