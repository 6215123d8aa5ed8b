// A view of the world drawn into a rectangle of the screen or of a frame buffer.
#ifndef CCCAMERABASE_H
#define CCCAMERABASE_H

#include "Tools/CCBaseTypes.h"

class CCCameraBase
{
public:
    virtual ~CCCameraBase() = default;

    // Sets the view for this frame; the engine calls it after making the camera current.
    virtual void update() {}
    void refreshViewport() {}
    void applyViewport() {}

    bool enabled = true;
    int index = 0;
    int frameBufferId = -1;
    bool updating = true;
};

#endif
