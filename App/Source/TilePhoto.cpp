#include "TilePhoto.h"

#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Rendering/CCModelBase.h"
#include "Engine/Source/Rendering/CCPrimitives.h"
#include "Engine/Source/Rendering/CCTextureManager.h"
#include "Engine/Source/Tools/CCBenchReport.h"
#include "Engine/Source/Tools/CCFileManager.h"

#include <string.h>

static bool given(const char *text)
{
    return text != nullptr && text[0] != 0;
}

TilePhoto::TilePhoto(CCSceneBase *scene, float size, const char *id, const char *thumbnail,
                     const char *source, bool onlyFromCache)
    : TileSocial(scene, size, size)
{
    cacheOnly = onlyFromCache;
    photoID = id != nullptr ? id : "";
    tileSize = size;
    squareWidth = squareHeight = 0.0f;
    // Grey and all but transparent until a picture is there.
    setTileColour(CCColour(0.5f, 0.5f, 0.5f, HiddenAlpha), false);

    photoState = AwaitingNothing;
    if (given(thumbnail) && given(source))
    {
        thumbnailURL = thumbnail;
        sourceURL = source;
    }
    else
    {
        requestPicture();
    }
}

void TilePhoto::requestThumbnail(int priority)
{
    if (thumbnailURL.isEmpty())
    {
        return;
    }
    photoState = AwaitingThumbnail;
    fullPictureComing = false;
    CCFBApi::RequestPhotoURL(this, photoID.get(), thumbnailURL.get(), true, priority, false);
}

void TilePhoto::requestFullPhoto()
{
    if (sourceURL.isEmpty())
    {
        return;
    }
    photoState = AwaitingFullPhoto;
    // A cached picture is taken at once: it is decoded off the drawing thread now, so waiting
    // for the engine's next job slot (up to a third of a second) would only delay it.
    CCFBApi::RequestPhotoURL(this, photoID.get(), sourceURL.get(), false, 3, false);
}

void TilePhoto::requestPicture(bool lowPriority)
{
    if (!thumbnailURL.isEmpty())
    {
        requestThumbnail(lowPriority ? 1 : 2);
        return;
    }
    photoState = AwaitingPictureOfID;
    CCFBApi::RequestProfilePhoto(this, photoID.get(), lowPriority ? 1 : 3);
}

bool TilePhoto::awaits(const char *url) const
{
    const CCText *expected = nullptr;
    switch (photoState)
    {
    case AwaitingPictureOfID:
        return true;
    case AwaitingThumbnail:
        expected = &thumbnailURL;
        break;
    case AwaitingFullPhoto:
        expected = &sourceURL;
        break;
    default:
        return false;
    }
    if (url == nullptr)
    {
        return false;
    }
    if (*expected == url)
    {
        return true;
    }
    // Replies name their address in the form that may be printed.
    CCText printable;
    CCFBApi::Redacted(printable, expected->get());
    return printable == url;
}

