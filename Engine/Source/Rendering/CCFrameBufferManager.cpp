/*
 * Creates off-screen render targets, switches drawing between them and the screen, and deletes
 * them. A buffer is known by its position in the list, and `current` records which one is bound,
 * so that creating or deleting a buffer can leave drawing where it belongs. setup comes first,
 * since the way back to the screen goes through the renderer. The engine's texture manager is kept
 * informed when a buffer is made, bound or deleted.
 */
#include "CCFrameBufferManager.h"

#include "CCEngine.h"
#include "CCOpenGL.h"
#include "CCRenderer.h"
#include "CCTextureManager.h"

#include <QOpenGLFramebufferObject>

CCFrameBufferManager::CCFrameBufferManager()
{
    defaultFBO.name = "default";
}

CCFrameBufferManager::~CCFrameBufferManager()
{
    while (frameBuffers.length > 0)
    {
        CCFrameBufferObject *buffer = frameBuffers.items[frameBuffers.length - 1];
        frameBuffers.length--;
        delete buffer->frameBufferObject;
        delete buffer;
    }
    frameBuffers.clear();
}

void CCFrameBufferManager::setup(CCRenderer *owner)
{
    renderer = owner;
    renderer->getScreenSize(defaultFBO);
}

// Index -1 gives the screen's record; another index outside the list gives null, which the size
// getters turn into 0.
const CCFrameBufferObject *CCFrameBufferManager::record(int index) const
{
    if (index == -1)
    {
        return &defaultFBO;
    }
    return index >= 0 && index < frameBuffers.length ? frameBuffers.items[index] : nullptr;
}

float CCFrameBufferManager::getWidth(int index) const
{
    const CCFrameBufferObject *buffer = record(index);
    return buffer != nullptr ? static_cast<float>(buffer->width) : 0.0f;
}

float CCFrameBufferManager::getHeight(int index) const
{
    const CCFrameBufferObject *buffer = record(index);
    return buffer != nullptr ? static_cast<float>(buffer->height) : 0.0f;
}

// With duplicate names the earliest buffer wins. The -1 for "not found" is also the screen's
// index, so check it before using it as one.
int CCFrameBufferManager::findFrameBuffer(const char *name) const
{
    for (int i = 0; i < frameBuffers.length; ++i)
    {
        if (CCText::Equals(frameBuffers.items[i]->name.get(), name))
        {
            return i;
        }
    }
    return -1;
}

int CCFrameBufferManager::newFrameBuffer(const char *name, int size, bool depthBuffer, bool stencilBuffer)
{
    QOpenGLFramebufferObject::Attachment attachment = QOpenGLFramebufferObject::NoAttachment;
    if (depthBuffer)
    {
        // A stencil comes only combined with depth, so stencilBuffer has no effect unless
        // depthBuffer is set.
        attachment = stencilBuffer ? QOpenGLFramebufferObject::CombinedDepthStencil : QOpenGLFramebufferObject::Depth;
    }
    QOpenGLFramebufferObject *object = new QOpenGLFramebufferObject(size, size, attachment, GL_TEXTURE_2D, GL_RGBA8);
    CCAssert(object->isValid(), __FILE__, __LINE__, "Failed to create frame buffer\n");

    // Creating the object binds it; drawing goes on where it was until the buffer is bound.
    if (current >= 0)
    {
        frameBuffers.items[current]->frameBufferObject->bind();
    }
    else if (renderer != nullptr)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->screenFrameBuffer());
    }
    // Making the object's colour texture disturbs the texture binding as well, so that is put back
    // too.
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        gEngine->textureManager->rebindCurrentTexture();
    }

    CCFrameBufferObject *buffer = new CCFrameBufferObject();
    buffer->width = size;
    buffer->height = size;
    buffer->name = name;
    buffer->texture = object->texture();
    buffer->frameBufferObject = object;
    const int index = frameBuffers.length;
    frameBuffers.add(buffer);
    return index;
}

void CCFrameBufferManager::bindFrameBuffer(int index)
{
    // Binding the buffer already in use must not reach the code below, which would throw away what
    // has been drawn into it. Index -1 is ignored too: releaseFrameBuffer is the way back to the
    // screen.
    if (index == current || index < 0 || index >= frameBuffers.length)
    {
        return;
    }
    CCFrameBufferObject *buffer = frameBuffers.items[index];
    buffer->frameBufferObject->bind();
    current = index;

    // Fresh storage for this render; the texture cache is told the truth again afterwards.
    glBindTexture(GL_TEXTURE_2D, buffer->texture);
    // Null data leaves the pixels undefined, so the caller has to clear or cover the whole buffer.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, buffer->width, buffer->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        gEngine->textureManager->rebindCurrentTexture();
    }
    else
    {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void CCFrameBufferManager::releaseFrameBuffer()
{
    if (current >= 0)
    {
        frameBuffers.items[current]->frameBufferObject->release();
        // The screen is the view's own frame buffer object, not necessarily 0.
        if (renderer != nullptr)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, renderer->screenFrameBuffer());
        }
    }
    current = -1;
}

void CCFrameBufferManager::bindFrameBufferTexture(int index)
{
    if (index < 0 || index >= frameBuffers.length || gEngine == nullptr || gEngine->textureManager == nullptr)
    {
        return;
    }
    gEngine->textureManager->bindGLTexture(frameBuffers.items[index]->texture);
}

void CCFrameBufferManager::deleteFrameBuffer(int index)
{
    if (index < 0 || index >= frameBuffers.length)
    {
        return;
    }
    if (index == current)
    {
        // The release finds the buffer through `current`, so it has to run while the record is
        // still in the list.
        releaseFrameBuffer();
    }
    CCFrameBufferObject *buffer = frameBuffers.items[index];
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        // GL may give a deleted texture's name to a new texture, so the manager drops the name
        // before the object goes.
        gEngine->textureManager->forgetGLTexture(buffer->texture);
    }
    delete buffer->frameBufferObject;
    delete buffer;
    frameBuffers.removeAt(index);
    // Positions after the removed one move down by one, the bound one with them.
    if (current > index)
    {
        // With buffer 2 bound, deleting buffer 0 makes the bound one buffer 1.
        current--;
    }
}
