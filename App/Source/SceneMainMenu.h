// The frame of the logged-in application: the friends list in the middle, a header bar that
// shows how many downloads are queued and scrolls the current list to its top when tapped,
// and a footer bar that is a navigation trail starting with the friends button.
#ifndef SCENEMAINMENU_H
#define SCENEMAINMENU_H

#include "Engine/Source/Scenes/CCSceneAppUI.h"

class CCTile3DButton;
class SceneFriends;
class TileSocial;

class SceneMainMenu : public CCSceneAppUI
{
public:
    SceneMainMenu();

    void setup() override;
    bool updateScene(const CCTime &time) override;
    bool updateCamera(const CCTime &time) override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    void beginOrientationUpdate() override;

    // Appends a tile of another scene to the trail.
    void addToFooterMenu(CCTile3DButton *tile);
    // Takes a trail tile away, at once or after it has turned away.
    void removeFromFooterMenu(TileSocial *tile, bool immediately);
    void layoutFooter();

    // Created with the menu; the engine owns it once the menu's setup has added it.
    SceneFriends *friendsScene = nullptr;
    CCTile3DButton *headerTile = nullptr;
    CCTile3DButton *footerTile = nullptr;
    // Not owned: each tile belongs to the scene that made it.
    CCList<CCTile3DButton *> footerMenu;
    // The queue length the header shows.
    int cachingCount = 0;

    // Fractions of the screen height: the header, the footer and the friends area between.
    static void Layout(float &top, float &bottom, float &friendsHeight);
};

#endif
