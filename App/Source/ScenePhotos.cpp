/*
 * Lays out a scrolling page of photo grids and runs the full-size view on top of it, with one
 * camera for both. A subclass fills tiles through createTitle, newHeader and reconcileSection,
 * then calls listUpdated or layoutTiles, which place everything from the top down and set the
 * scroll range. selectedPhoto is the switch between the two modes: null means the page, otherwise
 * touches, wheel, keys and camera moves all end in selectPhoto, which enters, moves or leaves the
 * full view. The tiles list holds the tiles that reset deletes, while photoTiles and the sections
 * only point at them. After reset the scene takes no touches until createTitle enables it again.
 */
#include "ScenePhotos.h"

#include "Engine/Source/CCAppManager.h"
#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Objects/CCTile3DScrollBar.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "SceneMainMenu.h"
#include "TilePhoto.h"
#include "TileProfile.h"
#include "Engine/Source/Tools/CCBenchReport.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"
#include "Engine/Source/Tools/CCControls.h"
#include "Engine/Source/Tools/CCInputEvents.h"
#include "Engine/Source/Tools/CCMathTools.h"

#include <math.h>

// Banner text that starts near the banner's left edge rather than in its middle.
static void leftAlignText(CCTile3DButton *tile, float indent)
{
    // The text height comes from collisionSize, so setupTile must have given the tile its size
    // before this is called.
    tile->setTextHeight(tile->collisionSize.height);
    tile->textModel->setCentred(false);
    tile->textModel->translate(indent, 0.0f, 0.0f);
}

int ScenePhotos::Columns()
{
    return CCAppManager::LandscapeLayout() ? 6 : 4;
}

// Makes the page's camera and starts in page mode. The camera's index is read before the add, so
// it equals its place in the engine's list: with three cameras there already, the new one gets
// index 3.
ScenePhotos::ScenePhotos(SceneMainMenu *mainMenu, float x, float y, float width, float height)
    : mainMenu(mainMenu), mainMenuReference(mainMenu)
{
    camera = new CCCameraAppUI();
    camera->index = gEngine->cameras.length;
    gEngine->cameras.add(camera);
    camera->setViewport(x, y, width, height, -1);
    camera->offsetInterpolator.setDuration(0.5f);
    // The page's edges are its sides; quick releases turn half a page either way.
    gestures.sidewaysLimitsAreEdges = true;
    gestures.verticalRelease = CCSceneGestures::Release_Page;
    gestures.horizontalRelease = CCSceneGestures::Release_Page;
    gestures.straighten = true;
    photoViewGestures(false);
}

// Switches the gestures with the mode. selectPhoto calls it on every way in and out of the full
// view, so that a pull in the full view moves to a neighbour instead of refreshing the page.
void ScenePhotos::photoViewGestures(bool photoView)
{
    gestures.drag = photoView ? CCSceneGestures::Drag_Free : CCSceneGestures::Drag_Vertical;
    gestures.pullToRefresh = !photoView;
}

// The camera height is read after the width is set, because it follows from that width and the
// shape of the viewport. refreshCameraView works out the scroll range from it, even while the
// camera is zoomed onto a photo.
void ScenePhotos::setup()
{
    scrollBar = new CCTile3DScrollBar(this);
    scrollBar->enabled = false;
    listCameraWidth = 100.0f;
    camera->setCameraWidth(listCameraWidth, true);
    listCameraHeight = camera->cameraHeight;
    createRefreshTile();
}

// A new banner starts in the refreshing state, so the page counts it as its top edge until the
// first listUpdated. Its size here is a placeholder that layoutTiles replaces.
void ScenePhotos::createRefreshTile()
{
    refreshTile = new CCTile3DButton(this);
    refreshTile->setupTile(1.0f, 1.0f, "Refreshing");
    refreshTile->setTileColour(CCColour(0.25f, 0.25f, 0.25f, 0.25f), false);
    refreshTile->textModel->setColour(CCColour(0.25f, 0.25f, 0.25f, 1.0f), false);
    tiles.add(refreshTile);
    refreshing = true;
}

