// A GL texture made from a picture.
#ifndef CCTEXTUREBASE_H
#define CCTEXTUREBASE_H

#include "Tools/CCFileManager.h"

class CCTextureBase
{
public:
    CCTextureBase() = default;
    // Deletes the GL texture.
    virtual ~CCTextureBase();
    CCTextureBase(const CCTextureBase &) = delete;
    CCTextureBase &operator=(const CCTextureBase &) = delete;

    virtual bool load(const char *path, CCResourceType resourceType, bool mipmap) = 0;
    virtual bool createGLTexture() { return false; }
    // load, then createGLTexture when that worked.
    bool loadAndCreate(const char *path, CCResourceType resourceType, bool mipmap);

protected:
    // Binds a texture name (0: none) for filling a texture, through the texture manager's bind
    // cache when an engine runs, so that the cache never thinks another texture is still bound.
    static void BindGLTexture(unsigned name);

public:
    unsigned glName = 0;
    int imageWidth = 0, imageHeight = 0;
    // The GL storage; texture coordinates scale by image / allocated.
    int allocatedWidth = 0, allocatedHeight = 0;
    int allocatedBytes = 0;
};

#endif
