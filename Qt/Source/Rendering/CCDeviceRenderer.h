// The host side of the renderer: shader programs through Qt, and the GL view's surface.
#ifndef CCDEVICERENDERER_H
#define CCDEVICERENDERER_H

#include "Engine/Source/Rendering/CCRenderer.h"

class CCDeviceRenderer : public CCRenderer
{
public:
    ~CCDeviceRenderer() override;

    int uniformLocation(const char *name) override;
    bool loadShader(CCShader *shader) override;
    void getScreenSize(CCFrameBufferObject &screen) override;
    void refreshScreenSize() override;
    unsigned screenFrameBuffer() const override;

    // Put in front of every stage's source: defines away the precision qualifiers so that
    // sources written for OpenGL ES compile on desktop GL.
    static const char *const ShaderPrologue;
};

#endif
