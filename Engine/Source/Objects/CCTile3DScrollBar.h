// The thin indicator at the right edge of a scrolling list: kept in step with the scene's
// camera, it flashes into view while the list moves and fades away afterwards.
#ifndef CCTILE3DSCROLLBAR_H
#define CCTILE3DSCROLLBAR_H

#include "Objects/CCTile3DButton.h"

class CCCameraAppUI;

class CCTile3DScrollBar : public CCTile3DButton
{
public:
    explicit CCTile3DScrollBar(CCSceneBase *scene);

    // maxY: the look-at y at the top of the content; minY: at its bottom.
    void setScrollRange(float lookAtY, float visibleWidth, float visibleHeight, float maxY, float minY);
    void setScrollRange(const CCCameraAppUI *camera, float maxY, float minY);
    void updatePosition(float lookAtY, float visibleWidth, float visibleHeight);
    void updatePosition(const CCCameraAppUI *camera);

    void moved();
    void fadeOut();

    float scrollMax = 0.0f;
    float scrollMin = 0.0f;
};

#endif
