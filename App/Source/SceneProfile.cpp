/*
 * Shows one person's page: album covers, tagged photos, and the tagged photos that have since left
 * the list. setProfile builds the banners, puts this scene's callbacks into the ProfileModel and
 * asks for the lists; each reply then runs albumsDownloaded or photosDownloaded, which match the
 * tiles to the list and lay the page out again. openAlbum hides the page and puts a
 * ScenePhotoAlbum over the same area, and while albumScene is set the page refuses input and
 * passes back, resize and scrollCameraToTop on to it. reset takes the callbacks out again and
 * forgets the person.
 */
#include "SceneProfile.h"

#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "SceneMainMenu.h"
#include "ScenePhotoAlbum.h"
#include "TilePhoto.h"
#include "TileProfile.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"
#include "Engine/Source/Tools/CCInputEvents.h"

SceneProfile::SceneProfile(SceneMainMenu *mainMenu, float x, float y, float width, float height)
    : ScenePhotos(mainMenu, x, y, width, height)
{
    sections.add(&albumsSection);
    sections.add(&taggedSection);
    sections.add(&untaggedSection);
}

// Both tests are needed: reset clears the pointer but not the reference, while a deleted profile
// ends the reference but leaves the pointer set.
bool SceneProfile::profileAlive() const
{
    return profile != nullptr && profileReference.isActive();
}

// The album scene if it still exists. reset and deleteLater ask here before they touch it.
ScenePhotoAlbum *SceneProfile::openAlbumScene() const
{
    return albumScene != nullptr && albumReference.isActive() ? albumScene : nullptr;
}

// person must not be null. A page that already shows someone needs a reset first, because the
// title, headers and trail tile are simply overwritten here while the old tiles would stay in the
// scene.
void SceneProfile::setProfile(ProfileModel *person, float tileSize)
{
    coverSize = tileSize;
    if (mainMenuReference.isActive() && !mainMenu->deleteMe)
    {
        // The person in the trail; a tap is one back step.
        TileProfile *trail = new TileProfile(mainMenu, 1.0f, person->userID.get());
        trail->profile->cacheOnly = person->cacheOnly;
        trail->profile->requestProfilePhoto(2);
        using TilePressedCallback = CCWeakCallback<SceneProfile>;
        trail->releaseCallbacks.add(new TilePressedCallback(this, [](SceneProfile &scene) { scene.back(); }));
        addToTrail(trail);
        trailTile = trail;
    }

    profile = person;
    profileReference = CCLazyReference(person);
    cacheOnly = person->cacheOnly;
    createTitle(person->name.get());
    if (person->formerFriend)
    {
        createNote("No longer a friend");
    }
    for (PhotoSection *section : sections)
    {
        section->header = newHeader(section->title.get());
    }

    using MyCallback = CCWeakCallback<SceneProfile>;
    // The profile has one slot for each list, so the callback of an earlier page is deleted and
    // replaced. The new ones are remembered so that reset can recognise them. They have to be in
    // place before the requests at the end, whose cached pages answer at once.
    delete person->onAlbumsUpdated;
    person->onAlbumsUpdated = albumsListener = new MyCallback(this, &SceneProfile::albumsDownloaded);
    delete person->taggedPhotos.onUpdated;
    person->taggedPhotos.onUpdated = photosListener = new MyCallback(this, &SceneProfile::photosDownloaded);

    layoutTiles();
    // The new headers are still opaque; this gives them their resting transparency.
    showPhotos();
    // The page opens at its top rather than wherever the camera happened to look.
    lockCameraView();

    // What the friends list has been fetching in the background is wanted now; its cached
    // pages answer at once.
    person->bufferTaggedPhotos(2, false);
    person->bufferAlbumPhotos(3, false);
}

// Takes the cover out of its later place, or makes a new one; the caller inserts it at position.
// The search starts after position because the tile there has just been found not to match.
TilePhoto *SceneProfile::albumTile(const char *albumID, int position)
{
    CCList<TilePhoto *> &section = albumsSection.tiles;
    for (int j = position + 1; j < section.length; ++j)
    {
        if (section.items[j]->photoID == albumID)
        {
            TilePhoto *tile = section.items[j];
            section.removeAt(j);
            return tile;
        }
    }

    // Asks for the album's cover at once.
    TilePhoto *tile = new TilePhoto(this, coverSize, albumID, nullptr, nullptr, cacheOnly);
    tiles.add(tile);
    photoTiles.add(tile);
    using TilePressedCallback = CCWeakCallback<SceneProfile>;
    tile->releaseCallbacks.add(
        new TilePressedCallback(this, [tile](SceneProfile &scene) { scene.openAlbum(tile); }));
    return tile;
}

void SceneProfile::albumsDownloaded()
{
    if (!profileAlive())
    {
        return;
    }
    // One cover per album, in the list's order: an album that moved keeps its tile, so an album
    // added in front does not make the ones after it appear twice.
    CCList<TilePhoto *> &section = albumsSection.tiles;
    const CCList<ProfileModel::PhotoAlbumData *> &albums = profile->albums;
    for (int i = 0; i < albums.length; ++i)
    {
        const char *id = albums.items[i]->id.get();
        if (i < section.length && section.items[i]->photoID == id)
        {
            continue;
        }
        // Covers A, B, C and a new list B, C: B is moved to the front, giving B, A, C, then C,
        // giving B, C, A. What is no longer listed ends up at the end, where the loop below
        // removes it.
        section.add(albumTile(id, i), i);
    }
    // Albums the person no longer has.
    while (section.length > albums.length)
    {
        TilePhoto *gone = section.last();
        section.removeAt(section.length - 1);
        // Taken out of both lists before it goes, since reset deletes whatever is still in tiles.
        tiles.remove(gone);
        photoTiles.remove(gone);
        gone->deleteLater();
    }

    listUpdated();
    // listUpdated asks for pictures again and new tiles start out visible, so the page is hidden
    // once more if an album lies over it.
    keepHiddenUnderAlbum();
}

