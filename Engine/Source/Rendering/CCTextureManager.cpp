#include "CCTextureManager.h"

#include "CCEngine.h"
#include "CCOpenGL.h"
#include "CCRenderer.h"
#include "Rendering/CCGlyphAtlas.h"
#include "Rendering/CCTextureFontPage.h"
#include "Rendering/CCTexturePNG.h"
#include "Tools/CCCameraBase.h"

float CCTextureManager::LoadPeriod = 0.05f;
int CCTextureManager::MaxLoadsPerPeriod = 2;

static float engineLifetime()
{
    return gEngine != nullptr ? gEngine->time.lifetime : 0.0f;
}

CCTextureHandle::~CCTextureHandle()
{
    delete texture;
    texture = nullptr;
    CCDeleteList(onLoad);
}

CCTextureManager::CCTextureManager()
{
    GLSetDefaultTexCoords();
}

CCTextureManager::~CCTextureManager()
{
    CCDeleteList(textureHandles);
    CCDeleteList(fontPages);
    delete glyphAtlas;
}

void CCTextureManager::loadWhiteTexture()
{
    assignTextureIndex("Resources/Textures/white.png", Resource_Packaged, false, true, true);
    bindTexture(0);
}

void CCTextureManager::loadFont(const char *name)
{
    if (getFont(name) != nullptr)
    {
        return;
    }
    CCTextureFontPageFile *page = new CCTextureFontPageFile(name);
    CCText path("Resources/Fonts/");
    path += name;
    page->load(path.get(), Resource_Packaged, true);
    fontPages.add(page);
}

CCGlyphAtlas *CCTextureManager::getGlyphAtlas()
{
    if (glyphAtlas == nullptr)
    {
        glyphAtlas = new CCGlyphAtlas();
    }
    return glyphAtlas;
}

CCTextureFontPage *CCTextureManager::getFont(const char *name) const
{
    for (int i = 0; i < fontPages.length; ++i)
    {
        if (CCText::Equals(fontPages.items[i]->getName(), name))
        {
            return fontPages.items[i];
        }
    }
    return nullptr;
}

int CCTextureManager::assignTextureIndex(const char *filename, CCResourceType resourceType, bool mipmap, bool load,
                                         bool alwaysResident)
{
    CCTextureHandle *handle = nullptr;
    int index = -1;
    for (int i = 0; i < textureHandles.length; ++i)
    {
        if (CCText::Equals(textureHandles.items[i]->filename.get(), filename))
        {
            handle = textureHandles.items[i];
            index = i;
            break;
        }
    }

    if (handle != nullptr)
    {
        if (!load || handle->texture != nullptr)
        {
            return index;
        }
    }
    else
    {
        handle = new CCTextureHandle(filename, resourceType);
        index = textureHandles.length;
        textureHandles.add(handle);
    }

    if (mipmap)
    {
        handle->mipmap = true;
    }
    if (alwaysResident || load)
    {
        handle->alwaysResident = true;
        loadTexture(handle);
    }
    return index;
}

bool CCTextureManager::loadTexture(CCTextureHandle *handle)
{
    CCTexturePNG *texture = new CCTexturePNG();
    if (!texture->loadAndCreate(handle->filename.get(), handle->resourceType, handle->mipmap))
    {
        delete texture;
        handle->loadable = false;
        return false;
    }

    texturesLoaded++;
    totalUsedTextureSize += static_cast<unsigned>(texture->allocatedBytes);
    if (totalUsedTextureSize > EvictAbove)
    {
        evictTextures();
    }
    handle->texture = texture;
    return true;
}

void CCTextureManager::unloadTexture(CCTextureHandle *handle)
{
    totalUsedTextureSize -= static_cast<unsigned>(handle->texture->allocatedBytes);
    texturesLoaded--;
    delete handle->texture;
    handle->texture = nullptr;
}

