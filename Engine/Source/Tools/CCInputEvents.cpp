#include "CCInputEvents.h"

#include "CCEngine.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCControls.h"

#include <vector>

bool CCDispatchInput(CCEngine &engine)
{
    if (engine.controls == nullptr || !engine.controls->inputWaiting())
    {
        return false;
    }
    std::vector<CCInputEvent> events;
    engine.controls->takeInput(events);
    bool taken = false;
    for (const CCInputEvent &event : events)
    {
        // The last scene added lies on top. A scene that takes the event may add or remove
        // scenes, so the walk ends there.
        for (int i = engine.scenes.length - 1; i >= 0; --i)
        {
            CCSceneBase *scene = engine.scenes.items[i];
            if (scene->deleteMe || !scene->enabled)
            {
                continue;
            }
            if (scene->handleInput(event))
            {
                taken = true;
                break;
            }
        }
    }
    return taken;
}