void SceneProfile::photosDownloaded()
{
    if (!profileAlive())
    {
        return;
    }
    // Unlike covers, photos that leave the list are kept and move to the untagged section.
    reconcileSection(profile->taggedPhotos, taggedSection, untaggedSection);
    listUpdated();
    keepHiddenUnderAlbum();
}

void SceneProfile::keepHiddenUnderAlbum()
{
    if (albumScene == nullptr)
    {
        return;
    }
    for (TilePhoto *tile : photoTiles)
    {
        tile->rotationFadeOut(nullptr);
        tile->shouldRender = false;
        tile->requestPicture(true);
    }
}

void SceneProfile::openAlbum(TilePhoto *albumTile)
{
    // A second tap while an album opens or is open, or an album the person no longer has.
    if (albumScene != nullptr || albumTile == nullptr || !profileAlive())
    {
        return;
    }
    bool listed = false;
    for (const ProfileModel::PhotoAlbumData *album : profile->albums)
    {
        listed = listed || album->id == albumTile->photoID.get();
    }
    if (!listed)
    {
        return;
    }

    // Back to the page view first, so that the camera has its page width when the album closes.
    if (selectedPhoto != nullptr)
    {
        selectPhoto(selectedPhoto);
    }
    hidePhotos();

    albumScene = new ScenePhotoAlbum(mainMenu, camera->viewportFractionX, camera->viewportFractionY,
                                     camera->viewportFractionWidth, camera->viewportFractionHeight);
    albumReference = CCLazyReference(albumScene);
    gEngine->addScene(albumScene, -1);
    albumScene->setAlbum(profile, albumTile->photoID.get());

    // The page flies toward the album while it fades.
    camera->targetLookAtPending = albumTile->getPosition();
    camera->updating = true;

    // While the album is open the page's own pending pages wait at the back.
    profile->bufferAlbumPhotos(0, false);
    profile->bufferTaggedPhotos(0, false);
}

// Goes back one level at a time. With a photo open in an album, the first step closes the photo,
// the second the album, and the third is left to the page itself.
bool SceneProfile::back()
{
    if (albumScene == nullptr)
    {
        return ScenePhotos::back();
    }
    if (albumScene->back())
    {
        return true;
    }
    albumScene->deleteLater();
    albumScene = nullptr;
    showPhotos();
    // The camera was sent toward the album's cover on opening; this settles the page on a row
    // again.
    lockCameraView();
    if (profileAlive())
    {
        profile->bufferAlbumPhotos(3, false);
        profile->bufferTaggedPhotos(2, false);
    }
    return true;
}

// The replies arrive through the callbacks set in setProfile, so nothing else has to be updated
// here.
void SceneProfile::refreshList()
{
    if (profileAlive())
    {
        profile->bufferAlbumPhotos(3, true);
        profile->bufferTaggedPhotos(2, true);
    }
}

void SceneProfile::reset()
{
    if (openAlbumScene() != nullptr)
    {
        albumScene->deleteLater();
    }
    albumScene = nullptr;
    ScenePhotos::reset();
    // The callbacks belong to the profile's slots, so they can only be taken out while the profile
    // still exists.
    if (profileAlive())
    {
        // Only what this page installed: a page opened since may have put its own.
        if (profile->onAlbumsUpdated != nullptr && profile->onAlbumsUpdated == albumsListener)
        {
            delete profile->onAlbumsUpdated;
            profile->onAlbumsUpdated = nullptr;
        }
        if (profile->taggedPhotos.onUpdated != nullptr && profile->taggedPhotos.onUpdated == photosListener)
        {
            delete profile->taggedPhotos.onUpdated;
            profile->taggedPhotos.onUpdated = nullptr;
        }
    }
    albumsListener = photosListener = nullptr;
    profile = nullptr;
}

void SceneProfile::deleteLater()
{
    if (openAlbumScene() != nullptr)
    {
        albumScene->deleteLater();
    }
    // Cleared so that a later reset does not try to close the album scene a second time.
    albumScene = nullptr;
    ScenePhotos::deleteLater();
}

bool SceneProfile::touchAllowed(const CCScreenTouches &touch)
{
    if (albumScene != nullptr)
    {
        return false;
    }
    return ScenePhotos::touchAllowed(touch);
}

bool SceneProfile::handleInput(const CCInputEvent &event)
{
    if (albumScene != nullptr)
    {
        return false;
    }
    return ScenePhotos::handleInput(event);
}

void SceneProfile::scrollCameraToTop()
{
    if (albumScene != nullptr)
    {
        albumScene->scrollCameraToTop();
        return;
    }
    ScenePhotos::scrollCameraToTop();
}

void SceneProfile::resize(float x, float y, float width, float height)
{
    ScenePhotos::resize(x, y, width, height);
    if (albumScene != nullptr)
    {
        // The album scene ignores beginOrientationUpdate just as this page does, so its new area
        // has to come from here.
        albumScene->resize(x, y, width, height);
    }
}
