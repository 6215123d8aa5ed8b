// The tile of one person (the user, "me", or a friend): their name and profile picture, a
// placeholder face until the picture is there, and their albums and tagged photos as lists
// that are fetched, merged and followed page by page in the background.
#ifndef TILEPROFILE_H
#define TILEPROFILE_H

#include "GraphReplies.h"
#include "TileSocial.h"
#include "Engine/Source/Tools/CCFBApi.h"
#include "Engine/Source/Tools/CCURLManager.h"

class CCModelBase;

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

class TileProfile : public TileSocial, public CCFBApiInterface
{
public:
    struct PhotoAlbumData
    {
        CCText id;
        CCText name;
        PhotoList photos;

        // Requests the album's first photo page; its pages follow.
        void buffer(TileProfile *profile, int priority, bool forceRefresh);
    };

    TileProfile(CCSceneBase *scene, float size, const char *userID);
    ~TileProfile() override;

    void setUserID(const char *id);
    // Only the first name given is kept.
    void setName(const char *name);
    void requestProfilePhoto(int priority);
    void bufferInfo(int priority);
    void bufferTaggedPhotos(int priority, bool forceRefresh);
    void bufferAlbumPhotos(int priority, bool forceRefresh);

    void FBApiPhoto(int state, const char *url, const char *id, const char *file) override;
    bool update(const CCTime &time) override;
    void setTileSize(float width, float height) override;

    // Replies of the info request and of the list pages.
    void infoFailed();
    void infoLoaded(const ProfileData &profile);
    // trail: the pages of the chain before this one.
    void photoPageReceived(PhotoList &list, const CCURLRequest *reply, int priority, bool forceRefresh,
                           const CCText &lastID, const GraphReplies::PageTrail &trail = GraphReplies::PageTrail());
    void albumPageReceived(const CCURLRequest *reply, int priority, bool forceRefresh, const CCText &lastID,
                           const GraphReplies::PageTrail &trail = GraphReplies::PageTrail());
    // The list of this tile with that serial, or null when it has gone.
    PhotoList *findList(int serial);

    CCPrimitiveSquare *placeholderSquare = nullptr;
    CCModelBase *placeholderModel = nullptr;
    CCInterpolatorLinearColour placeholderColour;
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

    // The placeholder faces, in the order a random number picks them.
    static const char *const PlaceholderFaces[8];
};

#endif
