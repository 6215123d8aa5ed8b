// The concrete tile of the interface: a coloured or textured square with an optional line of
// text that grows into view, leans toward the finger and sinks while pressed, and reports its
// release only once the press animation has played out.
#ifndef CCTILE3DBUTTON_H
#define CCTILE3DBUTTON_H

#include "AI/CCInterpolators.h"
#include "Objects/CCTile3D.h"
#include "Tools/CCFileManager.h"

class CCModelBase;
class CCModelText;
class CCPrimitiveSquare;

class CCTile3DButton : public CCTile3D
{
public:
    // scene may be null.
    explicit CCTile3DButton(CCSceneBase *scene);

    void refreshModelMatrix() override;
    bool update(const CCTime &time) override;
    void renderModel(bool alpha) override;

    virtual void construct(CCSceneBase *scene);
    virtual void setTileSize(float width, float height);
    // height -1 keeps the current height.
    virtual void setText(const char *text, float height = -1.0f);
    virtual void setTextHeight(float height);
    bool handleTouch(const CCTouchLine &touchLine, CCSceneCollideable *hitObject, const CCVector3 &hitPosition,
                     const CCScreenTouches &touch, int touchAction) override;
    void trackTouch(float x, float y, const CCScreenTouches &touch, int touchAction) override;
    void touchMoved(float x, float y, const CCScreenTouches &touch, int touchAction) override;
    void touchEnded(int touchAction) override;
    void deliverRelease() override;

    // The text, if given, is as high as the tile.
    void setupTile(float width, float height, const char *text = nullptr);
    // A tile the size of its text.
    void setupTextTile(const char *text, float height, bool centred = true, bool showTile = false);
    // Sized by the picture's aspect; a picture that cannot be loaded counts as square and the
    // tile stays white.
    void setupTexturedWidth(float width, const char *texture, bool mipmap = false);
    void setupTexturedHeight(float height, const char *texture);
    // The tile must have a size first.
    void setTileTexture(const char *name, CCResourceType resourceType, bool mipmap = false, bool load = false);
    void setTileColour(const CCColour &colour, bool interpolate);
    void setTileColourAlpha(float alpha, bool interpolate);
    // onInterpolated is owned from here on.
    void setTileScale(const CCVector3 &scale, bool interpolate, CCLambdaCallback *onInterpolated = nullptr);

    const CCColour *getTileColour() const;

    bool readDepth = false;
    CCModelBase *tileModel = nullptr;
    CCPrimitiveSquare *tileSquare = nullptr;
    CCSceneObject *textObject = nullptr;
    CCModelText *textModel = nullptr;
    CCInterpolatorV3<CCInterpolatorSin2Curve> tileScaleInterpolator;
    bool touchSlideAllowed = false;
    bool touchRotationAllowed = false;
    CCInterpolatorListV3<CCInterpolatorLinear> touchRotationInterpolator;
    float touchRotationMagnitude = 0.0f;
    float touchRotationSpeed = 1.0f;
    float touchDepressRange = 1.0f;
    float touchDepressDepth = 3.0f;
    CCVector3 touchDepressPosition;
    CCInterpolatorListV3<CCInterpolatorSin2Curve> touchDepressInterpolator;
    CCInterpolatorLinearColour colourInterpolator;

private:
    // Picture aspect (width / height) of a packaged texture, or 0 when it cannot be loaded.
    static float textureAspect(const char *texture, bool mipmap);
};

#endif
