// The host side of the renderer: reads the GL view's surface.
#ifndef CCDEVICERENDERER_H
#define CCDEVICERENDERER_H

#include "Rendering/CCRenderer.h"

class CCDeviceRenderer : public CCRenderer
{
public:
    void refreshScreenSize() override;
};

#endif