// reset is virtual, so a subclass's own version runs here and can let go of what it holds before
// the base class takes the scene down.
void ScenePhotos::destruct()
{
    reset();
    CCSceneAppUI::destruct();
}

bool ScenePhotos::render(CCCameraBase *, int, bool)
{
    return false;
}

// The header is one unit square and opaque at first. layoutTiles gives it its real size and place,
// and showPhotos its usual transparency, so both have to follow before the page looks right.
CCTile3DButton *ScenePhotos::newHeader(const char *title)
{
    CCTile3DButton *header = new CCTile3DButton(this);
    header->setupTile(1.0f, 1.0f, title);
    header->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
    header->setTileColour(CCColour(0.25f, 0.5f, 1.0f, 1.0f), false);
    header->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);
    tiles.add(header);
    return header;
}

// Brings the scene to life: touches are refused while enabled is false, which is how reset leaves
// it. A null name gives an empty title rather than no banner, since layoutTiles hangs the rest of
// the page under it.
void ScenePhotos::createTitle(const char *name)
{
    enabled = true;
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = true;
    }
    // A page emptied by a reset starts again with its banner.
    if (refreshTile == nullptr)
    {
        createRefreshTile();
    }
    titleTile = newHeader(name != nullptr ? name : "");
}

void ScenePhotos::createNote(const char *text)
{
    noteTile = newHeader(text);
}

TilePhoto *ScenePhotos::newPhotoTile(const char *id, const char *thumbnailURL, const char *sourceURL)
{
    const int columns = Columns();
    // The same side as in layoutSection, so a new tile already fits its grid. With a width of 100
    // and 4 columns it is 25 - 0.75 = 24.25; with 6 columns about 15.83.
    const float side = listCameraWidth / columns - static_cast<float>(columns - 1) / columns;
    TilePhoto *tile = new TilePhoto(this, side, id, thumbnailURL, sourceURL, cacheOnly);
    // The tile goes into both lists: tiles is what reset deletes, photoTiles is what the selection
    // and the fades go through. A tile taken off the page has to leave both.
    tiles.add(tile);
    photoTiles.add(tile);
    class TilePressedCallback : public CCLambdaCallback
    {
    public:
        TilePressedCallback(ScenePhotos *scene, TilePhoto *tile) : scene(scene), reference(scene), tile(tile)
        {
        }
        void run() override
        {
            // The reference tells whether the scene still exists; the plain pointer beside it may
            // only be used after this test.
            if (reference.isActive())
            {
                scene->selectPhoto(tile);
            }
        }

    private:
        ScenePhotos *scene;
        CCLazyReference reference;
        TilePhoto *tile;
    };
    tile->releaseCallbacks.add(new TilePressedCallback(this, tile));
    return tile;
}

