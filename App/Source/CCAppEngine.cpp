#include "CCAppEngine.h"

#include "SceneBackground.h"
#include "SceneLogin.h"

void CCAppEngine::start()
{
    // The background first: every later scene draws over it.
    addScene(new SceneBackground(), -1);
    addScene(new SceneLogin(), -1);
}
