// What a scene object shows: a small tree of models, each with its own transform, colours,
// shader program and primitives.
#ifndef CCMODELBASE_H
#define CCMODELBASE_H

#include "Objects/CCRenderable.h"
#include "Rendering/CCPrimitives.h"

class CCModelBase : public CCRenderable
{
public:
    CCModelBase();
    ~CCModelBase() override;

    // A child model is moved to index when it is not -1.
    void addModel(CCModelBase *model, int index = -1);
    void addPrimitive(CCPrimitiveBase *primitive);

    virtual void setColour(const CCColour &colour);
    void setColourAlpha(float alpha);
    void setOutlineColour(const CCColour &colour);
    // alpha: whether this is the transparent half of a pass.
    virtual void render(bool alpha);

    const CCColour *getColour() const { return colour; }

    CCList<CCModelBase *> models;
    CCList<CCPrimitiveBase *> primitives;
    // Null until first set.
    CCColour *colour = nullptr;
    CCColour *outlineColour = nullptr;
    const char *shader = "basic";
};

#endif
