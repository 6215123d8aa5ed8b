// The tile of one person: a view of a ProfileModel. It shows the person's profile picture, and
// a placeholder face until the picture is there. A tile made for an id has a person of its own;
// a friends list instead binds its tiles to the people of the rows in view and rebinds them as
// the view moves.
#ifndef TILEPROFILE_H
#define TILEPROFILE_H

#include "ProfileModel.h"
#include "TileSocial.h"

class CCModelBase;

class TileProfile : public TileSocial
{
public:
    // With an id, the tile makes and owns the person it shows; without, it shows nobody until
    // bound.
    TileProfile(CCSceneBase *scene, float size, const char *userID = nullptr);
    ~TileProfile() override;
    void destruct() override;

    // Shows this person from now on, and nothing of the one shown before.
    void bind(ProfileModel *model);
    // Shows nobody; the person stays as they are.
    void unbind();
    // The person's picture arrived, or they turned out not to be had.
    void showProfileChange(bool animate);
    // The person is being deleted under the tile.
    void profileGone();

    bool update(const CCTime &time) override;
    // The person's picture is on the tile, loaded.
    bool pictureLoaded() const;
    void setTileSize(float width, float height) override;

    CCPrimitiveSquare *placeholderSquare = nullptr;
    CCModelBase *placeholderModel = nullptr;
    CCInterpolatorLinearColour placeholderColour;
    // The person shown, or null.
    ProfileModel *profile = nullptr;
    // The person was made by this tile and goes with it.
    bool ownsProfile = false;

    // The placeholder faces, in the order a random number picks them.
    static const char *const PlaceholderFaces[8];
};

#endif
