#include "CCRenderer.h"

#include "CCOpenGL.h"

#include <stdio.h>

void CCCheckGLError(const char *file, int line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        printf("OpenGL error 0x%x\n", error);
    }
    CCAssert(error == GL_NO_ERROR, file, line);
}

void CCRenderer::clear()
{
    glClear(clearColourBuffer ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);
}

bool CCRenderer::setup(bool clearColour)
{
    if (!setupDevice())
    {
        return false;
    }
    updateScreenSize();
    clearColourBuffer = clearColour;
    return true;
}

void CCRenderer::setupOpenGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
}

void CCRenderer::updateScreenSize()
{
    refreshScreenSize();
    inverseScreenWidth = screenWidth > 0.0f ? 1.0f / screenWidth : 0.0f;
    inverseScreenHeight = screenHeight > 0.0f ? 1.0f / screenHeight : 0.0f;
    aspectRatio = screenHeight > 0.0f ? screenWidth / screenHeight : 1.0f;
}
