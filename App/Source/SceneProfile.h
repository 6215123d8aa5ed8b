// One person, opened from a friend tile of the friends list: the person's name over their
// "Photo Albums" (a cover tile per album), "Tagged Photos" and "UnTagged Photos" (photos they
// were tagged in before and no longer are). An album opens over the page; the back steps close
// a zoomed photo, then the album, then the page.
#ifndef SCENEPROFILE_H
#define SCENEPROFILE_H

#include "ScenePhotos.h"

class ScenePhotoAlbum;
class ProfileModel;

class SceneProfile : public ScenePhotos
{
public:
    // The area in screen fractions, origin top left.
    SceneProfile(SceneMainMenu *mainMenu, float x, float y, float width, float height);

    void deleteLater() override;
    bool touchAllowed(const CCScreenTouches &touch) override;
    // While an album is open over the page, the wheel and the keys are the album's.
    bool handleInput(const CCInputEvent &event) override;
    void scrollCameraToTop() override;
    void reset() override;
    void refreshList() override;
    bool back() override;
    void resize(float x, float y, float width, float height) override;

    // Shows a person (not owned; they stay the friends scene's), their albums' covers tileSize
    // across.
    void setProfile(ProfileModel *person, float tileSize);
    void albumsDownloaded();
    void photosDownloaded();
    // Opens the album of a cover tile over the page; nothing when one is open already or the
    // person's list no longer has that album.
    void openAlbum(TilePhoto *albumTile);

    ProfileModel *profile = nullptr;
    // The side of an album cover.
    float coverSize = 25.0f;
    ScenePhotoAlbum *albumScene = nullptr;
    PhotoSection albumsSection{"Photo Albums"};
    PhotoSection taggedSection{"Tagged Photos"};
    PhotoSection untaggedSection{"UnTagged Photos"};

private:
    // The cover tile of an album, moved from elsewhere in the section or made.
    TilePhoto *albumTile(const char *albumID, int position);
    // The page's tiles stay hidden while an album is open over it.
    void keepHiddenUnderAlbum();
    bool profileAlive() const;
    // The open album scene, or null; at shutdown the engine may have deleted it first.
    ScenePhotoAlbum *openAlbumScene() const;

    CCLazyReference profileReference;
    CCLazyReference albumReference;
    // The callbacks this page gave the person, to know them again.
    CCLambdaCallback *albumsListener = nullptr;
    CCLambdaCallback *photosListener = nullptr;
};

#endif
