#include "TileProfile.h"

#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Rendering/CCModelBase.h"
#include "Engine/Source/Rendering/CCPrimitives.h"
#include "Engine/Source/Rendering/CCTextureManager.h"
#include "Engine/Source/Tools/CCFileManager.h"

const char *const TileProfile::PlaceholderFaces[8] = {
    "Resources/profile_derp.png",    "Resources/profile_f7u12.png", "Resources/profile_girl.png",
    "Resources/profile_grandma.png", "Resources/profile_happy.png", "Resources/profile_poker.png",
    "Resources/profile_rich.png",    "Resources/profile_troll.png",
};

TileProfile::TileProfile(CCSceneBase *scene, float size, const char *id) : TileSocial(scene, size, size)
{
    placeholderModel = new CCModelBase();
    placeholderModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f));
    model->addModel(placeholderModel);
    placeholderSquare = new CCPrimitiveSquare();
    placeholderModel->addPrimitive(placeholderSquare);

    // Asking for every face keeps them all known to the texture manager; only the first
    // request of each loads a file.
    if (gEngine != nullptr && gEngine->textureManager != nullptr)
    {
        for (const char *face : PlaceholderFaces)
        {
            gEngine->textureManager->assignTextureIndex(face, Resource_Packaged, false, false, false);
        }
    }
    placeholderColour.setDuration(0.25f);
    placeholderColour.current = placeholderModel->colour;
    placeholderColour.target = CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    placeholderColour.updating = true;

    setupTile(size, size);

    // People are there at once: no grow-in (they still turn in).
    tileScaleInterpolator.deleteCallbacks();
    tileScaleInterpolator.x.current = nullptr;
    tileScaleInterpolator.y.current = nullptr;
    tileScaleInterpolator.z.current = nullptr;
    delete scale;
    scale = nullptr;
    dirtyModelMatrix();

    if (id != nullptr)
    {
        bind(new ProfileModel(id));
        ownsProfile = true;
    }
}

TileProfile::~TileProfile()
{
    // Normally gone with destruct already.
    unbind();
}

void TileProfile::destruct()
{
    ProfileModel *owned = ownsProfile ? profile : nullptr;
    unbind();
    ownsProfile = false;
    delete owned;
    TileSocial::destruct();
}

void TileProfile::bind(ProfileModel *model)
{
    if (model == profile)
    {
        return;
    }
    unbind();
    if (model == nullptr)
    {
        return;
    }
    if (model->tile != nullptr)
    {
        model->tile->unbind();
    }
    profile = model;
    model->tile = this;
    placeholderSquare->setTexture(PlaceholderFaces[model->face & 7], Resource_Packaged, false, false, false);
    showProfileChange(false);
}

void TileProfile::unbind()
{
    if (profile == nullptr)
    {
        return;
    }
    if (profile->tile == this)
    {
        profile->tile = nullptr;
    }
    profile = nullptr;
    ownsProfile = false;
    // Nothing of this person may show through on whoever comes next.
    if (tileSquare != nullptr)
    {
        delete tileSquare->textureInfo;
        tileSquare->textureInfo = nullptr;
    }
}

void TileProfile::profileGone()
{
    profile = nullptr;
    ownsProfile = false;
    if (tileSquare != nullptr)
    {
        delete tileSquare->textureInfo;
        tileSquare->textureInfo = nullptr;
    }
}

void TileProfile::showProfileChange(bool animate)
{
    if (profile == nullptr)
    {
        return;
    }
    const float alpha = colourInterpolator.target.alpha;
    const bool grey = profile->infoUnavailable || profile->pictureFailed;
    const float shade = grey ? 0.25f : 1.0f;
    const CCColour colour(shade, shade, shade, grey && profile->infoUnavailable && animate ? 1.0f : alpha);
    if (animate || !(colourInterpolator.target == colour))
    {
        setTileColour(colour, animate);
    }
    if (!profile->pictureFile.isEmpty())
    {
        showPicture(profile->pictureFile.get(), CCPictureKind::ProfilePicture);
    }
    else if (!animate && tileSquare != nullptr)
    {
        delete tileSquare->textureInfo;
        tileSquare->textureInfo = nullptr;
    }
    if (!animate && placeholderModel->colour != nullptr)
    {
        // A tile shown anew: the face is there at once, or gone at once when the picture is.
        const float faceAlpha = pictureLoaded() ? 0.0f : 1.0f;
        placeholderColour.deleteCallbacks();
        placeholderModel->colour->alpha = faceAlpha;
        placeholderColour.target.alpha = faceAlpha;
        placeholderColour.updating = false;
    }
}

bool TileProfile::pictureLoaded() const
{
    CCTextureManager *textures = gEngine != nullptr ? gEngine->textureManager : nullptr;
    if (textures == nullptr || tileSquare == nullptr || tileSquare->textureInfo == nullptr ||
        tileSquare->textureInfo->primaryIndex <= 0)
    {
        return false;
    }
    const CCTextureHandle *handle = textures->getHandle(tileSquare->textureInfo->primaryIndex);
    return handle != nullptr && handle->texture != nullptr;
}

void TileProfile::setTileSize(float width, float height)
{
    TileSocial::setTileSize(width, height);
    if (placeholderSquare != nullptr)
    {
        placeholderSquare->setup(width - frameWidth, height - frameWidth);
    }
}

bool TileProfile::update(const CCTime &time)
{
    // Out of view a person costs nothing, so hundreds of friends can wait below the fold.
    if (!visible)
    {
        return false;
    }

    // The face stands in for the picture until there is one, also on a person who could not be
    // looked up at all: their tile is grey round the face.
    const float faceAlpha = pictureLoaded() ? 0.0f : 1.0f;
    if (placeholderColour.target.alpha != faceAlpha)
    {
        placeholderColour.target.alpha = faceAlpha;
        placeholderColour.updating = true;
        placeholderColour.deleteCallbacks();
    }

    bool changed = placeholderColour.update(time.delta);
    changed |= TileSocial::update(time);
    return changed;
}
