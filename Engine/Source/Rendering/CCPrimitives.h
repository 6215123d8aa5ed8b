// Primitives: the vertex data a model draws, textured through the texture manager.
#ifndef CCPRIMITIVES_H
#define CCPRIMITIVES_H

#include "Tools/CCBaseTypes.h"
#include "Tools/CCCallbacks.h"
#include "Tools/CCFileManager.h"

struct CCPrimitiveTextureInfo
{
    int primaryIndex = 0;
    int secondaryIndex = 0;
    // The texture shown before the primary one was set, still drawn until that one is loaded
    // (a thumbnail while its full-size picture is decoded); 0 for none.
    int standInIndex = 0;
};

class CCPrimitiveBase : public CCBaseType, public virtual CCLazyCallback
{
public:
    CCPrimitiveBase() = default;
    ~CCPrimitiveBase() override;

    // The owning model calls destroy() before deleting.
    void destruct() override { destroy(); }
    virtual void destroy();
    virtual void setTexture(const char *name, CCResourceType resourceType, bool mipmap, bool load, bool alwaysResident);
    virtual void adjustTextureUVs() {}
    virtual void renderVertices(bool textured) = 0;
    virtual void renderOutline() {}

    // Binds the texture (white while it is not there yet) and draws.
    void render();

    // 3 floats per vertex, malloc'ed by the concrete primitive.
    float *vertices = nullptr;
    float *normals = nullptr;
    CCPrimitiveTextureInfo *textureInfo = nullptr;
    // When 0 or more and no texture is set, the texture of that frame buffer is shown.
    int frameBufferId = -1;
};

// A rectangle drawn as a four-vertex strip: bottom-left, bottom-right, top-left, top-right.
class CCPrimitiveSquare : public CCPrimitiveBase
{
public:
    CCPrimitiveSquare();
    ~CCPrimitiveSquare() override;

    void destroy() override;
    // Centred on the origin in the plane z.
    void setup(float width, float height, float z = 0.0f);
    void setupPoints(float left, float right, float bottom, float top, float bottomZ, float topZ);
    void adjustTextureUVs() override;
    void renderVertices(bool textured) override;
    void renderOutline() override;

    // 8 floats, or null for the default coordinates.
    float *customUVs = nullptr;
};

#endif
