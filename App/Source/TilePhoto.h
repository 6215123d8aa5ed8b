// The tile that shows one picture: a photo of a list (its thumbnail, or the full-size picture
// while the photo is selected), an album's cover or a person's profile picture. The picture is
// fitted inside the tile's border by its aspect, fades in when it arrives, and the tile fades to
// almost nothing while it is hidden.
#ifndef TILEPHOTO_H
#define TILEPHOTO_H

#include "TileSocial.h"
#include "Engine/Source/Tools/CCFBApi.h"

class TilePhoto : public TileSocial, public CCFBApiInterface
{
public:
    // With both addresses the tile is a photo and asks for nothing until its scene chooses;
    // without them it asks at once for the picture of its id (a cover or a profile picture).
    // cacheOnly: its pictures come from the cache alone (CCFBApiInterface::cacheOnly).
    TilePhoto(CCSceneBase *scene, float size, const char *photoID, const char *thumbnailURL,
              const char *sourceURL, bool cacheOnly = false);

    void requestThumbnail(int priority);
    void requestFullPhoto();
    // The thumbnail, or the picture of the id when the tile has no addresses: at 2 and 3
    // respectively while the tile is in view, at 1 while it waits behind something else.
    void requestPicture(bool lowPriority = false);

    void FBApiPhoto(int state, const char *url, const char *id, const char *file) override;
    void setTileSize(float width, float height) override;
    bool update(const CCTime &time) override;

    // Shrinks the tile square to the picture's aspect inside the border.
    void fitPicture();
    // The tile square has a texture and its image is in memory.
    bool pictureLoaded() const;
    bool hasTexture() const;

    // The Graph id of the photo, album or person.
    CCText photoID;
    CCText thumbnailURL;
    CCText sourceURL;
    float tileSize = 0.0f;
    // The size of the tile square once the picture is fitted (the whole tile before that).
    float squareWidth = 0.0f;
    float squareHeight = 0.0f;

    enum PhotoState
    {
        AwaitingThumbnail = 0,
        AwaitingFullPhoto = 1,
        AwaitingPictureOfID = 2,
        AwaitingNothing = 3,
    };
    int photoState = AwaitingNothing;
    // The full-size picture has been handed over and not yet drawn (a figure of the benchmark).
    bool fullPictureComing = false;

    // The alpha a tile rests at while hidden or while its picture is still to come.
    static constexpr float HiddenAlpha = 0.01f;

private:
    // Whether a reply for url is the picture this tile waits for now.
    bool awaits(const char *url) const;
};

#endif
