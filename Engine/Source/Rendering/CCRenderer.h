// The engine side of the renderer: screen size and frame clearing.
#ifndef CCRENDERER_H
#define CCRENDERER_H

#include "Tools/CCBaseTypes.h"

class CCRenderer
{
public:
    virtual ~CCRenderer() = default;

    virtual void clear();
    virtual void endFrame() {}
    virtual bool setupDevice() { return true; }
    // Re-reads the size of the drawing surface in pixels.
    virtual void refreshScreenSize() = 0;

    bool setup(bool clearColour);
    void setupOpenGL();
    void updateScreenSize();

    float screenWidth = 0.0f, screenHeight = 0.0f;
    float inverseScreenWidth = 0.0f, inverseScreenHeight = 0.0f;
    float aspectRatio = 1.0f;
    bool clearColourBuffer = true;
};

// Stops the process when OpenGL reports an error (set-up steps check after each stage).
void CCCheckGLError(const char *file, int line);

#endif
