// The A to Z index strip beside the friends list, with "#" after "Z" (and "-" for the former
// friends when there are any). A finger pressing a letter
// or sliding along the strip reports every letter it enters; the letter under the finger shows
// in bold.
#ifndef SCENEALPHABETMENU_H
#define SCENEALPHABETMENU_H

#include "Engine/Source/Scenes/CCSceneAppUI.h"

class CCTile3DButton;

// Told of every letter the finger enters, by index (0 is "A").
class AlphabetCallback
{
public:
    virtual void alphabetPressed(int index) = 0;
};

class SceneAlphabetMenu : public CCSceneAppUI
{
public:
    // The numbers are the camera viewport in screen fractions, origin top left.
    SceneAlphabetMenu(AlphabetCallback *callback, float x, float y, float width, float height);

    void setup() override;
    void beginOrientationUpdate() override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
    bool touchAllowed(const CCScreenTouches &touch) override;

    void setAlphabetVisible(bool visible);
    // A letter tile was entered.
    void letterPressed(CCTile3DButton *tile);
    // The entry after "#" ("-", index GraphReplies::BannerCount) that leads to the former
    // friends, shown only while there are any.
    void setFormerFriendsEntry(bool shown);

    CCTile3DButton *backgroundTile = nullptr;
    // Not owned (objects of the scene): index 0 is "A", 25 is "Z", 26 is "#".
    CCList<CCTile3DButton *> letterTiles;
    // Not owned; may be null.
    AlphabetCallback *alphabetCallback = nullptr;

private:
    CCTile3DButton *addLetter(const char *label);
    bool alphabetVisible = true;
};

#endif
