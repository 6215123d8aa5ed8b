// A widget with a line of text and plain C callbacks for press, drag, press end and release.
#ifndef CCWIDGETBUTTON_H
#define CCWIDGETBUTTON_H

#include "Widgets/CCWidgetBase.h"

class CCTextureFontPage;

class CCWidgetButton : public CCWidgetBase
{
public:
    CCWidgetButton();

    void destruct() override;
    // The touch's position is in the view's fractions; released equal to releaseFlag ends the
    // press.
    bool handleTouch(const CCScreenTouches &touch, int released) override;
    bool update(const CCTime &time) override;
    bool render(bool pass) override;
    bool touchFinished() override;
    void refreshBounds() override;
    bool isDragging() override { return dragging; }

    // The text is the caller's and must outlive the button (null for none). The height is in
    // fractions of the view's width, like the widths of widgets.
    void setText(const char *text, float height);
    // The text, then a size of widthFactor x and heightFactor x the text's half extents.
    void setTextFitted(const char *text, float height, float widthFactor, float heightFactor);
    // Also the alpha the text fades to.
    void setTextColour(float r, float g, float b, float a);
    // target: fade to alpha at one unit per second; otherwise at once.
    void setTextAlpha(float alpha, bool target);

    // The font every widget text is measured and drawn with: the first loaded page.
    static CCTextureFontPage *Font();

    CCWidgetCallback onRelease;
    CCWidgetCallback onDrag;
    CCWidgetCallback onPress;
    CCWidgetCallback onPressEnd;

    const char *text;
    int textLength = 0;
    bool textShadow = false;
    bool textCentred = true;
    // Where the text's top left sits when not centred, as factors of the widget's full size
    // from its top left corner.
    float textAnchor[2] = {0.0f, 0.0f};
    bool touchEnabled = true;
    bool draggable = false;
    float textTargetHeight = 0.0f;
    float textPulseHeight = 0.0f;
    bool textPulse = false;
    // Where the bottom of the text's first line starts (its middle when centred).
    float textPosition[2] = {0.0f, 0.0f};
    // Half the text's measured width and height at textHeight, in fractions of the view's width.
    float textHalfSize[2] = {0.0f, 0.0f};
    float textHeight = 0.0f;
    bool textHeightReached = false;
    int releaseFlag = 1;
    bool dragging = false;
    bool pressed = false;
    float dragOffset[2] = {0.0f, 0.0f};
    // Owned; null draws white.
    CCColour *textColour = nullptr;
    float textTargetAlpha = 1.0f;

private:
    static const char emptyText[1];
    void renderText(float offsetX, float offsetY, float size) const;
};

#endif
