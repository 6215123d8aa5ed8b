#include "CCPrimitives.h"

#include "CCEngine.h"
#include "CCOpenGL.h"
#include "CCRenderer.h"
#include "CCTextureManager.h"

#include <stdlib.h>

static const char *primitivesFile = "../../Engine/Source/Rendering/CCPrimitives.cpp";

CCPrimitiveBase::~CCPrimitiveBase()
{
    // A destructor does not dispatch to subclasses, so only the base's data is released here.
    // After an earlier destroy() the pointers are null, and freeing them again does nothing.
    CCPrimitiveBase::destroy();
}

void CCPrimitiveBase::destroy()
{
    free(vertices);
    vertices = nullptr;
    free(normals);
    normals = nullptr;
    delete textureInfo;
    textureInfo = nullptr;
}

void CCPrimitiveBase::setTexture(const char *name, CCResourceType resourceType, bool mipmap, bool load,
                                 bool alwaysResident)
{
    CCTextureManager *textureManager = gEngine != nullptr ? gEngine->textureManager : nullptr;
    if (textureManager == nullptr)
    {
        return;
    }
    if (textureInfo == nullptr)
    {
        textureInfo = new CCPrimitiveTextureInfo();
    }
    const int previous = textureInfo->primaryIndex;
    textureInfo->primaryIndex = textureManager->assignTextureIndex(name, resourceType, mipmap, load, alwaysResident);

    CCTextureHandle *handle = textureManager->getHandle(textureInfo->primaryIndex);
    if (handle->texture != nullptr)
    {
        textureInfo->standInIndex = 0;
        adjustTextureUVs();
        return;
    }
    // What was shown stays until the new picture is there.
    if (previous > 0 && previous != textureInfo->primaryIndex && textureManager->isLoaded(previous))
    {
        textureInfo->standInIndex = previous;
    }

    // The picture arrives later; the primitive may be gone by then.
    class TextureLoadedCallback : public CCLambdaCallback
    {
    public:
        explicit TextureLoadedCallback(CCPrimitiveBase *primitive) : primitive(primitive), reference(primitive) {}
        void run() override
        {
            // The reference tells whether the primitive still exists; the raw pointer may be used
            // only after this check.
            if (reference.isActive())
            {
                // Reads the primary index of this moment, so a callback from a picture that has
                // since been replaced fits the coordinates to the current texture, or does nothing
                // while that one is not loaded.
                primitive->adjustTextureUVs();
            }
        }

    private:
        CCPrimitiveBase *primitive;
        CCLazyReference reference;
    };
    handle->onLoad.add(new TextureLoadedCallback(this));
}

void CCPrimitiveBase::render()
{
    CCTextureManager *textureManager = gEngine != nullptr ? gEngine->textureManager : nullptr;
    if (textureManager != nullptr)
    {
        if (textureInfo != nullptr && textureInfo->primaryIndex > 0)
        {
            if (textureManager->bindTexture(textureInfo->primaryIndex))
            {
                CCAssert(textureInfo->secondaryIndex <= 0 || textureInfo->secondaryIndex != textureInfo->primaryIndex,
                         primitivesFile, __LINE__);
                textureInfo->standInIndex = 0;
                renderVertices(true);
                return;
            }
            if (textureInfo->standInIndex > 0 && textureManager->bindLoadedTexture(textureInfo->standInIndex))
            {
                renderVertices(true);
                return;
            }
        }
        else if (frameBufferId < 0)
        {
            textureManager->bindTexture(0);
        }
        else if (gEngine->renderer != nullptr)
        {
            gEngine->renderer->frameBufferManager.bindFrameBufferTexture(frameBufferId);
        }
    }
    renderVertices(false);
}

CCPrimitiveSquare::CCPrimitiveSquare()
{
    vertices = static_cast<float *>(malloc(sizeof(float) * 12));
    CCAssert(vertices != nullptr, primitivesFile, __LINE__);
    for (int i = 0; i < 12; ++i)
    {
        vertices[i] = 0.0f;
    }
}

CCPrimitiveSquare::~CCPrimitiveSquare()
{
    // The base destructor cannot reach this class's destroy(), so the coordinates are freed here
    // for a square deleted without it.
    free(customUVs);
    customUVs = nullptr;
}

void CCPrimitiveSquare::destroy()
{
    free(customUVs);
    customUVs = nullptr;
    CCPrimitiveBase::destroy();
}

void CCPrimitiveSquare::setup(float width, float height, float z)
{
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    setupPoints(-halfWidth, halfWidth, -halfHeight, halfHeight, z, z);
}

void CCPrimitiveSquare::setupPoints(float left, float right, float bottom, float top, float bottomZ, float topZ)
{
    // After destroy() there is no vertex array left to write to.
    if (vertices == nullptr)
    {
        return;
    }
    const float points[12] = {
        left, bottom, bottomZ, right, bottom, bottomZ, left, top, topZ, right, top, topZ,
    };
    for (int i = 0; i < 12; ++i)
    {
        vertices[i] = points[i];
    }
}

void CCPrimitiveSquare::adjustTextureUVs()
{
    CCTextureManager *textureManager = gEngine != nullptr ? gEngine->textureManager : nullptr;
    if (textureManager == nullptr || textureInfo == nullptr)
    {
        return;
    }
    CCTextureHandle *handle = textureManager->getHandle(textureInfo->primaryIndex);
    const CCTextureBase *texture = handle != nullptr ? handle->texture : nullptr;
    if (texture == nullptr || texture->allocatedWidth == 0 || texture->allocatedHeight == 0)
    {
        return;
    }
    // A picture that fills its whole allocation needs no cropping.
    if (texture->imageWidth == texture->allocatedWidth && texture->imageHeight == texture->allocatedHeight)
    {
        return;
    }
    const float w = static_cast<float>(texture->imageWidth) / static_cast<float>(texture->allocatedWidth);
    const float h = static_cast<float>(texture->imageHeight) / static_cast<float>(texture->allocatedHeight);
    if (customUVs == nullptr)
    {
        customUVs = static_cast<float *>(malloc(sizeof(float) * 8));
        CCAssert(customUVs != nullptr, primitivesFile, __LINE__);
    }
    // Same vertex order as the strip, with the first image row at v = 0 on the top edge. A 300 x
    // 200 picture in a 512 x 256 texture gives w = 0.586 and h = 0.781, so the padding to the
    // right and below is not shown.
    const float uvs[8] = {0.0f, h, w, h, 0.0f, 0.0f, w, 0.0f};
    for (int i = 0; i < 8; ++i)
    {
        customUVs[i] = uvs[i];
    }
}

void CCPrimitiveSquare::renderVertices(bool)
{
    if (customUVs != nullptr)
    {
        GLTexCoordPointer(customUVs);
    }
    else
    {
        GLSetDefaultTexCoords();
    }
    // The uniforms have to match the top of the matrix stack before the draw call, since stack
    // operations alone do not upload anything.
    GLUpdateMatrices();
    GLVertexPointer(3, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCPrimitiveSquare::renderOutline()
{
    // Walks the edge of the strip's corners: bottom-left, bottom-right, top-right, top-left and
    // back. Plain strip order would draw a diagonal.
    static const GLubyte outlineIndices[5] = {0, 1, 3, 2, 0};
    GLUpdateMatrices();
    GLVertexPointer(3, GL_FLOAT, 0, vertices);
    glDrawElements(GL_LINE_STRIP, 5, GL_UNSIGNED_BYTE, outlineIndices);
}
