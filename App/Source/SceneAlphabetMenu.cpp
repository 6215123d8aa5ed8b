/*
 * Builds a vertical strip of letter tiles over its own camera and reports the index of the pressed
 * one to the callback. Setup creates the background and one tile per friends list banner, and
 * beginOrientationUpdate then stacks the tiles from top to bottom. The order of letterTiles is
 * shared by everything here: it decides both where a letter stands and which index a press
 * reports, so new entries may only go at the end. A "-" entry can be appended after the banners
 * and taken out again, which lays the strip out anew.
 */
#include "SceneAlphabetMenu.h"

#include "Engine/Source/CCEngine.h"
#include "GraphReplies.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "Engine/Source/Tools/CCCameraAppUI.h"
#include "Engine/Source/Tools/CCControls.h"
#include "Engine/Source/Tools/CCMathTools.h"

#include <stdio.h>

static const char *alphabetMenuFile = "../../App/Source/SceneAlphabetMenu.cpp";

SceneAlphabetMenu::SceneAlphabetMenu(AlphabetCallback *callback, float x, float y, float width, float height)
{
    cameraCentred = true;
    camera = new CCCameraAppUI();
    // Taken before the add, so it is the position the camera gets in the engine's list.
    camera->index = gEngine->cameras.length;
    gEngine->cameras.add(camera);
    camera->setViewport(x, y, width, height, -1);
    alphabetCallback = callback;
    // A strip of letters to press: the view stays where it is.
    gestures.cameraFollows = false;
    gestures.verticalRelease = gestures.horizontalRelease = CCSceneGestures::Release_None;
    gestures.straighten = true;
}

namespace
{
// Reports the letter, if the menu still exists.
using EventCallback = CCWeakCallback<SceneAlphabetMenu>;
// Sets the letter's font (bold under the finger, light again once it has left or lifted).
using TileCallback = CCWeakCallback<CCTile3DButton>;

void setFont(CCTile3DButton &tile, const char *font)
{
    tile.textModel->setFont(font);
}
} // namespace

void SceneAlphabetMenu::setup()
{
    backgroundTile = new CCTile3DButton(this);
    backgroundTile->collideableType &= ~static_cast<unsigned>(COLLISION_ACTIVE);
    backgroundTile->enabled = false;
    backgroundTile->setupTile(1.0f, 1.0f);
    backgroundTile->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
    backgroundTile->setTileColour(CCColour(0.25f, 0.5f, 1.0f, 1.0f), false);
    backgroundTile->setTileColourAlpha(0.5f, false);
    backgroundTile->setTileScale(CCVector3(1.0f, 1.0f, 1.0f), false);
    backgroundTile->drawOrder = 99;

    // The friends list's banners, "#" after "Z"; the strip shares its height equally among them.
    for (int index = 0; index < GraphReplies::BannerCount; ++index)
    {
        addLetter(GraphReplies::BannerLabel(index));
    }

    // Only now, with every letter added, is the band height right; the camera width set there also
    // has to be in place before the view is refreshed and locked.
    beginOrientationUpdate();
    refreshCameraView();
    lockCameraView();
}

CCTile3DButton *SceneAlphabetMenu::addLetter(const char *label)
{
    CCTile3DButton *tile = new CCTile3DButton(this);
    tile->setupTextTile(label, 1.0f, true, false);
    tile->touchSlideAllowed = true;
    // A letter takes on the strip's present visibility, so a "-" added while the strip is hidden
    // stays hidden.
    tile->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, alphabetVisible ? 1.0f : 0.0f), false);
    tile->enabled = alphabetVisible;
    tiles.add(tile);
    letterTiles.add(tile);
    // The captured pointer serves letterPressed only to look up the tile's index.
    tile->pressCallbacks.add(new EventCallback(this, [tile](SceneAlphabetMenu &menu) { menu.letterPressed(tile); }));
    tile->pressCallbacks.add(
        new TileCallback(tile, [](CCTile3DButton &pressed) { setFont(pressed, "HelveticaNeueBold"); }));
    tile->releaseCallbacks.add(
        new TileCallback(tile, [](CCTile3DButton &lifted) { setFont(lifted, "HelveticaNeueLight"); }));
    tile->lossCallbacks.add(new TileCallback(tile, [](CCTile3DButton &left) { setFont(left, "HelveticaNeueLight"); }));
    return tile;
}

