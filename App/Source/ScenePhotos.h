// What the scenes that show photos have in common: a scrolling page with a title banner and
// titled sections, each a grid of photo tiles, pull-to-refresh, a scroll bar, and a full-size
// view: tapping a photo zooms onto it, swiping moves to the neighbouring photo, tapping it again
// zooms back out. The page and the selected photo put small tiles into the main menu's trail.
#ifndef SCENEPHOTOS_H
#define SCENEPHOTOS_H

#include "Engine/Source/Scenes/CCSceneAppUI.h"

class CCTile3DButton;
class SceneMainMenu;
class TilePhoto;
class TileSocial;
struct PhotoList;

// One titled grid of the page.
struct PhotoSection
{
    explicit PhotoSection(const char *title) : title(title) {}

    CCText title;
    CCTile3DButton *header = nullptr;
    // Not owned: the tiles are objects of the scene.
    CCList<TilePhoto *> tiles;
};

class ScenePhotos : public CCSceneAppUI
{
public:
    // The area in screen fractions, origin top left.
    ScenePhotos(SceneMainMenu *mainMenu, float x, float y, float width, float height);

    void setup() override;
    void destruct() override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    // The owner lays the page out again through resize.
    void beginOrientationUpdate() override {}
    bool touchMoving(const CCScreenTouches &touch, const float delta[2]) override;
    bool touchReleased(const CCScreenTouches &touch, int touchAction) override;
    // With a photo in full view, the wheel, a sideways swipe of the touchpad and the arrow keys
    // move to the previous or next photo; otherwise the page scrolls as every scene does.
    bool handleInput(const CCInputEvent &event) override;
    void refreshCameraView() override;
    void lockCameraView() override;
    void scrollCameraToTop() override;

    // Empties the page: the tiles go, the trail tiles leave the trail, the scene rests.
    virtual void reset();
    // Pull-to-refresh: the page's lists again, bypassing the cache.
    virtual void refreshList() {}
    // Selects a photo and zooms onto it; the selected photo again zooms back out.
    virtual void selectPhoto(TilePhoto *photo);
    // One back step: true when the page closed something of its own.
    virtual bool back();
    virtual void resize(float x, float y, float width, float height);

    void createTitle(const char *name);
    // A line under the title, in the headers' look.
    void createNote(const char *text);
    void layoutTiles();
    void layoutSection(PhotoSection &section, int columns);
    // After each list reply: the banner reads "Refresh" and the page is laid out again.
    void listUpdated();
    void hidePhotos();
    void showPhotos();
    void zoomToPhoto(TilePhoto *photo);
    // The photo before (direction -1) or after (1) the selected one, in the page's order, is
    // selected; nothing at either end.
    void stepPhoto(int direction);
    // Makes section hold one tile per entry of list, in its order; tiles of photos that have left
    // the list go to the end of removed, and come back from there when their photo does.
    void reconcileSection(const PhotoList &list, PhotoSection &section, PhotoSection &removed);

    // Columns of the grid: four upright, six turned sideways.
    static int Columns();

    SceneMainMenu *mainMenu;
    // This page's tile in the main menu's trail, and the selected photo's.
    TileSocial *trailTile = nullptr;
    TilePhoto *photoTrailTile = nullptr;
    // The camera of the page view, to return to after a zoom.
    float listCameraWidth = 100.0f;
    float listCameraHeight = 0.0f;
    CCTile3DButton *titleTile = nullptr;
    // A line under the title ("No longer a friend"), or null.
    CCTile3DButton *noteTile = nullptr;
    // The page shows someone out of the service's reach: every picture from the cache alone.
    bool cacheOnly = false;
    // Every photo tile of the page, in the order they were made.
    CCList<TilePhoto *> photoTiles;
    TilePhoto *selectedPhoto = nullptr;
    // In display order; not owned.
    CCList<PhotoSection *> sections;

protected:
    // With a photo selected the selection follows the view.
    void cameraMoved() override;
    void pulledToRefresh() override;
    // The page scrolls; a photo in full view moves either way to its neighbours.
    void photoViewGestures(bool photoView);
    // Hands a trail tile back to the main menu, if the menu is still there to take it.
    void removeFromTrail(TileSocial *tile, bool immediately);
    void addToTrail(CCTile3DButton *tile);
    // A new photo tile of this page whose tap selects it.
    TilePhoto *newPhotoTile(const char *id, const char *thumbnailURL, const char *sourceURL);
    // The photo nearest to a point of the page; only photos take part in the full-size view.
    TilePhoto *nearestPhoto(const CCVector3 &point) const;
    // A section header with the common look, its text left-aligned.
    CCTile3DButton *newHeader(const char *title);
    // The banner at the top that reads "Refreshing" or "Refresh".
    void createRefreshTile();
    // The camera at its targets at once.
    void jumpCamera();

    CCLazyReference mainMenuReference;
    // Wheel and touchpad movement in the full view not yet turned into a step, in logical pixels.
    float photoWheel[2] = {0.0f, 0.0f};
};

#endif
