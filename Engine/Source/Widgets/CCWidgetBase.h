// The flat overlay layer: rectangles placed in fractions of the view (0..1 on both axes, origin
// top left) and drawn in 2D over the scene, gliding toward target positions, sizes and colours.
#ifndef CCWIDGETBASE_H
#define CCWIDGETBASE_H

#include "Tools/CCBaseTypes.h"
#include "Tools/CCFileManager.h"

struct CCTime;
struct CCScreenTouches;

// A plain C callback: a function and the two values it is called with.
typedef void (*CCWidgetFunction)(int first, int second);

struct CCWidgetCallback
{
    CCWidgetCallback() = default;
    CCWidgetCallback(CCWidgetFunction function, int first, int second)
        : function(function), first(first), second(second)
    {
    }

    bool isSet() const { return function != nullptr; }
    void run() const
    {
        if (function != nullptr)
        {
            function(first, second);
        }
    }
    void clear() { *this = CCWidgetCallback(); }

    CCWidgetFunction function = nullptr;
    int first = 0;
    int second = 0;
};

class CCWidgetBase : public CCBaseType
{
public:
    CCWidgetBase();
    ~CCWidgetBase() override;
    CCWidgetBase(const CCWidgetBase &) = delete;
    CCWidgetBase &operator=(const CCWidgetBase &) = delete;

    // Frees the texture coordinates and both colours.
    void destruct() override;
    virtual bool handleTouch(const CCScreenTouches &touch, int released);
    // False while disabled.
    virtual bool update(const CCTime &time);
    // Draws only when pass equals drawPass; true when something was drawn.
    virtual bool render(bool pass);
    // Sets size, target and default at once; the height times the screen's aspect ratio when
    // asked, so that equal numbers make a square on screen.
    virtual void setSize(float size, bool scaleByAspect);
    virtual bool touchFinished();
    virtual void refreshBounds();
    virtual bool isDragging() { return false; }

    void setSize(float width, float height, bool scaleByAspect);
    // A speed other than -1 replaces resizeSpeed.
    void setTargetSize(float size, bool scaleByAspect, float speed = -1.0f);
    void setTargetSize(float width, float height, bool scaleByAspect, float speed = -1.0f);
    void setPosition(float x, float y);
    void setTargetPosition(float x, float y);
    void setColour(const CCColour &colour);
    void setColourAlpha(float alpha);
    void setTargetColour(const CCColour &colour);
    void setTargetColourAlpha(float alpha);
    void setTexture(const char *name, CCResourceType resourceType);
    // Copied; null goes back to the default coordinates.
    void setTextureCoordinates(const float coordinates[8]);
    void disable();

    // Width over height of the screen, 1 without a renderer.
    static float ScreenAspectRatio();
    // The 2D state widgets draw in: the view's fractions with y down, no depth test, blending
    // on, no face culling. End2D puts back what Begin2D found.
    static void Begin2D();
    static void End2D();

    bool enabled = true;
    bool drawBackground = true;
    bool drawOutline = false;
    bool drawPass = true;

    // Screen units per second.
    float moveSpeed = 1.0f;
    float resizeSpeed = 0.5f;

    bool jitter = false;
    float jitterAmount = 0.005f;
    float jitterSpeed = 0.05f;
    float colourSpeed = 1.0f;

    CCWidgetCallback onMoved;

    // Owned; null for the default coordinates.
    float *textureCoordinates = nullptr;

    // Overlaps the view.
    bool inView = true;
    float position[2] = {0.5f, 0.5f};
    float targetPosition[2] = {0.5f, 0.5f};
    // Half extents.
    float size[2] = {0.05f, 0.05f};
    float targetSize[2] = {0.05f, 0.05f};
    float defaultSize[2] = {0.05f, 0.05f};
    // Left, top, right, bottom.
    float bounds[4] = {0.45f, 0.45f, 0.55f, 0.55f};

    // Owned; null draws in (1, 1, 1, 0.75).
    CCColour *colour = nullptr;
    // Owned; null means no colour animation.
    CCColour *targetColour = nullptr;

    // 0 draws untextured.
    int textureIndex = 0;

    float jitterOffset[2] = {0.0f, 0.0f};
    float jitterTarget[2] = {0.0f, 0.0f};

protected:
    // The rectangle at position with size, moved by (offsetX, offsetY).
    void renderRectangle(float offsetX, float offsetY, bool outline) const;
};

#endif