// Stacks the page around y = 0: the refresh banner stands above that line and the title hangs
// below it, so the banner is out of view unless the page is pulled down or still refreshing. Sizes
// follow the column count: at width 100 with 4 columns, banner is about 8.3, the refresh banner
// 12.5 and the section headers 6.2 high. It may be called again at any time, as resize and
// listUpdated do.
void ScenePhotos::layoutTiles()
{
    const float width = listCameraWidth;
    const int columns = Columns();
    const float banner = width / columns * 0.333f;

    if (refreshTile != nullptr)
    {
        refreshTile->setupTile(width, banner * 1.5f);
        refreshTile->setTextHeight(refreshTile->collisionSize.height);
        refreshTile->setPosition(0.0f, refreshTile->collisionBounds.y, 0.0f);
    }
    CCTile3DButton *above = nullptr;
    if (titleTile != nullptr)
    {
        titleTile->setupTile(width, banner);
        leftAlignText(titleTile, 3.0f);
        titleTile->setPosition(0.0f, -titleTile->collisionBounds.y, 0.0f);
        above = titleTile;
    }
    if (noteTile != nullptr)
    {
        noteTile->setupTile(width, banner * 0.75f);
        leftAlignText(noteTile, 3.0f);
        if (above != nullptr)
        {
            noteTile->positionTileBelow(above);
            noteTile->setPositionX(0.0f);
        }
        above = noteTile;
    }

    // Each header under the section before it (its last tile, or its header while it is
    // empty); the first under the title.
    PhotoSection *previous = nullptr;
    for (PhotoSection *section : sections)
    {
        CCTile3DButton *header = section->header;
        // A section whose header has not been made is passed over whole, its tiles included, since
        // layoutSection reads the header's position without a test.
        if (header == nullptr)
        {
            continue;
        }
        header->setupTile(width, banner * 0.75f);
        leftAlignText(header, 6.0f);
        if (previous != nullptr)
        {
            // The last tile stands in the section's lowest row, so the next header clears the
            // whole grid even when that row is not full.
            above = previous->tiles.length > 0 ? static_cast<CCTile3DButton *>(previous->tiles.last())
                                               : previous->header;
        }
        if (above != nullptr)
        {
            header->positionTileBelow(above);
            header->setPositionX(0.0f);
        }
        else
        {
            header->setPosition(0.0f, -header->collisionBounds.y, 0.0f);
        }
        layoutSection(*section, columns);
        previous = section;
    }

    // The scroll range depends on where the last tile now lies, so it is worked out after
    // everything has been placed.
    refreshCameraView();
}

// Fills the grid row by row under the section's header, which must be in place already. With width
// 100 and 4 columns the side is 24.25 and the centres are at x = -37.875, -12.625, 12.625 and
// 37.875. The next x would be 63.125, past the right edge at 50, so the fifth tile starts a new
// row 25 lower.
void ScenePhotos::layoutSection(PhotoSection &section, int columns)
{
    const float width = listCameraWidth;
    sceneLeft = -width * 0.5f;
    sceneRight = width * 0.5f;
    const float pitch = width / columns;
    // Columns tiles and the gaps of one unit between them fill the width exactly.
    const float side = pitch - static_cast<float>(columns - 1) / columns;
    const CCTile3DButton *header = section.header;

    // Half a pitch below the header's lower edge is the centre line of the first row.
    float y = header->getPosition().y - header->collisionBounds.y - pitch * 0.5f;
    const float firstX = side * 0.5f - width * 0.5f;
    float x = firstX;
    for (TilePhoto *tile : section.tiles)
    {
        tile->setTileSize(side, side);
        if (x >= width * 0.5f)
        {
            y -= pitch;
            x = firstX;
        }
        tile->setPosition(x, y, 0.0f);
        x += side + 1.0f;
    }
    // Pictures are asked for only once every tile of the section has its place. The selected photo
    // is left out, as selectPhoto has already asked for its full-size picture.
    for (TilePhoto *tile : section.tiles)
    {
        if (tile != selectedPhoto)
        {
            tile->requestPicture();
        }
    }
}

void ScenePhotos::listUpdated()
{
    if (refreshing && refreshTile != nullptr)
    {
        // Cleared before refreshCameraView, which then takes the title instead of the banner as
        // the top of the page. The upper limit drops by the banner's height, and a camera still
        // resting above it is brought back.
        refreshing = false;
        refreshTile->setText("Refresh");
        refreshTile->textModel->setColourAlpha(0.25f, true);
        refreshCameraView();
        if (camera->targetLookAtPending.y > sceneTop)
        {
            lockCameraView();
        }
    }
    if (scrollBar != nullptr)
    {
        scrollBar->setScrollRange(camera, sceneTop, sceneBottom);
    }
    // Places tiles that the reply added or moved, and sets the scroll range again from their new
    // positions.
    layoutTiles();
}