void TilePhoto::FBApiPhoto(int state, const char *url, const char *, const char *file)
{
    // A reply for a picture the tile no longer waits for (the user went from the full size back
    // to the thumbnail, or the other way) changes nothing, whether it brings the picture or a
    // failure: a late failed full-size download must not blacken a tile showing its thumbnail.
    if (!awaits(url))
    {
        return;
    }

    if (!CCURLRequest::HasSucceeded(state))
    {
        // Black, and opaque unless hidden: a tile still waiting for its first picture is all but
        // transparent, and the failure would not show.
        const bool hidden = !enabled || !shouldRender;
        setTileColour(CCColour(0.0f, 0.0f, 0.0f, hidden ? colourInterpolator.target.alpha : 1.0f), true);
        return;
    }

    const CCPictureKind kind = photoState == AwaitingFullPhoto    ? CCPictureKind::FullView
                               : photoState == AwaitingThumbnail ? CCPictureKind::Thumbnail
                                                                  : CCPictureKind::Cover;
    photoState = AwaitingNothing;
    if (file == nullptr || !CCFileManager::DoesCachedFileExist(file))
    {
        return;
    }
    showPicture(file, kind);
    fullPictureComing = kind == CCPictureKind::FullView;
    if (pictureLoaded())
    {
        fitPicture();
    }
    else if (hasTexture())
    {
        // The image is decoded when the tile is first drawn with it.
        using EventCallback = CCWeakCallback<TilePhoto>;
        CCTextureHandle *handle = gEngine->textureManager->getHandle(tileSquare->textureInfo->primaryIndex);
        if (handle != nullptr)
        {
            handle->onLoad.add(new EventCallback(this, [](TilePhoto &tile) { tile.fitPicture(); }));
        }
    }

    setTileColour(CCColour(1.0f, 1.0f, 1.0f, colourInterpolator.target.alpha), true);
    if (rotation.y == 90.0f)
    {
        rotationInterpolator.pushV3(&rotation, CCVector3(0.0f, 0.0f, 0.0f));
    }
}

void TilePhoto::setTileSize(float width, float height)
{
    TileSocial::setTileSize(width, height);
    tileSize = squareWidth = squareHeight = width;
    fitPicture();
}

bool TilePhoto::hasTexture() const
{
    return tileSquare != nullptr && tileSquare->textureInfo != nullptr &&
           tileSquare->textureInfo->primaryIndex > 0;
}

bool TilePhoto::pictureLoaded() const
{
    if (!hasTexture() || gEngine == nullptr || gEngine->textureManager == nullptr)
    {
        return false;
    }
    const CCTextureHandle *handle = gEngine->textureManager->getHandle(tileSquare->textureInfo->primaryIndex);
    return handle != nullptr && handle->texture != nullptr;
}

void TilePhoto::fitPicture()
{
    if (!pictureLoaded())
    {
        return;
    }
    const CCTextureBase *texture =
        gEngine->textureManager->getHandle(tileSquare->textureInfo->primaryIndex)->texture;
    if (texture->imageWidth <= 0 || texture->imageHeight <= 0)
    {
        return;
    }
    const float aspect = static_cast<float>(texture->imageWidth) / static_cast<float>(texture->imageHeight);
    if (aspect > 1.0f)
    {
        squareWidth = tileSize - frameWidth;
        squareHeight = tileSize / aspect - frameWidth;
    }
    else if (aspect < 1.0f)
    {
        squareWidth = aspect * tileSize - frameWidth;
        squareHeight = tileSize - frameWidth;
    }
    else
    {
        squareWidth = squareHeight = tileSize;
    }
    tileSquare->setup(squareWidth, squareHeight);
}

bool TilePhoto::update(const CCTime &time)
{
    if (fullPictureComing && pictureLoaded())
    {
        // Loaded before this frame is drawn: this frame shows it.
        fullPictureComing = false;
        CCBenchReport::Mark("fullPhotoShown");
    }
    // Turning in or out: the whole tile animates.
    if (!rotationInterpolator.finished())
    {
        return TileSocial::update(time);
    }

    if (!enabled || !shouldRender)
    {
        // Hidden: fade to almost nothing, then rest.
        if (colourInterpolator.target.alpha != HiddenAlpha)
        {
            setTileColourAlpha(HiddenAlpha, true);
            return false;
        }
        const CCColour *colour = getTileColour();
        if (colour != nullptr && colour->alpha != HiddenAlpha)
        {
            return colourInterpolator.update(time.delta);
        }
        return false;
    }

    if (hasTexture())
    {
        if (pictureLoaded())
        {
            setTileColourAlpha(1.0f, true);
        }
        else if (colourInterpolator.target.alpha != HiddenAlpha)
        {
            // Still waiting for the picture: a change of colour meanwhile goes at double speed.
            colourInterpolator.update(time.delta);
        }
    }
    return TileSocial::update(time);
}
