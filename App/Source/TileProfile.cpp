#include "TileProfile.h"

#include "CCEngine.h"
#include "Rendering/CCModelBase.h"
#include "Rendering/CCPrimitives.h"
#include "Rendering/CCTextureManager.h"
#include "Tools/CCFileManager.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

const char *const TileProfile::PlaceholderFaces[8] = {
    "Resources/profile_derp.png",    "Resources/profile_f7u12.png", "Resources/profile_girl.png",
    "Resources/profile_grandma.png", "Resources/profile_happy.png", "Resources/profile_poker.png",
    "Resources/profile_rich.png",    "Resources/profile_troll.png",
};

static int nextListSerial = 1;

PhotoList::PhotoList() : serial(nextListSerial++) {}

PhotoList::~PhotoList()
{
    delete onUpdated;
    onUpdated = nullptr;
    CCDeleteList(photos);
}

// ---------------------------------------------------------------------------------------------
// Replies

namespace
{
// What every reply of a profile tile's requests carries: the tile, held weakly, and what the
// request was, so that the next page can be asked for the same way.
class FBCallbackBase : public CCURLCallback
{
public:
    FBCallbackBase(TileProfile *tile, int priority, bool forceRefresh, const char *lastID)
        : tile(tile), reference(tile), priority(priority), forceRefresh(forceRefresh), lastID(lastID)
    {
    }

protected:
    TileProfile *tile;
    CCLazyReference reference;
    int priority;
    bool forceRefresh;
    // For a follow-up page: the id of the last entry of the page before it.
    CCText lastID;
};

class FBPhotosCallback : public FBCallbackBase
{
public:
    FBPhotosCallback(TileProfile *tile, int priority, bool forceRefresh, const char *lastID,
                     const PhotoList &list)
        : FBCallbackBase(tile, priority, forceRefresh, lastID), listSerial(list.serial)
    {
    }
    void run() override
    {
        if (!reference.isActive())
        {
            return;
        }
        // The list is looked up again rather than kept: an album may have been dropped by a
        // refresh of the album list while this page was on its way.
        PhotoList *list = tile->findList(listSerial);
        if (list != nullptr)
        {
            tile->photoPageReceived(*list, reply, priority, forceRefresh, lastID);
        }
    }

private:
    int listSerial;
};

class FBPhotoAlbumsCallback : public FBCallbackBase
{
public:
    using FBCallbackBase::FBCallbackBase;
    void run() override
    {
        if (reference.isActive())
        {
            tile->albumPageReceived(reply, priority, forceRefresh, lastID);
        }
    }
};

class FBInfoCallback : public FBCallbackBase
{
public:
    explicit FBInfoCallback(TileProfile *tile) : FBCallbackBase(tile, 0, false, "") {}
    void run() override
    {
        if (!reference.isActive())
        {
            return;
        }
        json_t *root = nullptr;
        if (reply->state >= CCURLRequest::Succeeded && reply->data.buffer != nullptr)
        {
            json_error_t error;
            root = json_loads(reply->data.buffer, 0, &error);
        }
        if (root == nullptr)
        {
            tile->infoFailed();
            return;
        }
        tile->infoLoaded(root);
        json_decref(root);
    }
};

// The value of key ("until=") in an address, up to the next "&"; false when it has none.
bool parameterValue(const std::string &url, const char *key, std::string &value)
{
    const size_t at = url.find(key);
    if (at == std::string::npos)
    {
        return false;
    }
    const size_t start = at + strlen(key);
    const size_t end = url.find('&', start);
    value = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

std::string upToFirstAmpersand(const std::string &url)
{
    return url.substr(0, url.find('&'));
}

// Where a page started: its "until=" value, or without one the address up to its first "&".
std::string previousMarker(const char *url)
{
    const std::string address(url != nullptr ? url : "");
    std::string value;
    return parameterValue(address, "until=", value) ? value : upToFirstAmpersand(address);
}

// The parsed "data" array of a reply, or null (root released) when there is none.
json_t *replyData(const CCURLRequest *reply, json_t *&root)
{
    root = nullptr;
    if (reply->data.buffer == nullptr)
    {
        return nullptr;
    }
    json_error_t error;
    root = json_loads(reply->data.buffer, 0, &error);
    json_t *data = root != nullptr ? json_object_get(root, "data") : nullptr;
    if (!json_is_array(data))
    {
        if (root != nullptr)
        {
            json_decref(root);
            root = nullptr;
        }
        return nullptr;
    }
    return data;
}

const char *stringMember(json_t *object, const char *key)
{
    return json_string_value(json_object_get(object, key));
}

// The next page's address, or null on the last page.
const char *nextPage(json_t *root)
{
    const char *next = stringMember(json_object_get(root, "paging"), "next");
    return next != nullptr && next[0] != 0 ? next : nullptr;
}

// Where merging a page into a list starts: after the entry the page follows, or at the top
// when there is none (a first page, or the entry has left the list).
template <typename T> int startPosition(const CCList<T *> &list, const CCText &lastID)
{
    if (lastID.isEmpty())
    {
        return 0;
    }
    for (int i = 0; i < list.length; ++i)
    {
        if (list.items[i]->id == lastID.get())
        {
            return i + 1;
        }
    }
    return 0;
}

void printRepeat(const char *url)
{
    CCText printable;
    CCFBApi::Redacted(printable, url);
    printf("TileSocial::Repeat URL %s \n", printable.get());
}

void runCallback(CCLambdaCallback *callback)
{
    if (callback != nullptr)
    {
        callback->run();
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The tile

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
    placeholderSquare->setTexture(PlaceholderFaces[rand() & 7], Resource_Packaged, false, false, false);
    placeholderColour.setDuration(0.25f);
    placeholderColour.current = placeholderModel->colour;
    placeholderColour.target = CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    placeholderColour.updating = true;

    setupTile(size, size);
    setUserID(id);
    photoPriority = -1;

    // People are there at once: no grow-in (they still turn in).
    tileScaleInterpolator.deleteCallbacks();
    tileScaleInterpolator.x.current = nullptr;
    tileScaleInterpolator.y.current = nullptr;
    tileScaleInterpolator.z.current = nullptr;
    delete scale;
    scale = nullptr;
    dirtyModelMatrix();
}

TileProfile::~TileProfile()
{
    delete onInfoLoaded;
    onInfoLoaded = nullptr;
    delete onAlbumsUpdated;
    onAlbumsUpdated = nullptr;
    CCDeleteList(albums);
}

void TileProfile::setUserID(const char *id)
{
    userID = id != nullptr ? id : "";
    photoPriority = -1;
}

void TileProfile::setName(const char *newName)
{
    if (!name.isEmpty() || newName == nullptr)
    {
        return;
    }
    name = newName;
    CCText::lastWord(newName, lastName);
}

void TileProfile::setTileSize(float width, float height)
{
    TileSocial::setTileSize(width, height);
    if (placeholderSquare != nullptr)
    {
        placeholderSquare->setup(width - frameWidth, height - frameWidth);
    }
}

void TileProfile::requestProfilePhoto(int priority)
{
    if (photoPriority < -1 || photoPriority == priority)
    {
        return;
    }
    photoPriority = priority;
    CCFBApi::RequestProfilePhoto(this, userID.get(), priority);
}

void TileProfile::bufferInfo(int priority)
{
    CCFBApi::Request(new FBInfoCallback(this), userID.get(), priority, false, 0.0f, -1, -1);
}

void TileProfile::bufferTaggedPhotos(int priority, bool forceRefresh)
{
    if (forceRefresh)
    {
        taggedPhotos.refresh = true;
    }
    if (priority > 0)
    {
        printf("TileProfile::bufferTaggedPhotos( %s ) \n", name.get());
    }
    CCText path(userID);
    path += "/photos";
    CCFBApi::Request(new FBPhotosCallback(this, priority, forceRefresh, "", taggedPhotos), path.get(),
                     priority, forceRefresh, 0.5f, 12, -1);
}

void TileProfile::bufferAlbumPhotos(int priority, bool forceRefresh)
{
    if (forceRefresh)
    {
        albumsRefresh = true;
    }
    if (priority > 0)
    {
        printf("TileProfile::bufferAlbumPhotos( %s ) \n", name.get());
    }
    CCText path(userID);
    path += "/albums";
    CCFBApi::Request(new FBPhotoAlbumsCallback(this, priority, forceRefresh, ""), path.get(), priority,
                     forceRefresh, 0.5f, 12, -1);
}

void TileProfile::PhotoAlbumData::buffer(TileProfile *profile, int priority, bool forceRefresh)
{
    if (forceRefresh)
    {
        photos.refresh = true;
    }
    if (priority > 0)
    {
        printf("TileProfile::PhotoAlbumData::buffer( %s ) \n", name.get());
    }
    CCText path(id);
    path += "/photos";
    CCFBApi::Request(new FBPhotosCallback(profile, priority, forceRefresh, "", photos), path.get(), priority,
                     forceRefresh, 0.5f, 12, -1);
}

PhotoList *TileProfile::findList(int serial)
{
    if (taggedPhotos.serial == serial)
    {
        return &taggedPhotos;
    }
    for (PhotoAlbumData *album : albums)
    {
        if (album->photos.serial == serial)
        {
            return &album->photos;
        }
    }
    return nullptr;
}

void TileProfile::infoFailed()
{
    setTileColour(CCColour(0.25f, 0.25f, 0.25f, 1.0f), true);
    infoUnavailable = true;
}

void TileProfile::infoLoaded(json_t *root)
{
    const char *id = stringMember(root, "id");
    if (id != nullptr)
    {
        setUserID(id);
    }
    // A person without a name keeps an empty one: the tile works, it is only not opened.
    setName(stringMember(root, "name"));

    requestProfilePhoto(0);
    bufferAlbumPhotos(0, false);
    bufferTaggedPhotos(0, false);
    runCallback(onInfoLoaded);
}

void TileProfile::FBApiPhoto(int state, const char *, const char *id, const char *file)
{
    if (!(userID == (id != nullptr ? id : "")))
    {
        // A picture one of this tile's lists fetched ahead of time.
        if (state == CCURLRequest::Succeeded)
        {
            printf("Recieved Facebook photo: %s \n", file);
        }
        return;
    }
    photoPriority = -2;
    if (state < CCURLRequest::Succeeded)
    {
        setTileColour(CCColour(0.25f, 0.25f, 0.25f, colourInterpolator.target.alpha), true);
    }
    else if (CCFileManager::DoesCachedFileExist(file))
    {
        setTileTexture(file, Resource_Cached, false, false);
    }
}

bool TileProfile::update(const CCTime &time)
{
    // Out of view a person costs nothing, so hundreds of friends can wait below the fold.
    if (!visible)
    {
        return false;
    }

    bool pictureLoaded = false;
    CCTextureManager *textures = gEngine != nullptr ? gEngine->textureManager : nullptr;
    if (textures != nullptr && tileSquare != nullptr && tileSquare->textureInfo != nullptr &&
        tileSquare->textureInfo->primaryIndex > 0)
    {
        const CCTextureHandle *handle = textures->getHandle(tileSquare->textureInfo->primaryIndex);
        pictureLoaded = handle != nullptr && handle->texture != nullptr;
    }
    // The face stands in for a picture still to come; a person who could not be looked up at
    // all shows as the plain grey tile, which the face would hide.
    const float faceAlpha = pictureLoaded || infoUnavailable ? 0.0f : 1.0f;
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

// ---------------------------------------------------------------------------------------------
// Lists and paging

void TileProfile::photoPageReceived(PhotoList &list, const CCURLRequest *reply, int priority,
                                    bool forceRefresh, const CCText &lastID)
{
    // While a forced refresh is pending only its own first page counts; older chains end here.
    bool emptyFirst = false;
    if (list.refresh)
    {
        if (!forceRefresh || !lastID.isEmpty())
        {
            return;
        }
        list.refresh = false;
        emptyFirst = true;
    }

    json_t *root = nullptr;
    json_t *data = reply->state >= CCURLRequest::Succeeded ? replyData(reply, root) : nullptr;
    if (data == nullptr)
    {
        // The list keeps what it had: a refresh that could not be had must not pass every
        // photo off as gone.
        printf("Failed to download photos list\n");
        runCallback(list.onUpdated);
        return;
    }
    if (emptyFirst)
    {
        CCDeleteList(list.photos);
    }

    CCList<PhotoData *> page;
    for (size_t i = 0; i < json_array_size(data); ++i)
    {
        json_t *entry = json_array_get(data, i);
        const char *id = stringMember(entry, "id");
        const char *picture = stringMember(entry, "picture");
        const char *source = stringMember(entry, "source");
        if (id == nullptr || picture == nullptr || source == nullptr)
        {
            continue;
        }
        // The addresses keep their scheme: forcing http would send private photos in the clear.
        PhotoData *photo = new PhotoData();
        photo->id = id;
        photo->thumbnailURL = picture;
        photo->sourceURL = source;
        page.add(photo);
    }

    int position = startPosition(list.photos, lastID);
    for (int i = 0; i < page.length; ++i, ++position)
    {
        PhotoData *photo = page.items[i];
        if (position < list.photos.length && list.photos.items[position]->id == photo->id.get())
        {
            continue;
        }
        list.photos.add(new PhotoData(*photo), position);
        CCFBApi::RequestPhotoURL(this, photo->id.get(), photo->thumbnailURL.get(), true, 0, true);
        CCFBApi::RequestPhotoURL(this, photo->id.get(), photo->sourceURL.get(), false, 0, true);
    }

    runCallback(list.onUpdated);

    const char *next = nextPage(root);
    if (next != nullptr)
    {
        const std::string address(next);
        std::string nextMarker;
        if (!parameterValue(address, "until=", nextMarker) &&
            !parameterValue(address, "after_id=", nextMarker))
        {
            nextMarker.clear();
        }
        if (previousMarker(reply->url.get()) == nextMarker)
        {
            printRepeat(reply->url.get());
        }
        else if (page.length > 0)
        {
            const PhotoData *last = page.items[page.length - 1];
            CCFBApi::RequestURL(new FBPhotosCallback(this, priority, forceRefresh, last->id.get(), list),
                                next, priority, forceRefresh, 1.0f);
        }
    }

    CCDeleteList(page);
    json_decref(root);
}

void TileProfile::albumPageReceived(const CCURLRequest *reply, int priority, bool forceRefresh,
                                    const CCText &lastID)
{
    bool emptyFirst = false;
    if (albumsRefresh)
    {
        if (!forceRefresh || !lastID.isEmpty())
        {
            return;
        }
        albumsRefresh = false;
        emptyFirst = true;
    }

    json_t *root = nullptr;
    json_t *data = reply->state >= CCURLRequest::Succeeded ? replyData(reply, root) : nullptr;
    if (data == nullptr)
    {
        printf("Failed to download photos list\n");
        runCallback(onAlbumsUpdated);
        return;
    }
    if (emptyFirst)
    {
        // Pages still on their way for these albums find their lists gone and are dropped.
        CCDeleteList(albums);
    }

    CCList<PhotoAlbumData *> page;
    for (size_t i = 0; i < json_array_size(data); ++i)
    {
        json_t *entry = json_array_get(data, i);
        const char *id = stringMember(entry, "id");
        const char *albumName = stringMember(entry, "name");
        if (id == nullptr || albumName == nullptr)
        {
            continue;
        }
        PhotoAlbumData *album = new PhotoAlbumData();
        album->id = id;
        album->name = albumName;
        page.add(album);
    }

    // The id the next page follows, taken before the page's entries change hands.
    CCText lastOfPage;
    if (page.length > 0)
    {
        lastOfPage = page.items[page.length - 1]->id;
    }

    int position = startPosition(albums, lastID);
    for (int i = 0; i < page.length; ++i, ++position)
    {
        PhotoAlbumData *album = page.items[i];
        if (position < albums.length && albums.items[position]->id == album->id.get())
        {
            continue;
        }
        // The page's record itself joins the list.
        page.items[i] = nullptr;
        albums.add(album, position);
        CCFBApi::RequestProfilePhoto(this, album->id.get(), 0);
        album->buffer(this, 0, false);
    }

    runCallback(onAlbumsUpdated);

    const char *next = nextPage(root);
    if (next != nullptr)
    {
        const std::string address(next);
        std::string nextMarker;
        if (!parameterValue(address, "until=", nextMarker))
        {
            nextMarker = upToFirstAmpersand(address);
        }
        if (previousMarker(reply->url.get()) == nextMarker)
        {
            printRepeat(reply->url.get());
        }
        else if (page.length > 0)
        {
            CCFBApi::RequestURL(new FBPhotoAlbumsCallback(this, priority, forceRefresh, lastOfPage.get()),
                                next, priority, forceRefresh, 1.0f);
        }
    }

    for (PhotoAlbumData *album : page)
    {
        delete album;
    }
    page.clear();
    json_decref(root);
}