// Sets the limits for the camera's centre, half a view inside the page's edges. With a view 150
// high, a title whose top is at 0 and a last tile ending at -400, the centre may go from -75 down
// to -325. listCameraHeight is used rather than the camera's present height, so a zoom onto a
// photo does not change the limits.
void ScenePhotos::refreshCameraView()
{
    const CCSceneCollideable *top = refreshing || titleTile == nullptr ? refreshTile : titleTile;
    const CCSceneCollideable *bottom = nullptr;
    for (PhotoSection *section : sections)
    {
        if (section->tiles.length > 0)
        {
            bottom = section->tiles.last();
        }
    }
    // With no photo in any section the newest tile, usually a header, marks the bottom.
    if (bottom == nullptr && tiles.length > 0)
    {
        bottom = tiles.last();
    }
    if (top == nullptr || bottom == nullptr)
    {
        CCSceneAppUI::refreshCameraView();
        return;
    }
    const float half = listCameraHeight * 0.5f;
    sceneTop = TopEdge(top) - half;
    sceneBottom = BottomEdge(bottom) + half;
    if (scrollBar != nullptr)
    {
        scrollBar->setScrollRange(camera, sceneTop, sceneBottom);
    }
}

// Walks the list and repairs the section at the first place where they differ. Take tiles A, B, C
// and a new list A, C: at index 1 both B and C go to removed, C is found there and comes back, and
// B stays behind. A photo put in front moves all the others out and back in the same way, so their
// tiles and loaded pictures are kept. An entry with no tile in either place gets a new one.
void ScenePhotos::reconcileSection(const PhotoList &list, PhotoSection &section, PhotoSection &removed)
{
    for (int i = 0; i < list.photos.length; ++i)
    {
        const PhotoData *entry = list.photos.items[i];
        if (i < section.tiles.length && section.tiles.items[i]->photoID == entry->id.get())
        {
            continue;
        }
        // Everything from here on is moved out, not just the one tile that differs, so that the
        // section ends exactly at index i and the add below lands there.
        while (section.tiles.length > i)
        {
            TilePhoto *gone = section.tiles.items[i];
            section.tiles.removeAt(i);
            removed.tiles.add(gone);
        }
        TilePhoto *back = nullptr;
        for (int j = 0; j < removed.tiles.length; ++j)
        {
            if (removed.tiles.items[j]->photoID == entry->id.get())
            {
                back = removed.tiles.items[j];
                removed.tiles.removeAt(j);
                break;
            }
        }
        if (back == nullptr)
        {
            back = newPhotoTile(entry->id.get(), entry->thumbnailURL.get(), entry->sourceURL.get());
        }
        section.tiles.add(back);
    }
    // Photos gone from the end of the list.
    while (section.tiles.length > list.photos.length)
    {
        TilePhoto *gone = section.tiles.items[list.photos.length];
        section.tiles.removeAt(list.photos.length);
        removed.tiles.add(gone);
    }
}

