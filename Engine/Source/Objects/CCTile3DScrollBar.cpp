#include "CCTile3DScrollBar.h"

#include "Rendering/CCModelBase.h"
#include "Tools/CCCameraAppUI.h"

#include <math.h>

CCTile3DScrollBar::CCTile3DScrollBar(CCSceneBase *scene) : CCTile3DButton(scene)
{
    drawOrder = 202;
    setTileColour(CCColour(0.25f, 0.25f, 0.25f, 0.0f), false);
}

void CCTile3DScrollBar::setScrollRange(float lookAtY, float visibleWidth, float visibleHeight, float maxY, float minY)
{
    scrollMax = maxY;
    scrollMin = minY;
    // The visible height times the visible share of the whole content. Content no taller than
    // the view (or limits given the wrong way round) shows a full-height bar.
    float length = visibleHeight;
    const float contentHeight = (maxY + visibleHeight * 0.5f) - (minY - visibleHeight * 0.5f);
    if (maxY > minY && contentHeight > 0.0f)
    {
        length = visibleHeight * visibleHeight / contentHeight;
    }
    if (!(length > 0.0f) || !isfinite(length))
    {
        length = 0.0f;
    }
    setTileSize(1.0f, length);
    updatePosition(lookAtY, visibleWidth, visibleHeight);
}

void CCTile3DScrollBar::setScrollRange(const CCCameraAppUI *camera, float maxY, float minY)
{
    setScrollRange(camera->currentLookAt.y, camera->cameraVisibleWidth, camera->cameraVisibleHeight, maxY, minY);
}

void CCTile3DScrollBar::updatePosition(float lookAtY, float visibleWidth, float visibleHeight)
{
    if (!enabled)
    {
        return;
    }
    // Where the view is between the top (0) and the bottom (1) of the content; a list that
    // does not scroll keeps its bar at the top.
    const float range = scrollMax - scrollMin;
    const float along = range > 0.0f ? (scrollMax - lookAtY) / range : 0.0f;
    setPosition(visibleWidth * 0.5f - collisionBounds.x,
                lookAtY + visibleHeight * 0.5f - collisionBounds.y - along * (visibleHeight - collisionSize.height),
                0.0f);
    moved();
}

void CCTile3DScrollBar::updatePosition(const CCCameraAppUI *camera)
{
    updatePosition(camera->currentLookAt.y, camera->cameraVisibleWidth, camera->cameraVisibleHeight);
}

namespace
{
// Fades the bar out once it has flashed up, if it still exists by then.
class ColourCallback : public CCLambdaCallback
{
public:
    explicit ColourCallback(CCTile3DScrollBar *bar) : bar(bar), reference(bar) {}
    void run() override
    {
        if (reference.isActive())
        {
            bar->fadeOut();
        }
    }

private:
    CCTile3DScrollBar *bar;
    CCLazyReference reference;
};
} // namespace

void CCTile3DScrollBar::moved()
{
    if (colourInterpolator.target.alpha != 0.85f)
    {
        colourInterpolator.target.alpha = 0.85f;
        colourInterpolator.updating = true;
        colourInterpolator.deleteCallbacks();
    }
    colourInterpolator.onInterpolated.add(new ColourCallback(this));
    colourInterpolator.setDuration(0.1f);
}

void CCTile3DScrollBar::fadeOut()
{
    if (colourInterpolator.target.alpha != 0.0f)
    {
        colourInterpolator.target.alpha = 0.0f;
        colourInterpolator.updating = true;
        colourInterpolator.deleteCallbacks();
    }
    colourInterpolator.setDuration(2.0f);
}
