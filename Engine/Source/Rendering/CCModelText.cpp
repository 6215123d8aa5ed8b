/*
 * Shows a string through one text primitive and fades its colour. The colour setters do not start
 * a fade themselves: they store the target and a pointer to the model's own colour and raise a
 * pending flag. The next update() hands these to the interpolator and steps it, so the fade moves
 * only while update() is being called. The primitive does not exist until the first setText(), and
 * the other setters and the measuring methods allow for that.
 */
#include "CCModelText.h"

#include "CCEngine.h"
#include "CCTextureFontPage.h"
#include "CCTextureManager.h"
#include "Objects/CCTile3DButton.h"

static const char *modelTextFile = "../../Engine/Source/Rendering/CCModelText.cpp";

static CCTextureFontPage *findFont(const char *name)
{
    if (gEngine == nullptr || gEngine->textureManager == nullptr || name == nullptr)
    {
        return nullptr;
    }
    return gEngine->textureManager->getFont(name);
}

CCPrimitiveText::CCPrimitiveText(const char *newText, float newHeight) : text(newText), height(newHeight)
{
}

void CCPrimitiveText::setFont(const char *name)
{
    CCTextureFontPage *page = findFont(name);
    CCAssert(page != nullptr, modelTextFile, __LINE__, "Font not loaded");
    if (page != nullptr)
    {
        font = page;
    }
}

void CCPrimitiveText::renderVertices(bool)
{
    if (font != nullptr && text.length > 0)
    {
        font->renderText3D(text.get(), text.length, 0.0f, 0.0f, 0.0f, height, centred);
    }
}

CCModelText::CCModelText(CCTile3DButton *tile)
{
    shader = "alphacolour";
    colourInterpolator.setDuration(0.5f);
    parent = tile;
}

void CCModelText::setParent(CCTile3DButton *tile)
{
    CCAssert(parent == nullptr || parent == tile, modelTextFile, __LINE__, "Text already belongs to a tile");
    parent = tile;
}

void CCModelText::setText(const char *text, float height, const char *font)
{
    if (primitive == nullptr)
    {
        setPosition(0.0f, 0.0f, 0.01f);
        setColour(CCColour(0.0f, 0.0f, 0.0f, 1.0f), false);
        primitive = new CCPrimitiveText(text, 10.0f);
        // Assigned directly, not through setFont(), so a missing default font raises no assertion
        // here. The font is then null, nothing is drawn, and width and height are reported as 0.
        primitive->font = findFont("HelveticaNeueLight");
        addPrimitive(primitive);
    }
    else
    {
        primitive->setText(text);
    }
    if (height != -1.0f)
    {
        primitive->height = height;
    }
    if (font != nullptr)
    {
        primitive->setFont(font);
    }
}

void CCModelText::setHeight(float height)
{
    if (primitive != nullptr)
    {
        primitive->height = height;
    }
}

void CCModelText::setFont(const char *font)
{
    if (primitive != nullptr)
    {
        primitive->setFont(font);
    }
}

float CCModelText::parentHalfWidth() const
{
    return parent != nullptr ? parent->collisionBounds.x : 0.0f;
}

void CCModelText::setCentred(bool centred)
{
    // The left edge is taken from the parent's bounds at this moment: with a half width of 50 the
    // text moves to x = -50. A later change of the tile's size needs another call.
    setPositionX(centred ? 0.0f : -parentHalfWidth());
    if (primitive != nullptr)
    {
        primitive->centred = centred;
    }
}

float CCModelText::getWidth() const
{
    if (primitive == nullptr || primitive->font == nullptr)
    {
        return 0.0f;
    }
    return primitive->font->getWidth(primitive->text.get(), primitive->text.length, primitive->height);
}

float CCModelText::getHeight() const
{
    if (primitive == nullptr || primitive->font == nullptr)
    {
        return 0.0f;
    }
    return primitive->font->getHeight(primitive->text.get(), primitive->text.length, primitive->height);
}

void CCModelText::setColour(const CCColour &newColour, bool interpolate)
{
    if (interpolate)
    {
        // The fade works on the model's own colour through a pointer, so a colour object has to
        // exist before it starts.
        if (colour == nullptr)
        {
            CCModelBase::setColour(CCColour());
        }
        colourTarget = newColour;
    }
    else
    {
        CCModelBase::setColour(newColour);
        // The target follows an immediate change too. Otherwise the next update() would aim the
        // interpolator at the older target and pull the colour away again.
        colourTarget = newColour;
    }
    colourTargetCurrent = colour;
    colourTargetPending = true;
}

void CCModelText::setColourAlpha(float alpha, bool interpolate)
{
    if (interpolate)
    {
        // Asking again for the alpha already aimed at changes nothing, so a caller may repeat the
        // request every frame without restarting the fade.
        if (colourTarget.alpha == alpha)
        {
            return;
        }
        if (colour == nullptr)
        {
            CCModelBase::setColour(CCColour());
        }
        colourTarget.alpha = alpha;
        colourTargetCurrent = colour;
        colourTargetPending = true;
        colourInterpolator.deleteCallbacks();
    }
    else
    {
        CCModelBase::setColourAlpha(alpha);
        // The base call above creates the colour if there was none, so it is not null here.
        colourTarget = *colour;
        colourTargetCurrent = colour;
        colourTargetPending = true;
    }
}

bool CCModelText::update(float delta)
{
    // Handed over once for each request; of several colour changes between two updates, only the
    // last target reaches the interpolator.
    if (colourTargetPending)
    {
        colourTargetPending = false;
        colourInterpolator.current = colourTargetCurrent;
        colourInterpolator.target = colourTarget;
        colourInterpolator.updating = true;
    }
    return colourInterpolator.update(delta);
}