// Compares squared distances, which gives the same order without a square root. The result is null
// when no tile has a source address.
TilePhoto *ScenePhotos::nearestPhoto(const CCVector3 &point) const
{
    TilePhoto *nearest = nullptr;
    float nearestDistance = 0.0f;
    for (TilePhoto *tile : photoTiles)
    {
        if (tile->sourceURL.isEmpty())
        {
            continue;
        }
        const CCVector3 &at = tile->getPosition();
        const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = tile;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Three cases: null does nothing, the photo already selected zooms back out, and another photo
// becomes the selected one. Callers that only mean to move the selection therefore have to check
// first that the photo is a different one.
void ScenePhotos::selectPhoto(TilePhoto *photo)
{
    if (photo == nullptr)
    {
        return;
    }

    if (photo == selectedPhoto)
    {
        // Back to the grid.
        removeFromTrail(photoTrailTile, false);
        photoTrailTile = nullptr;
        photo->requestThumbnail(2);
        // Must be null before lockCameraView below, which would otherwise take its full-view
        // branch and zoom in again.
        selectedPhoto = nullptr;
        for (TilePhoto *tile : photoTiles)
        {
            tile->rotationInterpolator.pushV3(&tile->rotation, CCVector3(0.0f, 0.0f, 0.0f), true);
        }
        camera->setCameraWidth(listCameraWidth, true);
        if (scrollBar != nullptr)
        {
            scrollBar->enabled = true;
        }
        photoViewGestures(false);
        lockCameraView();
        cameraCentred = false;
        return;
    }

    if (selectedPhoto != nullptr)
    {
        selectedPhoto->requestThumbnail(2);
    }
    // The other photos lean away from the one in view.
    const CCVector3 &centre = photo->getPosition();
    for (TilePhoto *tile : photoTiles)
    {
        if (tile == photo)
        {
            continue;
        }
        const CCVector3 &at = tile->getPosition();
        const float dx = centre.x - at.x, dy = centre.y - at.y, dz = centre.z - at.z;
        // Dividing by the largest distance on any axis keeps each angle within 45 degrees. A tile
        // in the same row 25.25 to the left has dx = 25.25 and dy = 0 and leans by (0, 45, 0). A
        // tile at the very same place gets no lean, which avoids a division by zero.
        float largest = fabsf(dx) > fabsf(dy) ? fabsf(dx) : fabsf(dy);
        largest = fabsf(dz) > largest ? fabsf(dz) : largest;
        const CCVector3 lean = largest > 0.0f ? CCVector3(-dy / largest * 45.0f, dx / largest * 45.0f, 0.0f)
                                              : CCVector3(0.0f, 0.0f, 0.0f);
        tile->rotationInterpolator.pushV3(&tile->rotation, lean, true);
    }
    selectedPhoto = photo;
    photoViewGestures(true);
    CCBenchReport::Mark("photoSelected");
    // While a gesture is moving the camera the zoom would pull against it. The selection still
    // changes, and lockCameraView does the zoom later.
    if (!gesture().controlsMoving)
    {
        zoomToPhoto(photo);
    }
    photo->requestFullPhoto();
    // The photo may still be turning toward a lean from an earlier selection; that is dropped so
    // it faces the viewer.
    photo->rotationInterpolator.clear();
    photo->rotationInterpolator.pushV3(&photo->rotation, CCVector3(0.0f, 0.0f, 0.0f));
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = false;
    }
    cameraCentred = true;

    removeFromTrail(photoTrailTile, true);
    photoTrailTile = nullptr;
    // Without a main menu the selection is already complete and only the small trail tile is
    // missing, so photoTrailTile stays null.
    if (!mainMenuReference.isActive() || mainMenu->deleteMe)
    {
        return;
    }
    TilePhoto *trail = new TilePhoto(mainMenu, 1.0f, photo->photoID.get(), photo->thumbnailURL.get(),
                                     photo->sourceURL.get(), cacheOnly);
    trail->requestThumbnail(3);
    // A tap on the small photo opens its full-size picture in the web browser; the address comes
    // from the service, so only a web address is handed over.
    class TilePressedCallback : public CCLambdaCallback
    {
    public:
        TilePressedCallback(ScenePhotos *scene, const char *url) : reference(scene), url(url) {}
        void run() override
        {
            if (reference.isActive() && CCAppManager::IsBrowserAddress(url.get()))
            {
                CCAppManager::LaunchWebBrowser(url.get());
            }
        }

    private:
        CCLazyReference reference;
        CCText url;
    };
    trail->releaseCallbacks.add(new TilePressedCallback(this, photo->sourceURL.get()));
    addToTrail(trail);
    photoTrailTile = trail;
}

// Fits the photo by width first, then by height if it would be cut off. If the fitted width leaves
// 12 units visible and the photo is 16 high, the height decides; if 48 are visible, the width
// stands. The width has to be set first because cameraVisibleHeight depends on it.
void ScenePhotos::zoomToPhoto(TilePhoto *photo)
{
    camera->targetLookAtPending = photo->getPosition();
    // A photo whose picture has not been fitted yet fills the view with its whole tile.
    const float width = photo->squareWidth > 0.0f ? photo->squareWidth : photo->tileSize;
    const float height = photo->squareHeight > 0.0f ? photo->squareHeight : photo->tileSize;
    camera->setCameraWidth(width, true);
    if (height > camera->cameraVisibleHeight)
    {
        camera->setCameraHeight(height, true);
    }
    camera->updating = true;
}

bool ScenePhotos::back()
{
    if (selectedPhoto != nullptr)
    {
        selectPhoto(selectedPhoto);
        return true;
    }
    return false;
}

void ScenePhotos::reset()
{
    // Leaving the full view restores the camera width, the gestures and the scroll bar. It goes
    // first because selectPhoto walks photoTiles, whose tiles are deleted below.
    if (selectedPhoto != nullptr)
    {
        selectPhoto(selectedPhoto);
    }
    removeFromTrail(trailTile, false);
    trailTile = nullptr;
    removeFromTrail(photoTrailTile, false);
    photoTrailTile = nullptr;
    enabled = false;

    for (CCTile3D *tile : tiles)
    {
        tile->destruct();
        delete tile;
    }
    tiles.clear();
    photoTiles.clear();
    // The sections stay registered for the next use of the page; only their pointers to the
    // deleted tiles are dropped.
    for (PhotoSection *section : sections)
    {
        section->tiles.clear();
        section->header = nullptr;
    }
    refreshTile = nullptr;
    titleTile = nullptr;
    noteTile = nullptr;
    selectedPhoto = nullptr;
}

// Fades the page out but keeps its tiles, so showPhotos can bring it back without building it
// again. The scroll bar is both disabled and no longer drawn.
void ScenePhotos::hidePhotos()
{
    for (TilePhoto *tile : photoTiles)
    {
        tile->rotationFadeOut(nullptr);
        tile->requestPicture(true);
    }
    CCTile3DButton *banners[] = {titleTile, noteTile, refreshTile};
    for (CCTile3DButton *banner : banners)
    {
        if (banner != nullptr)
        {
            banner->setTileColourAlpha(0.0f, true);
            banner->textModel->setColourAlpha(0.0f, true);
        }
    }
    for (PhotoSection *section : sections)
    {
        if (section->header != nullptr)
        {
            section->header->setTileColourAlpha(0.0f, true);
            section->header->textModel->setColourAlpha(0.0f, true);
        }
    }
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = false;
        scrollBar->shouldRender = false;
    }
}