void CCTextureManager::evictTextures()
{
    const float now = engineLifetime();
    while (totalUsedTextureSize > EvictTo)
    {
        CCTextureHandle *oldest = nullptr;
        float oldestAge = 0.0f;
        for (int i = 1; i < textureHandles.length; ++i)
        {
            CCTextureHandle *candidate = textureHandles.items[i];
            if (candidate->texture == nullptr || candidate->alwaysResident)
            {
                continue;
            }
            const float age = now - candidate->lastTimeBound;
            if (oldest == nullptr || age > oldestAge)
            {
                oldest = candidate;
                oldestAge = age;
            }
        }
        // Everything left is resident or being loaded: run over budget rather than refuse the
        // picture, so a single large photo never stops the program.
        if (oldest == nullptr)
        {
            return;
        }
        unloadTexture(oldest);
    }
}

bool CCTextureManager::bindTexture(int index)
{
    CCTextureHandle *handle = index >= 0 && index < textureHandles.length ? textureHandles.items[index] : nullptr;
    if (handle == nullptr || !handle->loadable)
    {
        if (index != 0 && textureHandles.length > 0 && textureHandles.items[0]->loadable)
        {
            bindTexture(0);
        }
        return false;
    }

    if (handle->texture == nullptr)
    {
        if (loadsThisPeriod >= MaxLoadsPerPeriod)
        {
            loadsDeferred++;
        }
        if (loadsThisPeriod >= MaxLoadsPerPeriod || !loadTexture(handle))
        {
            if (index != 0)
            {
                bindTexture(0);
            }
            return false;
        }
        loadsThisPeriod++;
        loadDelay = LoadPeriod;

        CCList<CCLambdaCallback *> callbacks;
        handle->onLoad.moveTo(callbacks);
        for (int i = 0; i < callbacks.length; ++i)
        {
            callbacks.items[i]->run();
        }
        CCDeleteList(callbacks);
    }

    handle->lastTimeBound = engineLifetime();
    bindGLTexture(handle->texture->glName);
    return true;
}

CCTextureBase *CCTextureManager::getTexture(int index)
{
    CCTextureHandle *handle = getHandle(index);
    if (handle == nullptr)
    {
        return nullptr;
    }
    if (handle->texture == nullptr && handle->loadable)
    {
        loadTexture(handle);
    }
    return handle->texture;
}

CCTextureBase *CCTextureManager::getTexture(const char *filename, CCResourceType resourceType)
{
    return getTexture(assignTextureIndex(filename, resourceType, false, false, false));
}

CCTextureHandle *CCTextureManager::getHandle(int index)
{
    return index >= 0 && index < textureHandles.length ? textureHandles.items[index] : nullptr;
}

void CCTextureManager::bindGLTexture(unsigned name)
{
    if (name != currentGLTexture)
    {
        currentGLTexture = name;
        glBindTexture(GL_TEXTURE_2D, name);
    }
}

void CCTextureManager::rebindCurrentTexture()
{
    glBindTexture(GL_TEXTURE_2D, currentGLTexture);
}

void CCTextureManager::forgetGLTexture(unsigned name)
{
    if (name != 0 && name == currentGLTexture)
    {
        currentGLTexture = 0;
    }
}

void CCTextureManager::invalidateAllTextureHandles()
{
    for (int i = 0; i < textureHandles.length; ++i)
    {
        CCTextureHandle *handle = textureHandles.items[i];
        if (handle->texture != nullptr)
        {
            // The GL names went with the old context; in the new one the same numbers may
            // already belong to someone else, so they are not deleted here.
            handle->texture->glName = 0;
            unloadTexture(handle);
        }
    }
    if (glyphAtlas != nullptr)
    {
        glyphAtlas->forgetTexture();
    }
    // A new context has nothing bound.
    currentGLTexture = 0;
}

void CCTextureManager::updateLoadThrottle(float delta)
{
    bool cameraMoving = false;
    if (gEngine != nullptr)
    {
        for (int i = 0; i < gEngine->cameras.length; ++i)
        {
            if (gEngine->cameras.items[i]->moved)
            {
                cameraMoving = true;
                break;
            }
        }
    }
    LoadPeriod = cameraMoving ? 0.25f : 0.05f;
    MaxLoadsPerPeriod = cameraMoving ? 1 : 2;

    loadDelay -= delta;
    if (loadDelay <= 0.0f)
    {
        loadsThisPeriod = 0;
    }
}
