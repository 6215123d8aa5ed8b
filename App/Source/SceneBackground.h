// The picture behind every other scene, for the whole life of the program. It never takes a
// touch.
#ifndef SCENEBACKGROUND_H
#define SCENEBACKGROUND_H

#include "Engine/Source/Scenes/CCSceneAppUI.h"

class SceneBackground : public CCSceneAppUI
{
public:
    SceneBackground();

    void setup() override;
    bool handleTouches(const CCScreenTouches &touch1, const CCScreenTouches &touch2,
                       const CCTime &time) override;
    bool render(CCCameraBase *camera, int pass, bool alpha) override;
};

#endif