// The counterpart of hidePhotos, also needed after newHeader to give opaque new banners their
// resting transparency: 0.6 for the title, 0.33 for the note and section headers, 0.25 for the
// refresh banner. The refresh text gets full strength while refreshing and otherwise the 0.25 that
// listUpdated gives it.
void ScenePhotos::showPhotos()
{
    for (TilePhoto *tile : photoTiles)
    {
        tile->rotationFadeIn();
    }
    if (titleTile != nullptr)
    {
        titleTile->setTileColourAlpha(0.6f, true);
        titleTile->textModel->setColourAlpha(1.0f, true);
    }
    if (noteTile != nullptr)
    {
        noteTile->setTileColourAlpha(0.33f, true);
        noteTile->textModel->setColourAlpha(1.0f, true);
    }
    if (refreshTile != nullptr)
    {
        refreshTile->setTileColourAlpha(0.25f, true);
        refreshTile->textModel->setColourAlpha(refreshing ? 1.0f : 0.25f, true);
    }
    for (PhotoSection *section : sections)
    {
        if (section->header != nullptr)
        {
            section->header->setTileColourAlpha(0.33f, true);
            section->header->textModel->setColourAlpha(1.0f, true);
        }
    }
    if (scrollBar != nullptr)
    {
        scrollBar->enabled = true;
        scrollBar->shouldRender = true;
    }
}

