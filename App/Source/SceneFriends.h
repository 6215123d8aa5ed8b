// The home screen after login: the user's own tile and every friend, sorted by last name under
// letter banners A to Z and "#", with a logout button, pull-to-refresh, the A to Z strip beside it and a
// scroll bar. Tapping a friend opens their profile in place of the list. Friends who have left
// the friend list since the last refresh are added to "cache/formerFriends.txt" and shown under
// "Former Friends" at the end of the list.
//
// Every friend is a ProfileModel, and the whole list is laid out as slots the moment it
// arrives; tiles exist only for the rows in view and a view above and below (and around where
// the camera is going), and are rebound to other friends as the view moves.
#ifndef SCENEFRIENDS_H
#define SCENEFRIENDS_H

#include "GraphReplies.h"
#include "SceneAlphabetMenu.h"
#include "Engine/Source/Scenes/CCSceneAppUI.h"

#include <vector>

class CCTile3DButton;
class CCURLRequest;
class FormerFriendsSection;
class ProfileModel;
class SceneMainMenu;
class SceneProfile;
class TileProfile;
class TileSocial;

// One place in the laid-out list: a letter banner or a person's tile, whether or not a tile is
// there now.
struct FriendSlot
{
    enum Kind
    {
        Slot_Banner,
        Slot_Person,
    };
    Kind kind = Slot_Person;
    // Into the scene's letterBanners for a banner, into its profiles for a person.
    int index = 0;
    // The centre, and the half height of what stands there.
    CCVector3 position;
    float halfHeight = 0.0f;

    float top() const { return position.y + halfHeight; }
    float bottom() const { return position.y - halfHeight; }
};

class SceneFriends : public CCSceneAppUI, public AlphabetCallback
{
public:
    // The area in screen fractions, origin top left; the strip takes its right-hand part.
    SceneFriends(SceneMainMenu *mainMenu, float x, float y, float width, float height);
    ~SceneFriends() override;

    void setup() override;
    void destruct() override;
    void deleteLater() override;
    bool handleBackButton() override;
    // While a profile is open over the list, only the back step is the list's.
    bool handleInput(const CCInputEvent &event) override;
    bool updateScene(const CCTime &time) override;
    bool updateCamera(const CCTime &time) override;
    // Friends whose requests are still to start, and the photo priorities' countdown (photoTimer).
    double nextUpdateIn() const override;
    // Starting the requests of people without a tile changes nothing drawn.
    double nextQuietUpdateIn() const override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    void beginOrientationUpdate() override {}
    bool touchAllowed(const CCScreenTouches &touch) override;
    void refreshCameraView() override;
    void lockCameraView() override;
    void scrollCameraToTop() override;
    void alphabetPressed(int index) override;

    void resize(float x, float y, float width, float height);
    void setupUserID(const char *id);
    void refreshFBFriends(bool forceRefresh);
    void friendsDownloaded(const CCURLRequest *reply);
    // One back step: true while the open profile still had something of its own to close.
    bool closeProfile();
    void openProfile(ProfileModel *person);
    void logout();

    // Lays the whole list out as slots, and puts the banners and the tiles there.
    void layoutTiles();
    // Gives the rows near the view their tiles, and takes them from rows far from it.
    void updateShownTiles();
    // The slot of a person of profiles, or null while the list has none for them.
    const FriendSlot *slotOf(const ProfileModel *person) const;
    // The side of a person's tile.
    float tileSize() const;
    void refreshPhotoPriorities();
    void hideFriends();
    void showFriends();
    void loadFormerFriends();
    void saveFormerFriends();

    // Sort order of the list (GraphReplies::FriendBefore).
    static bool FriendBefore(const FriendData *a, const FriendData *b);

    SceneMainMenu *mainMenu;
    SceneAlphabetMenu *alphabetMenu = nullptr;
    SceneProfile *profileScene = nullptr;
    ProfileModel *selectedProfile = nullptr;
    CCText userID;
    // Index into friends of the next friend whose requests are to start (five a frame); -1
    // when all have started.
    int nextFriendTile = -1;
    // Owned, sorted.
    CCList<FriendData *> friends;
    // The user first (owned by ownTile), then one per friend in list order (owned here).
    CCList<ProfileModel *> profiles;
    // The whole list, top to bottom: tops and bottoms never rise from one slot to the next.
    std::vector<FriendSlot> friendSlots;
    // The user's tile, always there; objects of the scene.
    TileProfile *ownTile = nullptr;
    // The tiles showing friends now, and those waiting to show one (hidden, out of tiles).
    CCList<TileProfile *> friendTiles;
    CCList<TileProfile *> spareTiles;
    TileSocial *logoutTile = nullptr;
    // "A" to "Z", then "#".
    CCList<CCTile3DButton *> letterBanners;
    // The camera is travelling to a letter chosen in the index strip.
    bool alphabetJump() const { return gesture().travelSpeed > 0.0f; }
    float photoTimer = 0.0f;
    // Owned, oldest first.
    CCList<FriendData *> formerFriends;
    // Owned: the "Former Friends" section after "#" (FormerFriends.h).
    FormerFriendsSection *formerSection = nullptr;
    // A friend that a refresh dropped while their profile was open: they stay until the
    // profile has closed, since the profile still shows them.
    ProfileModel *retiredProfile = nullptr;

    static const char *FormerFriendsFile;

protected:
    void pulledToRefresh() override;

private:
    // Friends are left whose requests are still to start (not while a profile is open).
    bool requestsToStart() const;
    // One of the friends whose requests the next frame starts has a tile.
    bool nextRequestsShow() const;
    // A tile for a person, spare or new, in the list's tiles.
    TileProfile *takeTile(ProfileModel *person, const FriendSlot &slot);
    void spareTile(TileProfile *tile);
    // The view settles on the row nearest its top, tiles or not.
    void settleOnSlots();
    // Every person row the view shows has its tile.
    bool viewRowsShown(float lookAtY, int banner) const;
    // The list has arrived and its first frame is still to come.
    bool listArriving = false;
    // The letter jumped to, until a frame shows its rows; -1 for none.
    int jumpShowing = -1;
    // The strip's entry and the list's end follow the former friends section.
    void formerFriendsChanged();
};

#endif
