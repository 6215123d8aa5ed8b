/*
 * Keeps one overlay rectangle and animates it. Plain setters change a value together with its
 * target and so jump, while the target setters change the goal and leave update() to close the gap
 * over time. Changes to position or size go through refreshBounds(), whose inView flag decides
 * whether render() draws and whether the jitter runs. Drawing uses view fractions, so it belongs
 * between Begin2D() and End2D(), which share one saved state and therefore must not be nested.
 */
#include "CCWidgetBase.h"

#include "CCEngine.h"
#include "Rendering/CCOpenGL.h"
#include "Rendering/CCRenderer.h"
#include "Rendering/CCTextureManager.h"

#include <stdlib.h>
#include <string.h>

CCWidgetBase::CCWidgetBase()
{
    const float aspect = ScreenAspectRatio();
    // Scaling the half height by the aspect ratio makes the default a square on screen: at 1.5 it
    // is 0.075 of the height beside 0.05 of the width. The bounds must follow, as their initial
    // values assume 0.05 both ways.
    size[1] = targetSize[1] = defaultSize[1] = 0.05f * aspect;
    refreshBounds();
}

CCWidgetBase::~CCWidgetBase()
{
    CCWidgetBase::destruct();
}

// The pointers are nulled after freeing, so the destructor can run this again after an earlier
// call. The coordinates come from malloc and need free, the colours come from new.
void CCWidgetBase::destruct()
{
    free(textureCoordinates);
    textureCoordinates = nullptr;
    delete colour;
    colour = nullptr;
    delete targetColour;
    targetColour = nullptr;
}

float CCWidgetBase::ScreenAspectRatio()
{
    // A ratio of zero or less counts as unknown; used as a factor it would flatten heights to
    // nothing or turn them negative.
    if (gEngine == nullptr || gEngine->renderer == nullptr || gEngine->renderer->aspectRatio <= 0.0f)
    {
        return 1.0f;
    }
    return gEngine->renderer->aspectRatio;
}

bool CCWidgetBase::handleTouch(const CCScreenTouches &, int)
{
    return false;
}

bool CCWidgetBase::touchFinished()
{
    return false;
}

// Moves position, size and colour by speed times elapsed time, then reports arrival, then advances
// the jitter.
bool CCWidgetBase::update(const CCTime &time)
{
    if (!enabled)
    {
        return false;
    }

    bool moved = false;
    bool reshaped = false;
    for (int i = 0; i < 2; ++i)
    {
        // The |= evaluates its right side even when reshaped is already true; with || the first
        // change would hold up the remaining axes.
        reshaped |= CCToTarget(position[i], targetPosition[i], moveSpeed * time.delta);
        reshaped |= CCToTarget(size[i], targetSize[i], resizeSpeed * time.delta);
    }
    if (reshaped)
    {
        refreshBounds();
        moved = true;
    }
    if (colour != nullptr && targetColour != nullptr && *colour != *targetColour)
    {
        CCToTarget(*colour, *targetColour, colourSpeed * time.delta);
        moved = true;
    }

    // Needs movement in this same update, so a widget at rest doesn't repeat the call. The
    // callback stays set and runs again after a later glide. It must not delete the widget, whose
    // members are read below.
    if (moved && onMoved.isSet())
    {
        const bool colourArrived = colour == nullptr || targetColour == nullptr || *colour == *targetColour;
        if (colourArrived && position[0] == targetPosition[0] && position[1] == targetPosition[1] &&
            size[0] == targetSize[0] && size[1] == targetSize[1])
        {
            onMoved.run();
        }
    }

    if (inView && jitter)
    {
        // With the default amount and a half width of 0.05, targets run from 0 to 9 * 0.005 * 0.05
        // = 0.00225. They are not negative, so the copy shifts right and down.
        for (int i = 0; i < 2; ++i)
        {
            CCToTarget(jitterOffset[i], jitterTarget[i], jitterSpeed * time.delta);
            if (jitterOffset[i] == jitterTarget[i])
            {
                // Both axes use the width, so the shake is as large up and down as across.
                jitterTarget[i] = static_cast<float>(rand() % 10) * jitterAmount * size[0];
            }
        }
    }
    return true;
}