// Leaves the full view, measures and lays out the page, then selects the same photo again. In this
// order listCameraHeight is taken from the page view rather than the zoom, and the zoom uses the
// tile's new position and size.
void ScenePhotos::resize(float x, float y, float width, float height)
{
    camera->setViewport(x, y, width, height, -1);
    TilePhoto *selected = selectedPhoto;
    if (selected != nullptr)
    {
        selectPhoto(selected);
    }
    // Called on the base class by name, because this class's own beginOrientationUpdate does
    // nothing.
    CCSceneAppUI::beginOrientationUpdate();
    listCameraHeight = camera->cameraHeight;
    if (refreshTile != nullptr)
    {
        layoutTiles();
    }
    if (selected != nullptr)
    {
        selectPhoto(selected);
        // Hides the trip out and back in: the camera stands on the photo at once.
        jumpCamera();
    }
}

void ScenePhotos::jumpCamera()
{
    camera->setOffset(camera->targetOffsetPending);
    camera->currentLookAt = camera->targetLookAt = camera->targetLookAtPending;
    CCInterpolatorX3Curve *lookAt[] = {&camera->lookAtInterpolator.x, &camera->lookAtInterpolator.y,
                                       &camera->lookAtInterpolator.z};
    const float targets[] = {camera->targetLookAt.x, camera->targetLookAt.y, camera->targetLookAt.z};
    // The interpolators are set to their end as well; otherwise they would carry on from the old
    // position and move the camera away again.
    for (int i = 0; i < 3; ++i)
    {
        lookAt[i]->target = targets[i];
        lookAt[i]->amount = 1.0f;
    }
    CCInterpolatorSin2Curve *offset[] = {&camera->offsetInterpolator.x, &camera->offsetInterpolator.y,
                                         &camera->offsetInterpolator.z};
    for (CCInterpolatorSin2Curve *component : offset)
    {
        component->amount = 1.0f;
    }
    camera->refreshCameraSize();
    camera->updating = true;
}

// Accepts null, so callers need not check whether a trail tile was ever made.
void ScenePhotos::removeFromTrail(TileSocial *tile, bool immediately)
{
    if (tile != nullptr && mainMenuReference.isActive() && !mainMenu->deleteMe)
    {
        mainMenu->removeFromFooterMenu(tile, immediately);
    }
}

// Tests only that the menu exists. selectPhoto and SceneProfile::setProfile check deleteMe before
// they create the tile.
void ScenePhotos::addToTrail(CCTile3DButton *tile)
{
    if (mainMenuReference.isActive())
    {
        mainMenu->addToFooterMenu(tile);
    }
}

// ---------------------------------------------------------------------------------------------
// Touches and the camera

bool ScenePhotos::touchMoving(const CCScreenTouches &touch, const float delta[2])
{
    if (!enabled)
    {
        return false;
    }
    return CCSceneAppUI::touchMoving(touch, delta);
}

bool ScenePhotos::touchReleased(const CCScreenTouches &touch, int touchAction)
{
    if (!enabled)
    {
        return false;
    }
    return CCSceneAppUI::touchReleased(touch, touchAction);
}

