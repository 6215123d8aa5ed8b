// The tile of every social screen: a tile button with a thin pale border that arrives by
// turning to face the viewer and leaves by turning away and fading.
#ifndef TILESOCIAL_H
#define TILESOCIAL_H

#include "Engine/Source/AI/CCInterpolators.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Rendering/CCPictureSize.h"

class CCPrimitiveSquare;

class TileSocial : public CCTile3DButton
{
public:
    // text may be null; a given text is as high as the tile.
    TileSocial(CCSceneBase *scene, float width, float height, const char *text = nullptr);

    bool update(const CCTime &time) override;
    void setTileSize(float width, float height) override;

    void rotationFadeIn();
    // onDone (owned from here on, may be null) runs once the tile is out of sight.
    void rotationFadeOut(CCLambdaCallback *onDone);

    // The tile square shows the picture in file, which is drawn as large as a picture of kind
    // can be here: its texture is decoded for that.
    void showPicture(const char *file, CCPictureKind kind);
    // The box in device pixels that a picture of kind is drawn in at most: this tile's side as
    // its scene's camera shows it now, or the window. Empty while the sizes are not known.
    CCPixelSize pictureBox(CCPictureKind kind) const;

    // As large as the tile and drawn behind the tile square: the border.
    CCPrimitiveSquare *frameSquare = nullptr;
    float frameWidth = 2.0f;
    CCInterpolatorListV3<CCInterpolatorLinear> rotationInterpolator;
};

#endif
