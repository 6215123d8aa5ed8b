#include "CCTextureBase.h"

#include "CCEngine.h"
#include "CCOpenGL.h"
#include "CCTextureManager.h"

CCTextureBase::~CCTextureBase()
{
    if (glName != 0)
    {
        // A later texture may be given the same name; the bind cache must not think it bound.
        if (gEngine != nullptr && gEngine->textureManager != nullptr)
        {
            gEngine->textureManager->forgetGLTexture(glName);
        }
        const GLuint name = glName;
        glDeleteTextures(1, &name);
        glName = 0;
    }
}

void CCTextureBase::BindGLTexture(unsigned name)
{
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        gEngine->textureManager->bindGLTexture(name);
    }
    else
    {
        glBindTexture(GL_TEXTURE_2D, name);
    }
}

bool CCTextureBase::loadAndCreate(const char *path, CCResourceType resourceType, bool mipmap)
{
    return load(path, resourceType, mipmap) && createGLTexture();
}