bool ScenePhotos::handleInput(const CCInputEvent &event)
{
    if (selectedPhoto == nullptr || camera == nullptr)
    {
        // Movement left over from an earlier full view must not count toward a step in the next
        // one.
        photoWheel[0] = photoWheel[1] = 0.0f;
        return CCSceneAppUI::handleInput(event);
    }
    if (event.kind == CCInputEvent::Kind_Wheel)
    {
        if (!pointerInView(event) || gesture().controlsUITouch != nullptr)
        {
            return false;
        }
        if (event.ctrl)
        {
            return touchCameraZooming(event.wheelY / CCInputEvent::NotchPixels);
        }
        // Content brought down or from the left is the photo before, as under a finger.
        photoWheel[0] += event.wheelX;
        photoWheel[1] += event.wheelY;
        if (fabsf(photoWheel[1]) >= CCInputEvent::NotchPixels)
        {
            stepPhoto(photoWheel[1] > 0.0f ? -1 : 1);
            photoWheel[0] = photoWheel[1] = 0.0f;
        }
        else if (fabsf(photoWheel[0]) >= CCInputEvent::SwipePixels)
        {
            stepPhoto(photoWheel[0] > 0.0f ? -1 : 1);
            photoWheel[0] = photoWheel[1] = 0.0f;
        }
        return true;
    }
    switch (event.key)
    {
    case CCInputEvent::Key_Left:
    case CCInputEvent::Key_Up:
    case CCInputEvent::Key_PageUp:
        stepPhoto(-1);
        return true;
    case CCInputEvent::Key_Right:
    case CCInputEvent::Key_Down:
    case CCInputEvent::Key_PageDown:
        stepPhoto(1);
        return true;
    default:
        return CCSceneAppUI::handleInput(event);
    }
}

void ScenePhotos::stepPhoto(int direction)
{
    if (selectedPhoto == nullptr || gesture().controlsUITouch != nullptr)
    {
        return;
    }
    // Only photos take part in the full view; album covers have no full-size picture.
    CCList<TilePhoto *> order;
    int at = -1;
    for (PhotoSection *section : sections)
    {
        for (TilePhoto *tile : section->tiles)
        {
            if (tile->sourceURL.isEmpty())
            {
                continue;
            }
            if (tile == selectedPhoto)
            {
                at = order.length;
            }
            order.add(tile);
        }
    }
    // The sections form one row, so a step can cross from the end of one into the next. With three
    // photos and the last selected, next is 3 and nothing happens. If the selected tile is in no
    // section, at stays -1; a step forward would then give 0, which is why at is tested too.
    const int next = at + direction;
    if (at >= 0 && next >= 0 && next < order.length)
    {
        selectPhoto(order.items[next]);
    }
}

void ScenePhotos::cameraMoved()
{
    if (selectedPhoto == nullptr)
    {
        return;
    }
    TilePhoto *nearest = nearestPhoto(camera->targetLookAtPending);
    // Selecting the same photo again would zoom out, so the view only changes hands when another
    // photo is nearer.
    if (nearest != nullptr && nearest != selectedPhoto)
    {
        selectPhoto(nearest);
    }
}

void ScenePhotos::pulledToRefresh()
{
    refreshTile->setText("Refreshing");
    refreshTile->textModel->setColourAlpha(1.0f, false);
    refreshList();
}

void ScenePhotos::lockCameraView()
{
    if (camera == nullptr)
    {
        return;
    }
    CCVector3 &pending = camera->targetLookAtPending;
    if (selectedPhoto != nullptr)
    {
        if (cameraNeedsRefresh)
        {
            // The view has changed shape: out to the page and in again at the new size.
            TilePhoto *photo = selectedPhoto;
            selectPhoto(photo);
            selectPhoto(photo);
        }
        TilePhoto *nearest = nearestPhoto(pending);
        if (nearest != nullptr && nearest != selectedPhoto)
        {
            selectPhoto(nearest);
        }
        // Done even when the selection has not changed, so a photo that was dragged or pinched
        // without reaching a neighbour returns to its fitted view.
        zoomToPhoto(selectedPhoto);
        camera->updating = true;
        return;
    }

    // The page snaps on a row, also after a flick; a row near the end may show a little below
    // the last one.
    settleOnRow(false);
}

// In the full view this does nothing, since moving the camera to the top would take it off the
// selected photo.
void ScenePhotos::scrollCameraToTop()
{
    if (selectedPhoto == nullptr)
    {
        CCSceneAppUI::scrollCameraToTop();
    }
}
