// The render targets: the screen (index -1) and named off-screen frame buffers, each with a
// colour texture that a primitive can show.
#ifndef CCFRAMEBUFFERMANAGER_H
#define CCFRAMEBUFFERMANAGER_H

#include "Tools/CCBaseTypes.h"

class QOpenGLFramebufferObject;
class CCRenderer;

struct CCFrameBufferObject
{
    // Device pixels.
    int width = 0, height = 0;
    CCText name;
    // 0 for the screen.
    unsigned texture = 0;
    // Null for the screen.
    QOpenGLFramebufferObject *frameBufferObject = nullptr;
};

class CCFrameBufferManager
{
public:
    CCFrameBufferManager();
    ~CCFrameBufferManager();
    CCFrameBufferManager(const CCFrameBufferManager &) = delete;
    CCFrameBufferManager &operator=(const CCFrameBufferManager &) = delete;

    // Reads the screen size from the renderer's device into the default record.
    void setup(CCRenderer *renderer);

    float getWidth(int index) const;
    float getHeight(int index) const;
    int findFrameBuffer(const char *name) const;
    // A square buffer of size x size pixels; returns its index.
    int newFrameBuffer(const char *name, int size, bool depthBuffer, bool stencilBuffer);
    void bindFrameBuffer(int index);
    // Back to the screen.
    void releaseFrameBuffer();
    void bindFrameBufferTexture(int index);
    void deleteFrameBuffer(int index);

    CCFrameBufferObject defaultFBO;
    // The off-screen buffer now bound, or -1 for the screen.
    int current = -1;
    CCList<CCFrameBufferObject *> frameBuffers;

private:
    const CCFrameBufferObject *record(int index) const;
    CCRenderer *renderer = nullptr;
};

#endif
