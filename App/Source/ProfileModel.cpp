#include "ProfileModel.h"

#include "GraphReplies.h"
#include "TileProfile.h"
#include "Engine/Source/Tools/CCFileManager.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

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
// What every reply of a person's requests carries: the person, held weakly, and what the
// request was, so that the next page can be asked for the same way.
class FBCallbackBase : public CCURLCallback
{
public:
    FBCallbackBase(ProfileModel *profile, int priority, bool forceRefresh, const char *lastID,
                   const GraphReplies::PageTrail &trail = GraphReplies::PageTrail())
        : profile(profile), reference(profile), priority(priority), forceRefresh(forceRefresh), lastID(lastID), trail(trail)
    {
    }
protected:
    ProfileModel *profile;
    CCLazyReference reference;
    int priority;
    bool forceRefresh;
    // For a follow-up page: the id of the last entry of the page before it.
    CCText lastID;
    // The pages of the chain before this one.
    GraphReplies::PageTrail trail;
};

class FBPhotosCallback : public FBCallbackBase
{
public:
    FBPhotosCallback(ProfileModel *profile, int priority, bool forceRefresh, const char *lastID,
                     const PhotoList &list, const GraphReplies::PageTrail &trail = GraphReplies::PageTrail())
        : FBCallbackBase(profile, priority, forceRefresh, lastID, trail), listSerial(list.serial)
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
        PhotoList *list = profile->findList(listSerial);
        if (list != nullptr)
        {
            profile->photoPageReceived(*list, reply, priority, forceRefresh, lastID, trail);
        }
    }

    // A tile shows no photo list: only a scene listening to this one (an open profile or
    // album) draws what a page changes.
    bool changesView() const override
    {
        if (!reference.isActive())
        {
            return false;
        }
        const PhotoList *list = profile->findList(listSerial);
        return list != nullptr && list->onUpdated != nullptr;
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
            profile->albumPageReceived(reply, priority, forceRefresh, lastID, trail);
        }
    }
    // Only an open profile draws the album list.
    bool changesView() const override { return reference.isActive() && profile->onAlbumsUpdated != nullptr; }
};

class FBInfoCallback : public FBCallbackBase
{
public:
    explicit FBInfoCallback(ProfileModel *profile) : FBCallbackBase(profile, 0, false, "") {}
    // For a person without a tile it only fills in the model, which a tile reads when it binds
    // to them.
    bool changesView() const override
    {
        return reference.isActive() && (profile->inView() || profile->onInfoLoaded != nullptr);
    }
    void run() override
    {
        if (!reference.isActive())
        {
            return;
        }
        ProfileData data;
        if (!reply->succeeded() || !GraphReplies::ParseProfile(reply->data.buffer, data))
        {
            profile->infoFailed();
            return;
        }
        profile->infoLoaded(data);
    }
};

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
// The person

ProfileModel::ProfileModel(const char *id)
{
    setUserID(id);
    // Chosen once, so that the person keeps their face whichever tile shows them.
    face = rand() & 7;
}

ProfileModel::~ProfileModel()
{
    if (tile != nullptr)
    {
        tile->profileGone();
    }
    delete onInfoLoaded;
    onInfoLoaded = nullptr;
    delete onAlbumsUpdated;
    onAlbumsUpdated = nullptr;
    CCDeleteList(albums);
}

void ProfileModel::setUserID(const char *id)
{
    userID = id != nullptr ? id : "";
    photoPriority = PhotoNotRequested;
}

void ProfileModel::setName(const char *newName)
{
    if (!name.isEmpty() || newName == nullptr)
    {
        return;
    }
    name = newName;
    CCText::lastWord(newName, lastName);
    banner = GraphReplies::BannerOf(lastName.get());
}

void ProfileModel::requestProfilePhoto(int priority)
{
    if (photoPriority == PhotoArrived || photoPriority == priority)
    {
        return;
    }
    photoPriority = priority;
    CCFBApi::RequestProfilePhoto(this, userID.get(), priority);
}

void ProfileModel::bufferInfo(int priority)
{
    CCFBRequest request;
    request.path = userID.get();
    request.priority = priority;
    request.cacheOnly = cacheOnly;
    CCFBApi::Request(new FBInfoCallback(this), request);
}

// The first page of a list of photos or albums: twelve entries, asked for after half a second.
static CCFBRequest FirstPageRequest(const char *path, int priority, bool forceRefresh, bool cacheOnly)
{
    CCFBRequest request;
    request.path = path;
    request.priority = priority;
    request.forceRefresh = forceRefresh;
    request.delay = 0.5f;
    request.limit = 12;
    request.cacheOnly = cacheOnly;
    return request;
}

void ProfileModel::bufferTaggedPhotos(int priority, bool forceRefresh)
{
    // The cache cannot say more than it said: a forced first page would only empty the list.
    forceRefresh = forceRefresh && !cacheOnly;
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
    CCFBApi::Request(new FBPhotosCallback(this, priority, forceRefresh, "", taggedPhotos),
                     FirstPageRequest(path.get(), priority, forceRefresh, cacheOnly));
}

void ProfileModel::bufferAlbumPhotos(int priority, bool forceRefresh)
{
    forceRefresh = forceRefresh && !cacheOnly;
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
    CCFBApi::Request(new FBPhotoAlbumsCallback(this, priority, forceRefresh, ""),
                     FirstPageRequest(path.get(), priority, forceRefresh, cacheOnly));
}

void ProfileModel::PhotoAlbumData::buffer(ProfileModel *profile, int priority, bool forceRefresh)
{
    forceRefresh = forceRefresh && !profile->cacheOnly;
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
    CCFBApi::Request(new FBPhotosCallback(profile, priority, forceRefresh, "", photos),
                     FirstPageRequest(path.get(), priority, forceRefresh, profile->cacheOnly));
}

