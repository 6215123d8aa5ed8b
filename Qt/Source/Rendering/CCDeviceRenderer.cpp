#include "CCDeviceRenderer.h"

#include "CCGLView.h"

void CCDeviceRenderer::refreshScreenSize()
{
    if (gView == nullptr)
    {
        return;
    }
    // Viewports and buffers are in device pixels: at 200 % scaling the surface is twice the
    // widget's logical size.
    screenWidth = static_cast<float>(gView->pixelWidth());
    screenHeight = static_cast<float>(gView->pixelHeight());
}
