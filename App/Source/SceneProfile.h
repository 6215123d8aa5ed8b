// One person, opened from a friend tile of the friends list: the person's name over their
// albums and tagged photos. For now the page shows the name and keeps the person's lists
// coming at the priorities of an open profile; the photo sections join it later. The friends
// scene and the main menu talk to it only through the operations declared here.
#ifndef SCENEPROFILE_H
#define SCENEPROFILE_H

#include "Scenes/CCSceneAppUI.h"

class CCTile3DButton;
class SceneMainMenu;
class TileProfile;

class SceneProfile : public CCSceneAppUI
{
public:
    // The area in screen fractions, origin top left.
    SceneProfile(SceneMainMenu *mainMenu, float x, float y, float width, float height);

    void setup() override;
    void destruct() override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    bool touchAllowed(const CCScreenTouches &touch) override;
    void scrollCameraToTop() override;

    // Shows the person of a friend tile (not owned; it stays the friends scene's).
    void setProfile(TileProfile *tile);
    void albumsDownloaded();
    void photosDownloaded();

    // Empties the page so that another person can be shown.
    virtual void reset();
    // Pull-to-refresh: the person's lists again, bypassing the cache.
    virtual void refreshList();
    // One back step: true when the page closed something of its own.
    virtual bool back();
    virtual void resize(float x, float y, float width, float height);

    SceneMainMenu *mainMenu;
    TileProfile *profile = nullptr;
    // This page's tile in the main menu's trail.
    TileProfile *trailTile = nullptr;
    CCTile3DButton *titleTile = nullptr;
};

#endif
