// One person (the user, "me", or a friend) as the program knows them, whether or not a tile
// shows them: their name, their profile picture's request and arrival, and their albums and
// tagged photos as lists that are fetched, merged and followed page by page in the background.
// A friends list keeps one for every friend and builds tiles only for the rows in view, so
// everything that must outlive a tile lives here.
#ifndef PROFILEMODEL_H
#define PROFILEMODEL_H

#include "GraphReplies.h"
#include "Engine/Source/Tools/CCFBApi.h"
#include "Engine/Source/Tools/CCURLManager.h"

class TileProfile;

// A list of photos as the service last gave it, embedded in its owner.
struct PhotoList
{
    PhotoList();
    ~PhotoList();
    PhotoList(const PhotoList &) = delete;
    PhotoList &operator=(const PhotoList &) = delete;

    // The list waits for the first page of a forced request before it takes replies again.
    bool refresh = false;
    // Owned; run after every reply for this list, failures included.
    CCLambdaCallback *onUpdated = nullptr;
    // Owned.
    CCList<PhotoData *> photos;
    // Names this list for the replies still on their way: a list that has gone (an album
    // dropped by a refresh of the album list) is never found again under its serial.
    const int serial;
};

class ProfileModel : public CCFBApiInterface
{
public:
    struct PhotoAlbumData
    {
        CCText id;
        CCText name;
        PhotoList photos;

        // Requests the album's first photo page; its pages follow.
        void buffer(ProfileModel *profile, int priority, bool forceRefresh);
    };

    explicit ProfileModel(const char *userID);
    ~ProfileModel() override;
    ProfileModel(const ProfileModel &) = delete;
    ProfileModel &operator=(const ProfileModel &) = delete;

    void setUserID(const char *id);
    // Only the first name given is kept.
    void setName(const char *name);
    void requestProfilePhoto(int priority);
    void bufferInfo(int priority);
    void bufferTaggedPhotos(int priority, bool forceRefresh);
    void bufferAlbumPhotos(int priority, bool forceRefresh);

    void FBApiPhoto(int state, const char *url, const char *id, const char *file) override;

    // Replies of the info request and of the list pages.
    void infoFailed();
    void infoLoaded(const ProfileData &profile);
    // trail: the pages of the chain before this one.
    void photoPageReceived(PhotoList &list, const CCURLRequest *reply, int priority, bool forceRefresh,
                           const CCText &lastID, const GraphReplies::PageTrail &trail = GraphReplies::PageTrail());
    void albumPageReceived(const CCURLRequest *reply, int priority, bool forceRefresh, const CCText &lastID,
                           const GraphReplies::PageTrail &trail = GraphReplies::PageTrail());
    // The list of this person with that serial, or null when it has gone.
    PhotoList *findList(int serial);

    CCText userID;
    CCText name;
    // The last blank-separated word of name: what the friends list sorts and indexes by.
    CCText lastName;
    // The friends list's banner of lastName (GraphReplies::BannerOf).
    int banner = 0;
    // The priority of the pending picture request, or one of these.
    enum
    {
        // No picture request pending.
        PhotoNotRequested = -1,
        // The picture (or its failure) has arrived: it is never asked for again.
        PhotoArrived = -2,
    };
    int photoPriority = PhotoNotRequested;
    // The cached file of the arrived picture; empty while there is none.
    CCText pictureFile;
    // The picture could not be had, or the person could not be looked up: a tile shows them
    // grey round their face.
    bool pictureFailed = false;
    bool infoUnavailable = false;
    // Which placeholder face stands in for the picture (TileProfile::PlaceholderFaces): the same
    // one whichever tile shows the person, and whenever.
    int face = 0;
    // Owned; run each time the profile information has arrived.
    CCLambdaCallback *onInfoLoaded = nullptr;
    // Owned; run after every album-list reply.
    CCLambdaCallback *onAlbumsUpdated = nullptr;
    // Owned, in the service's order.
    CCList<PhotoAlbumData *> albums;
    PhotoList taggedPhotos;
    // The album list waits for a forced first page.
    bool albumsRefresh = false;
    // Someone who is no longer a friend (their profile says so): everything about them comes
    // from the cache (cacheOnly), and a refresh asks the cache again rather than emptying a list.
    bool formerFriend = false;
    void setFormerFriend()
    {
        formerFriend = true;
        cacheOnly = true;
    }

    // The tile that shows this person now, or null; it binds and unbinds itself.
    TileProfile *tile = nullptr;
    bool inView() const { return tile != nullptr; }
    // A tile shows the person's own picture; the pictures their lists fetch ahead are kept for
    // later.
    bool showsInView(const char *id) const override;
    // Where the list that holds the person laid them out (an index of its own), or -1.
    int row = -1;
};

#endif
