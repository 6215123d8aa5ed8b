// Text on tiles: a model holding one text primitive, drawn with the "alphacolour" program so
// that the glyphs' alpha cuts the model colour, able to fade its colour.
#ifndef CCMODELTEXT_H
#define CCMODELTEXT_H

#include "AI/CCInterpolators.h"
#include "Rendering/CCModelBase.h"

class CCTextureFontPage;
class CCTile3DButton;

class CCPrimitiveText : public CCPrimitiveBase
{
public:
    CCPrimitiveText(const char *text, float height = 10.0f);

    void setText(const char *newText) { text = newText; }
    // A font that is not loaded leaves the font as it was.
    void setFont(const char *name);
    void renderVertices(bool textured) override;

    CCText text;
    float height;
    CCTextureFontPage *font = nullptr;
    bool centred = true;
};

class CCModelText : public CCModelBase
{
public:
    explicit CCModelText(CCTile3DButton *parent = nullptr);

    // A text model belongs to exactly one tile.
    void setParent(CCTile3DButton *parent);
    // The first call places the text just in front of its tile, opaque black, 10 high, in the
    // default font; later calls replace the text only. height -1 keeps the height.
    void setText(const char *text, float height = -1.0f, const char *font = nullptr);
    void setHeight(float height);
    void setFont(const char *font);
    // Not centred: the text starts at the left edge of the parent tile.
    void setCentred(bool centred);
    float getWidth() const;
    float getHeight() const;
    const char *getText() const { return primitive != nullptr ? primitive->text.get() : ""; }

    using CCModelBase::setColour;
    using CCModelBase::setColourAlpha;
    void setColour(const CCColour &colour, bool interpolate);
    void setColourAlpha(float alpha, bool interpolate);
    // Steps the colour fade; the owning tile calls it every frame.
    bool update(float delta);

    CCPrimitiveText *primitive = nullptr;
    CCTile3DButton *parent = nullptr;
    CCInterpolatorLinearColour colourInterpolator;
    bool colourTargetPending = false;
    CCColour *colourTargetCurrent = nullptr;
    CCColour colourTarget;

private:
    // Half the width of the parent tile's collision box; 0 without a parent tile.
    float parentHalfWidth() const;
};

#endif
