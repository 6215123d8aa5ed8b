// The home screen after login: the user's own tile and every friend, sorted by last name under
// letter banners A to Z and "#", with a logout button, pull-to-refresh, the A to Z strip beside it and a
// scroll bar. Tapping a friend opens their profile in place of the list. Friends who have left
// the friend list since the last refresh are added to "cache/formerFriends.txt".
#ifndef SCENEFRIENDS_H
#define SCENEFRIENDS_H

#include "GraphReplies.h"
#include "SceneAlphabetMenu.h"
#include "Engine/Source/Scenes/CCSceneAppUI.h"

class CCTile3DButton;
class CCURLRequest;
class SceneMainMenu;
class SceneProfile;
class TileProfile;
class TileSocial;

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
    bool updateScene(const CCTime &time) override;
    // Friends' tiles still to make, and the photo priorities' countdown (photoTimer).
    double nextUpdateIn() const override;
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
    void openProfile(TileProfile *tile);
    void logout();

    void layoutTiles();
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
    TileProfile *selectedProfile = nullptr;
    CCText userID;
    // Index into friends of the next tile to create; -1 when every tile exists.
    int nextFriendTile = -1;
    // Owned, sorted.
    CCList<FriendData *> friends;
    // The own tile first, then one per friend in list order; objects of the scene.
    CCList<TileProfile *> friendTiles;
    TileSocial *logoutTile = nullptr;
    // "A" to "Z", then "#".
    CCList<CCTile3DButton *> letterBanners;
    // The camera is travelling to a letter chosen in the index strip.
    bool alphabetJump() const { return gesture().travelSpeed > 0.0f; }
    float photoTimer = 0.0f;
    // Owned, oldest first.
    CCList<FriendData *> formerFriends;
    // A friend tile that a refresh dropped while its profile was open: it stays until the
    // profile has closed, since the profile still shows it.
    TileProfile *retiredProfile = nullptr;

    static const char *FormerFriendsFile;

protected:
    void pulledToRefresh() override;
};

#endif
