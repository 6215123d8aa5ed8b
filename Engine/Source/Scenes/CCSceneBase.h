// The unit the engine updates, offers touches to and draws.
#ifndef CCSCENEBASE_H
#define CCSCENEBASE_H

#include "Tools/CCBaseTypes.h"

struct CCTime;
class CCCameraBase;

class CCSceneBase : public CCBaseType
{
public:
    CCSceneBase() = default;
    ~CCSceneBase() override = default;

    void destruct() override;
    // Builds the scene's content; run by the engine's addScene.
    virtual void setup() {}
    virtual void deleteLater();
    virtual bool updateControls(const CCTime &time);
    virtual bool update(const CCTime &time);
    virtual bool updateScene(const CCTime &time);
    virtual bool updateCamera(const CCTime &time);
    virtual bool render(CCCameraBase *camera, int pass, bool alpha);
    virtual void beginOrientationUpdate() {}
    virtual void finishOrientationUpdate() {}

    void addChildScene(CCSceneBase *scene);
    void linkScene(CCSceneBase *scene);

    bool enabled = true;
    bool deleteMe = false;
    CCSceneBase *parent = nullptr;
    CCList<CCSceneBase *> childScenes;
    CCList<CCSceneBase *> linkedScenes;
    float lifetime = 0.0f;
};

#endif