void CCWidgetBase::renderRectangle(float offsetX, float offsetY, bool outline) const
{
    // The y axis runs downwards, so bottom is the larger value.
    const float left = position[0] - size[0] + offsetX, right = position[0] + size[0] + offsetX;
    const float top = position[1] - size[1] + offsetY, bottom = position[1] + size[1] + offsetY;
    // Starting at the bottom left, as squares do, so that the default texture coordinates show a
    // picture the right way up.
    CCRenderRectangle(left, bottom, right, top, outline);
}

bool CCWidgetBase::render(bool pass)
{
    if (!inView || !enabled || pass != drawPass)
    {
        return false;
    }
    if (gEngine != nullptr && gEngine->renderer != nullptr)
    {
        gEngine->renderer->setShader("basic");
    }
    CCTextureManager *textureManager = gEngine != nullptr ? gEngine->textureManager : nullptr;

    const CCColour drawColour = colour != nullptr ? *colour : CCColour(1.0f, 1.0f, 1.0f, 0.75f);
    GLColor4f(drawColour);
    // Shader and colour are set by now, but neither the rectangle nor its outline is drawn; the
    // result is still true.
    if (!drawBackground)
    {
        return true;
    }

    if (textureManager != nullptr)
    {
        textureManager->bindTexture(textureIndex);
    }
    GLTexCoordPointer(textureCoordinates != nullptr ? textureCoordinates : GLDefaultTexCoords());
    renderRectangle(0.0f, 0.0f, false);

    if (drawOutline)
    {
        if (textureManager != nullptr)
        {
            // Texture 0 keeps the picture off the outline, which takes the fill's colour at half
            // brightness and the same alpha.
            textureManager->bindTexture(0);
        }
        if (colour != nullptr)
        {
            GLColor4f(colour->red * 0.5f, colour->green * 0.5f, colour->blue * 0.5f, colour->alpha);
        }
        else
        {
            GLColor4f(0.5f, 0.5f, 0.5f, 0.75f);
        }
        renderRectangle(0.0f, 0.0f, true);
    }

    // Draws a second, half transparent white copy over the steady one. The texture is bound again
    // because the outline may have replaced it.
    if (jitter)
    {
        if (textureManager != nullptr)
        {
            textureManager->bindTexture(textureIndex);
        }
        GLColor4f(1.0f, 1.0f, 1.0f, 0.5f);
        renderRectangle(jitterOffset[0], jitterOffset[1], false);
    }
    return true;
}

// Has to follow a direct write to position or size as well, or inView goes stale. Touching an edge
// is not enough: a right bound of exactly 0 is out of view.
void CCWidgetBase::refreshBounds()
{
    bounds[0] = position[0] - size[0];
    bounds[1] = position[1] - size[1];
    bounds[2] = position[0] + size[0];
    bounds[3] = position[1] + size[1];
    inView = bounds[3] > 0.0f && bounds[1] < 1.0f && bounds[2] > 0.0f && bounds[0] < 1.0f;
}

void CCWidgetBase::setSize(float newSize, bool scaleByAspect)
{
    setSize(newSize, newSize, scaleByAspect);
}

// Setting the target too stops a resize under way. The aspect ratio is read once here, so a later
// change of screen shape doesn't alter the stored height.
void CCWidgetBase::setSize(float width, float height, bool scaleByAspect)
{
    if (scaleByAspect)
    {
        height *= ScreenAspectRatio();
    }
    size[0] = targetSize[0] = defaultSize[0] = width;
    size[1] = targetSize[1] = defaultSize[1] = height;
    refreshBounds();
}

void CCWidgetBase::setTargetSize(float newSize, bool scaleByAspect, float speed)
{
    setTargetSize(newSize, newSize, scaleByAspect, speed);
}

void CCWidgetBase::setTargetSize(float width, float height, bool scaleByAspect, float speed)
{
    if (scaleByAspect)
    {
        height *= ScreenAspectRatio();
    }
    targetSize[0] = width;
    targetSize[1] = height;
    // The new speed stays in force for later resizes; defaultSize is left alone.
    if (speed != -1.0f)
    {
        resizeSpeed = speed;
    }
}

void CCWidgetBase::setPosition(float x, float y)
{
    position[0] = targetPosition[0] = x;
    position[1] = targetPosition[1] = y;
    refreshBounds();
}

