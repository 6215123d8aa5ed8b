// One album of a person: its photos, and under "Removed Photos" the photos that were in the album
// before and that a refresh of its list no longer returns.
#ifndef SCENEPHOTOALBUM_H
#define SCENEPHOTOALBUM_H

#include "ScenePhotos.h"
#include "ProfileModel.h"

class ScenePhotoAlbum : public ScenePhotos
{
public:
    ScenePhotoAlbum(SceneMainMenu *mainMenu, float x, float y, float width, float height);

    void destruct() override;
    void reset() override;
    void refreshList() override;

    // Shows the album of that id of the person's list; false (and nothing shown) when the
    // person has no such album.
    bool setAlbum(ProfileModel *profile, const char *albumID);
    void albumPhotosDownloaded();

    // The album's owner; not owned.
    ProfileModel *profile = nullptr;
    // Owned by the profile's album list; see currentAlbum.
    ProfileModel::PhotoAlbumData *album = nullptr;
    PhotoSection photosSection{"Photos"};
    PhotoSection removedSection{"Removed Photos"};

private:
    // The album, found again in its owner's list: a refresh of the album list replaces the
    // records, so one kept from before may be gone. Null when the owner or the album is.
    ProfileModel::PhotoAlbumData *currentAlbum();
    void listenTo(ProfileModel::PhotoAlbumData *record);

    CCText albumID;
    CCLazyReference profileReference;
    // The callback this scene gave the album's list, to know it again.
    CCLambdaCallback *listener = nullptr;
};

#endif