void SceneAlphabetMenu::setFormerFriendsEntry(bool shown)
{
    // With 27 banners, a length of 28 means "-" is there. Before setup the length is 0 and the
    // call does nothing; otherwise "-" would take index 0, which belongs to "A".
    const bool present = letterTiles.length > GraphReplies::BannerCount;
    if (shown == present || letterTiles.length < GraphReplies::BannerCount)
    {
        return;
    }
    if (shown)
    {
        addLetter("-");
    }
    else
    {
        CCTile3DButton *tile = letterTiles.items[GraphReplies::BannerCount];
        // Out of both lists first, so that the new layout below counts 27 entries again.
        letterTiles.remove(tile);
        tiles.remove(tile);
        tile->deleteLater();
    }
    // The strip shares its height among the entries again.
    beginOrientationUpdate();
}

void SceneAlphabetMenu::letterPressed(CCTile3DButton *tile)
{
    // The index equals the banner number: "A" gives 0, "#" 26, and "-" 27, one past the last
    // banner.
    const int index = letterTiles.find(tile);
    CCAssert(index != -1, alphabetMenuFile, __LINE__, "A letter that is not in the strip");
    if (alphabetCallback != nullptr)
    {
        alphabetCallback->alphabetPressed(index);
    }
}

// Needs setup to have run, as it uses the background tile.
void SceneAlphabetMenu::setAlphabetVisible(bool visible)
{
    alphabetVisible = visible;
    for (CCTile3DButton *tile : letterTiles)
    {
        tile->textModel->setColourAlpha(visible ? 1.0f : 0.0f, true);
        tile->enabled = visible;
    }
    backgroundTile->setTileColourAlpha(visible ? 0.5f : 0.0f, true);
}

void SceneAlphabetMenu::beginOrientationUpdate()
{
    CCSceneAppUI::beginOrientationUpdate();
    camera->setCameraWidth(100.0f, false);
    const float width = camera->cameraWidth;
    const float height = camera->cameraHeight;
    // Before setup there is neither a background nor a letter to lay out.
    if (backgroundTile == nullptr)
    {
        return;
    }
    backgroundTile->setupTile(width, height);

    // Bands of equal height from the top edge ("A") to the bottom edge ("#" or "-"), without gaps.
    const float band = letterTiles.length > 0 ? height / static_cast<float>(letterTiles.length) : 0.0f;
    // The origin is the middle of the view. With a height of 270 and 27 letters a band is 10: the
    // strip starts at 135, "A" is centred at 130, the next band starts at 125, and "#" ends at
    // -135.
    float top = height * 0.5f;
    for (CCTile3DButton *tile : letterTiles)
    {
        tile->setTextHeight(band);
        // Must come before the position, which is worked out from these bounds; their y is half a
        // band.
        tile->setCollisionBoundsFromSize(width, band, 1.0f);
        tile->setPosition(0.0f, top - tile->collisionBounds.y, 0.0f);
        top = tile->getPosition().y - tile->collisionBounds.y;
    }
}

bool SceneAlphabetMenu::render(CCCameraBase *, int, bool)
{
    return false;
}

// Accepts a touch only if it began inside the strip and is still inside, so one that slides in
// from outside is refused. The edges themselves, exactly 0 or 1, count as outside.
bool SceneAlphabetMenu::touchAllowed(const CCScreenTouches &touch)
{
    const auto inside = [](const float position[2])
    { return position[0] > 0.0f && position[0] < 1.0f && position[1] > 0.0f && position[1] < 1.0f; };
    return letterTiles.length > 0 && touch.usingTouch != nullptr && inside(touch.startPosition) &&
           inside(touch.position);
}