void CCWidgetBase::setTargetPosition(float x, float y)
{
    targetPosition[0] = x;
    targetPosition[1] = y;
}

void CCWidgetBase::setColour(const CCColour &newColour)
{
    if (colour == nullptr)
    {
        colour = new CCColour();
    }
    *colour = newColour;
    // A colour set outright stops any fade that was under way.
    if (targetColour != nullptr)
    {
        *targetColour = newColour;
    }
}

// Changes the target's alpha too, so update() doesn't pull it back, while a fade of red, green and
// blue goes on.
void CCWidgetBase::setColourAlpha(float alpha)
{
    if (colour == nullptr)
    {
        colour = new CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    colour->alpha = alpha;
    if (targetColour != nullptr)
    {
        targetColour->alpha = alpha;
    }
}

void CCWidgetBase::setTargetColour(const CCColour &newColour)
{
    // update() fades only when both colours exist, so a widget without one starts from opaque
    // white.
    if (colour == nullptr)
    {
        colour = new CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (targetColour == nullptr)
    {
        targetColour = new CCColour();
    }
    *targetColour = newColour;
}

void CCWidgetBase::setTargetColourAlpha(float alpha)
{
    if (colour == nullptr)
    {
        colour = new CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (targetColour == nullptr)
    {
        // Copying the current colour keeps red, green and blue still while alpha fades; colour
        // must exist by this point. An existing target keeps its own.
        targetColour = new CCColour(*colour);
    }
    targetColour->alpha = alpha;
}

void CCWidgetBase::setTexture(const char *name, CCResourceType resourceType)
{
    if (gEngine == nullptr || gEngine->textureManager == nullptr)
    {
        return;
    }
    textureIndex = gEngine->textureManager->assignTextureIndex(name, resourceType, false, false, false);
}

void CCWidgetBase::setTextureCoordinates(const float coordinates[8])
{
    if (coordinates == nullptr)
    {
        free(textureCoordinates);
        textureCoordinates = nullptr;
        return;
    }
    // The block is allocated once and reused; the caller's array must hold eight floats, two for
    // each corner.
    if (textureCoordinates == nullptr)
    {
        textureCoordinates = static_cast<float *>(malloc(sizeof(float) * 8));
        CCAssert(textureCoordinates != nullptr, __FILE__, __LINE__);
    }
    memcpy(textureCoordinates, coordinates, sizeof(float) * 8);
}

// The targets remain, so setting enabled again resumes an unfinished glide, but without its
// callback.
void CCWidgetBase::disable()
{
    enabled = false;
    onMoved.clear();
}

namespace
{
struct Saved2DState
{
    bool depthTest = false;
    bool blend = false;
    bool projection = false;
    bool cullFace = false;
};
// There is one slot: a second Begin2D() before End2D() would overwrite the state the first one
// saved.
Saved2DState saved2DState;
} // namespace

void CCWidgetBase::Begin2D()
{
    saved2DState.depthTest = GLIsDepthTestEnabled();
    saved2DState.blend = GLIsBlendEnabled();
    saved2DState.projection = GLIsProjectionEnabled();
    saved2DState.cullFace = glIsEnabled(GL_CULL_FACE) == GL_TRUE;

    GLDisableDepthTest();
    GLEnableBlend();
    GLSetProjectionEnabled(false);
    // Glyph quads run the other way round from rectangles; neither may be culled.
    glDisable(GL_CULL_FACE);

    // x 0..1 to the right and y 0..1 downwards across the view.
    GLPushMatrix();
    GLLoadIdentity();
    // A point is scaled first and then shifted, giving 2x - 1 and 1 - 2y: (0, 0) lands on (-1, 1),
    // the top left, and (0.25, 0.5) on (-0.5, 0).
    GLTranslatef(-1.0f, 1.0f, 0.0f);
    GLScalef(2.0f, -2.0f, 1.0f);
}

void CCWidgetBase::End2D()
{
    GLPopMatrix();
    // Begin2D() switched culling off, so it needs action only if it was on before.
    if (saved2DState.cullFace)
    {
        glEnable(GL_CULL_FACE);
    }
    saved2DState.depthTest ? GLEnableDepthTest() : GLDisableDepthTest();
    saved2DState.blend ? GLEnableBlend() : GLDisableBlend();
    GLSetProjectionEnabled(saved2DState.projection);
}
