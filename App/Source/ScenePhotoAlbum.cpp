/*
 * Shows the photos of one album of a profile in two sections, current and removed, on top of what
 * ScenePhotos provides. setAlbum finds the album by its id, builds the title, the trail tile and
 * the section headers, and starts the download; each reply then comes through the listener to
 * albumPhotosDownloaded, which sorts the photos into the sections. The album record belongs to the
 * profile and may be replaced, so later steps fetch it through currentAlbum and do not rely on the
 * stored pointer.
 */
#include "ScenePhotoAlbum.h"

#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "SceneMainMenu.h"
#include "TilePhoto.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"

ScenePhotoAlbum::ScenePhotoAlbum(SceneMainMenu *mainMenu, float x, float y, float width, float height)
    : ScenePhotos(mainMenu, x, y, width, height)
{
    // The order here is the order on screen: setAlbum stacks the headers by it.
    sections.add(&photosSection);
    sections.add(&removedSection);
}

void ScenePhotoAlbum::destruct()
{
    // Whatever of the album is still on its way goes to the back of the queue.
    ProfileModel::PhotoAlbumData *record = currentAlbum();
    if (record != nullptr)
    {
        // Done before the base class tears down, while the profile and the id needed to find the
        // record are still set.
        record->buffer(profile, 0, false);
    }
    ScenePhotos::destruct();
}

// Looks the album up by id each time and returns null once the profile or the album is gone. When
// a different record now carries the id, the listener moves to it, or its updates would not reach
// this scene. The old pointer is compared but not followed, as its record may no longer exist.
ProfileModel::PhotoAlbumData *ScenePhotoAlbum::currentAlbum()
{
    if (profile == nullptr || !profileReference.isActive())
    {
        return nullptr;
    }
    for (ProfileModel::PhotoAlbumData *record : profile->albums)
    {
        if (record->id == albumID.get())
        {
            if (record != album)
            {
                album = record;
                listenTo(record);
            }
            return record;
        }
    }
    album = nullptr;
    return nullptr;
}

void ScenePhotoAlbum::listenTo(ProfileModel::PhotoAlbumData *record)
{
    using MyCallback = CCWeakCallback<ScenePhotoAlbum>;
    if (listener != nullptr && record->photos.onUpdated == listener)
    {
        return;
    }
    // A record holds a single callback and owns it, so the one being replaced is deleted here.
    delete record->photos.onUpdated;
    record->photos.onUpdated = listener =
        new MyCallback(this, [](ScenePhotoAlbum &scene) { scene.albumPhotosDownloaded(); });
}

bool ScenePhotoAlbum::setAlbum(ProfileModel *owner, const char *id)
{
    profile = owner;
    profileReference = CCLazyReference(owner);
    albumID = id != nullptr ? id : "";
    album = nullptr;
    ProfileModel::PhotoAlbumData *record = nullptr;
    if (profile != nullptr)
    {
        for (ProfileModel::PhotoAlbumData *candidate : profile->albums)
        {
            if (candidate->id == albumID.get())
            {
                record = candidate;
                break;
            }
        }
    }
    if (record == nullptr)
    {
        // Clearing the profile makes later calls of currentAlbum return null after a failed start.
        profile = nullptr;
        return false;
    }
    album = record;
    cacheOnly = profile->cacheOnly;

    createTitle(album->name.get());
    // The trail tile is made in the menu's scene, so it is left out when the menu is gone or about
    // to go.
    if (mainMenuReference.isActive() && !mainMenu->deleteMe)
    {
        // The album's cover in the trail; a tap is a back step of this album.
        TilePhoto *trail = new TilePhoto(mainMenu, 1.0f, albumID.get(), nullptr, nullptr, cacheOnly);
        using TilePressedCallback = CCWeakCallback<ScenePhotoAlbum>;
        trail->releaseCallbacks.add(
            new TilePressedCallback(this, [](ScenePhotoAlbum &scene) { scene.back(); }));
        addToTrail(trail);
        trailTile = trail;
    }

    CCTile3DButton *above = titleTile;
    const float width = camera->cameraVisibleWidth;
    for (PhotoSection *section : sections)
    {
        section->header = newHeader(section->title.get());
        // Headers span the visible width at a twentieth of it in height: 100 wide gives 5 high.
        section->header->setupTile(width, width * 0.05f);
        section->header->textModel->setCentred(false);
        section->header->textModel->translate(6.0f, 0.0f, 0.0f);
        section->header->positionTileBelow(above);
        above = section->header;
    }

    layoutTiles();
    showPhotos();
    refreshCameraView();
    lockCameraView();

    // The listener is in place before the download is asked for, so the first reply finds it.
    listenTo(album);
    album->buffer(profile, 2, false);
    return true;
}

void ScenePhotoAlbum::albumPhotosDownloaded()
{
    ProfileModel::PhotoAlbumData *record = currentAlbum();
    if (record == nullptr)
    {
        return;
    }
    reconcileSection(record->photos, photosSection, removedSection);
    listUpdated();
}

void ScenePhotoAlbum::refreshList()
{
    ProfileModel::PhotoAlbumData *record = currentAlbum();
    if (record != nullptr)
    {
        record->buffer(profile, 2, true);
    }
}

void ScenePhotoAlbum::reset()
{
    ScenePhotos::reset();
    if (profile != nullptr && profileReference.isActive())
    {
        for (ProfileModel::PhotoAlbumData *record : profile->albums)
        {
            // Removes this scene's own listener, and leaves a callback that another owner has
            // since put on a record. If the profile is gone, its records cannot be touched and the
            // pointers are simply dropped.
            if (record->photos.onUpdated != nullptr && record->photos.onUpdated == listener)
            {
                delete record->photos.onUpdated;
                record->photos.onUpdated = nullptr;
            }
        }
    }
    listener = nullptr;
    profile = nullptr;
    album = nullptr;
}
