#include "CCWidgetButton.h"

#include "CCEngine.h"
#include "Rendering/CCOpenGL.h"
#include "Rendering/CCRenderer.h"
#include "Rendering/CCTextureFontPage.h"
#include "Rendering/CCTextureManager.h"
#include "Tools/CCControls.h"

#include <string.h>

const char CCWidgetButton::emptyText[1] = {0};

CCWidgetButton::CCWidgetButton() : text(emptyText)
{
}

void CCWidgetButton::destruct()
{
    delete textColour;
    textColour = nullptr;
    CCWidgetBase::destruct();
}

CCTextureFontPage *CCWidgetButton::Font()
{
    if (gEngine == nullptr || gEngine->textureManager == nullptr || gEngine->textureManager->fontPages.length == 0)
    {
        return nullptr;
    }
    return gEngine->textureManager->fontPages.items[0];
}

bool CCWidgetButton::handleTouch(const CCScreenTouches &touch, int released)
{
    if (enabled && touchEnabled && drawPass)
    {
        const float x = touch.position[0], y = touch.position[1];
        const bool inside = x >= bounds[0] && x <= bounds[2] && y >= bounds[1] && y <= bounds[3];
        if (inside || dragging)
        {
            if (draggable)
            {
                setPosition(x + dragOffset[0], y - dragOffset[1]);
                dragging = true;
                onDrag.run();
            }
            if (!pressed && onPress.isSet())
            {
                onPress.run();
                pressed = true;
            }
            if (released == releaseFlag)
            {
                dragging = false;
                onRelease.run();
                touchFinished();
            }
            return true;
        }
    }
    // A button that cannot take the touch, or that the finger has left, lets go of its press.
    touchFinished();
    return false;
}

bool CCWidgetButton::touchFinished()
{
    if (pressed)
    {
        pressed = false;
        onPressEnd.run();
    }
    return false;
}

bool CCWidgetButton::update(const CCTime &time)
{
    if (!CCWidgetBase::update(time))
    {
        return false;
    }
    if (textColour != nullptr)
    {
        CCToTarget(textColour->alpha, textTargetAlpha, time.delta);
    }
    if (!textHeightReached)
    {
        CCToTarget(textHeight, textTargetHeight, 3.0f * time.delta);
        textHeightReached = textHeight == textTargetHeight;
    }
    else if (textPulse)
    {
        CCToTarget(textHeight, textPulseHeight, 3.0f * time.delta);
    }
    return true;
}

void CCWidgetButton::refreshBounds()
{
    CCWidgetBase::refreshBounds();
    // Vertical text measures scale by the aspect ratio, like the heights of widgets, so that
    // glyphs keep their shape on screen.
    const float aspect = ScreenAspectRatio();
    if (textCentred)
    {
        textPosition[0] = position[0];
        textPosition[1] = position[1] - textHalfSize[1] * aspect;
    }
    else
    {
        textPosition[0] = textAnchor[0] * size[0] * 2.0f + bounds[0];
        textPosition[1] = textAnchor[1] * size[1] * 2.0f + bounds[1];
    }
    textPosition[1] += textHalfSize[1] * 2.0f * aspect;
}

void CCWidgetButton::renderText(float offsetX, float offsetY, float height) const
{
    CCTextureFontPage *font = Font();
    if (font == nullptr)
    {
        return;
    }
    const float aspect = ScreenAspectRatio();
    // A text growing or shrinking (a pulse) keeps the middle of the box it was laid out in.
    const float middle = textPosition[1] - textHalfSize[1] * aspect;
    const float drawnHeight = font->getHeight(text, textLength, height);
    GLPushMatrix();
    GLTranslatef(textPosition[0] + offsetX, middle - drawnHeight * 0.5f * aspect + offsetY, 0.0f);
    GLScalef(1.0f, aspect, 1.0f);
    font->renderText2D(text, textLength, 0.0f, 0.0f, textCentred, height);
    GLPopMatrix();
}

bool CCWidgetButton::render(bool pass)
{
    if (!CCWidgetBase::render(pass))
    {
        return false;
    }
    if (textLength == 0 || textHeight <= 0.0f)
    {
        return true;
    }
    const CCColour drawColour = textColour != nullptr ? *textColour : CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    if (drawColour.alpha <= 0.0f)
    {
        return true;
    }
    CCRenderer *renderer = gEngine != nullptr ? gEngine->renderer : nullptr;
    if (renderer != nullptr)
    {
        renderer->setShader("alphacolour");
    }
    if (textShadow && renderer != nullptr)
    {
        // Under the text, one device pixel lower right.
        GLColor4f(0.0f, 0.0f, 0.0f, 0.25f);
        renderText(renderer->inverseScreenWidth, renderer->inverseScreenHeight, textHeight);
    }
    GLColor4f(drawColour);
    renderText(0.0f, 0.0f, textHeight);
    if (renderer != nullptr)
    {
        renderer->setShader("basic");
    }
    return true;
}

void CCWidgetButton::setText(const char *newText, float height)
{
    text = newText != nullptr ? newText : emptyText;
    textLength = static_cast<int>(strlen(text));
    textHeight = textTargetHeight = textPulseHeight = height;
    textHeightReached = false;
    CCTextureFontPage *font = Font();
    if (font != nullptr)
    {
        textHalfSize[0] = font->getWidth(text, textLength, height) * 0.5f;
        textHalfSize[1] = font->getHeight(text, textLength, height) * 0.5f;
    }
    else
    {
        textHalfSize[0] = textHalfSize[1] = 0.0f;
    }
    refreshBounds();
}

void CCWidgetButton::setTextFitted(const char *newText, float height, float widthFactor, float heightFactor)
{
    setText(newText, height);
    setSize(widthFactor * textHalfSize[0], heightFactor * textHalfSize[1], true);
    refreshBounds();
}

void CCWidgetButton::setTextColour(float r, float g, float b, float a)
{
    if (textColour == nullptr)
    {
        textColour = new CCColour();
    }
    *textColour = CCColour(r, g, b, a);
    textTargetAlpha = a;
}

void CCWidgetButton::setTextAlpha(float alpha, bool target)
{
    if (textColour == nullptr)
    {
        textColour = new CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    textTargetAlpha = alpha;
    if (!target)
    {
        textColour->alpha = alpha;
    }
}
