/*
 * Draws a tree of models and owns what hangs in it. render() pushes the camera's matrix,
 * multiplies in the model's own transform, draws outlines, then primitives, then child models, and
 * pops again, so children are placed relative to their parent. The current GL colour is shared
 * state that runs through the same walk: a model without a colour of its own is drawn in whatever
 * colour is in force. Destruction goes down the same tree.
 */
#include "CCModelBase.h"

#include "CCEngine.h"
#include "CCRenderer.h"
#include "CCTextureManager.h"

static const char *modelFile = "../../Engine/Source/Rendering/CCModelBase.cpp";

CCModelBase::CCModelBase()
{
}

CCModelBase::~CCModelBase()
{
    delete colour;
    colour = nullptr;
    delete outlineColour;
    outlineColour = nullptr;
    // Each child leaves the list before it is destroyed, so the list never holds a pointer to a
    // deleted model.
    while (models.length > 0)
    {
        CCModelBase *model = models.items[models.length - 1];
        models.length--;
        model->destruct();
        delete model;
    }
    models.clear();
    while (primitives.length > 0)
    {
        CCPrimitiveBase *primitive = primitives.items[primitives.length - 1];
        primitives.length--;
        primitive->destroy();
        delete primitive;
    }
    primitives.clear();
}

void CCModelBase::addModel(CCModelBase *model, int index)
{
    CCAssert(model != this, modelFile, __LINE__, "A model cannot contain itself");
    models.add(model);
    if (index != -1)
    {
        // The length is read after the removal: with two other models left, index 0 or 1 is passed
        // on, and 2 or more becomes -1.
        models.remove(model);
        models.add(model, index < models.length ? index : -1);
    }
}

void CCModelBase::addPrimitive(CCPrimitiveBase *primitive)
{
    primitives.add(primitive);
}

void CCModelBase::setColour(const CCColour &newColour)
{
    if (colour == nullptr)
    {
        colour = new CCColour();
    }
    *colour = newColour;
}

void CCModelBase::setColourAlpha(float alpha)
{
    if (colour == nullptr)
    {
        colour = new CCColour();
    }
    colour->alpha = alpha;
    // Goes through the virtual setColour(), so a subclass that overrides it also learns of alpha
    // changes.
    setColour(*colour);
}

void CCModelBase::setOutlineColour(const CCColour &newColour)
{
    if (outlineColour == nullptr)
    {
        outlineColour = new CCColour();
    }
    *outlineColour = newColour;
}

void CCModelBase::render(bool alpha)
{
    if (!shouldRender)
    {
        return;
    }

    GLPushMatrix();
    refreshModelMatrix();
    GLMultMatrixf(modelMatrix);

    if (gEngine != nullptr && gEngine->renderer != nullptr)
    {
        gEngine->renderer->setShader(shader, false, false);
    }

    if (outlineColour != nullptr)
    {
        GLColor4f(*outlineColour);
        const bool blendOutline = !alpha && outlineColour->alpha > 0.0f;
        if (blendOutline)
        {
            GLEnableBlend();
        }
        // renderOutline() may leave texture coordinates alone, so those of an earlier primitive
        // must not linger here.
        GLSetDefaultTexCoords();
        if (gEngine != nullptr && gEngine->textureManager != nullptr)
        {
            gEngine->textureManager->bindTexture(0);
        }
        for (int i = 0; i < primitives.length; ++i)
        {
            primitives.items[i]->renderOutline();
        }
        if (blendOutline)
        {
            GLDisableBlend();
        }
    }

    if (colour != nullptr)
    {
        GLColor4f(*colour);
    }

    // In the transparent half, primitives under a fully transparent current colour are skipped;
    // the children are still visited.
    if (!alpha || GLCurrentColour().alpha > 0.0f)
    {
        for (int i = 0; i < primitives.length; ++i)
        {
            primitives.items[i]->render();
        }
    }

    for (int i = 0; i < models.length; ++i)
    {
        models.items[i]->render(alpha);
        // A child may have changed the current colour; restoring it lets the next child without a
        // colour inherit this model's.
        if (colour != nullptr)
        {
            GLColor4f(*colour);
        }
    }

    GLPopMatrix();
}