PhotoList *ProfileModel::findList(int serial)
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

void ProfileModel::infoFailed()
{
    infoUnavailable = true;
    if (tile != nullptr)
    {
        tile->showProfileChange(true);
    }
}

void ProfileModel::infoLoaded(const ProfileData &profile)
{
    if (profile.hasID)
    {
        setUserID(profile.id.get());
    }
    // A person without a name keeps an empty one: the tile works, it is only not opened.
    setName(profile.hasName ? profile.name.get() : nullptr);

    requestProfilePhoto(0);
    bufferAlbumPhotos(0, false);
    bufferTaggedPhotos(0, false);
    runCallback(onInfoLoaded);
}

bool ProfileModel::showsInView(const char *id) const
{
    return tile != nullptr && userID == (id != nullptr ? id : "");
}

void ProfileModel::FBApiPhoto(int state, const char *, const char *id, const char *file)
{
    if (!(userID == (id != nullptr ? id : "")))
    {
        // A picture one of this person's lists fetched ahead of time.
        if (state == CCURLRequest::Succeeded)
        {
            printf("Recieved Facebook photo: %s \n", file);
        }
        return;
    }
    photoPriority = PhotoArrived;
    if (!CCURLRequest::HasSucceeded(state))
    {
        pictureFailed = true;
    }
    else if (CCFileManager::DoesCachedFileExist(file))
    {
        pictureFile = file;
    }
    else
    {
        return;
    }
    if (tile != nullptr)
    {
        tile->showProfileChange(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Lists and paging

void ProfileModel::photoPageReceived(PhotoList &list, const CCURLRequest *reply, int priority,
                                    bool forceRefresh, const CCText &lastID, const GraphReplies::PageTrail &trail)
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

    CCList<PhotoData *> page;
    CCText next;
    if (!reply->succeeded() || !GraphReplies::ParsePhotoPage(reply->data.buffer, page, next))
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

    const int start = GraphReplies::StartPosition(list.photos, lastID);
    if (GraphReplies::DropEarlierEntries(list.photos, page, start) > 0 && page.length == 0)
    {
        // Nothing but entries of earlier pages: the chain has come round to where it has been.
        printRepeat(reply->url.get());
        CCDeleteList(page);
        runCallback(list.onUpdated);
        return;
    }
    GraphReplies::MergePage(list.photos, page, start,
                            [&](int index, int position)
                            {
                                const PhotoData *photo = page.items[index];
                                list.photos.add(new PhotoData(*photo), position);
                                CCFBApi::RequestPhotoURL(this, photo->id.get(), photo->thumbnailURL.get(), true, 0,
                                                         true);
                                CCFBApi::RequestPhotoURL(this, photo->id.get(), photo->sourceURL.get(), false, 0,
                                                         true);
                            });

    runCallback(list.onUpdated);

    if (!next.isEmpty())
    {
        GraphReplies::PageTrail taken(trail);
        GraphReplies::AddToTrail(taken, reply->url.get());
        if (GraphReplies::LeadsBack(taken, next.get(), GraphReplies::NextPhotoMarker(next.get())))
        {
            printRepeat(reply->url.get());
        }
        else if (page.length > 0)
        {
            const PhotoData *last = page.items[page.length - 1];
            CCFBApi::RequestURL(new FBPhotosCallback(this, priority, forceRefresh, last->id.get(), list, taken),
                                next.get(), priority, forceRefresh, 1.0f, cacheOnly);
        }
    }

    CCDeleteList(page);
}

void ProfileModel::albumPageReceived(const CCURLRequest *reply, int priority, bool forceRefresh,
                                    const CCText &lastID, const GraphReplies::PageTrail &trail)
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

    CCList<AlbumEntry *> entries;
    CCText next;
    if (!reply->succeeded() || !GraphReplies::ParseAlbumPage(reply->data.buffer, entries, next))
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
    for (const AlbumEntry *entry : entries)
    {
        PhotoAlbumData *album = new PhotoAlbumData();
        album->id = entry->id;
        album->name = entry->name;
        page.add(album);
    }
    CCDeleteList(entries);

    const int start = GraphReplies::StartPosition(albums, lastID);
    if (GraphReplies::DropEarlierEntries(albums, page, start) > 0 && page.length == 0)
    {
        printRepeat(reply->url.get());
        CCDeleteList(page);
        runCallback(onAlbumsUpdated);
        return;
    }
    // The id the next page follows, taken before the page's entries change hands.
    CCText lastOfPage;
    if (page.length > 0)
    {
        lastOfPage = page.items[page.length - 1]->id;
    }
    GraphReplies::MergePage(albums, page, start,
                            [&](int index, int position)
                            {
                                // The page's record itself joins the list.
                                PhotoAlbumData *album = page.items[index];
                                page.items[index] = nullptr;
                                albums.add(album, position);
                                CCFBApi::RequestProfilePhoto(this, album->id.get(), 0);
                                album->buffer(this, 0, false);
                            });

    runCallback(onAlbumsUpdated);

    if (!next.isEmpty())
    {
        GraphReplies::PageTrail taken(trail);
        GraphReplies::AddToTrail(taken, reply->url.get());
        if (GraphReplies::LeadsBack(taken, next.get(), GraphReplies::NextAlbumMarker(next.get())))
        {
            printRepeat(reply->url.get());
        }
        else if (page.length > 0)
        {
            CCFBApi::RequestURL(new FBPhotoAlbumsCallback(this, priority, forceRefresh, lastOfPage.get(), taken),
                                next.get(), priority, forceRefresh, 1.0f, cacheOnly);
        }
    }

    for (PhotoAlbumData *album : page)
    {
        delete album;
    }
    page.clear();
}
