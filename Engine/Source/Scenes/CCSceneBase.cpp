#include "CCSceneBase.h"

#include "CCEngine.h"

void CCSceneBase::destruct()
{
    CCDestructList(childScenes);
}

void CCSceneBase::deleteLater()
{
    deleteMe = true;
    while (linkedScenes.length > 0)
    {
        CCSceneBase *linked = linkedScenes.pop();
        linked->linkedScenes.remove(this);
        linked->deleteLater();
    }
}

bool CCSceneBase::updateControls(const CCTime &time)
{
    for (int i = 0; i < childScenes.length; ++i)
    {
        if (childScenes.items[i]->updateControls(time))
        {
            return true;
        }
    }
    return false;
}

bool CCSceneBase::update(const CCTime &time)
{
    bool updated = false;
    for (int i = 0; i < childScenes.length;)
    {
        CCSceneBase *child = childScenes.items[i];
        if (child->deleteMe)
        {
            childScenes.removeAt(i);
            child->destruct();
            delete child;
            continue;
        }
        ++i;
    }
    if (enabled)
    {
        lifetime += time.real;
        updated |= updateScene(time);
        for (int i = 0; i < childScenes.length; ++i)
        {
            updated |= childScenes.items[i]->update(time);
        }
        updated |= updateCamera(time);
        for (int i = 0; i < childScenes.length; ++i)
        {
            updated |= childScenes.items[i]->updateCamera(time);
        }
    }
    return updated;
}

bool CCSceneBase::updateScene(const CCTime &)
{
    return false;
}

bool CCSceneBase::updateCamera(const CCTime &)
{
    return false;
}

bool CCSceneBase::render(CCCameraBase *camera, int pass, bool alpha)
{
    bool rendered = false;
    for (int i = 0; i < childScenes.length; ++i)
    {
        rendered |= childScenes.items[i]->render(camera, pass, alpha);
    }
    return rendered;
}

void CCSceneBase::addChildScene(CCSceneBase *scene)
{
    CCAssert(scene->parent == nullptr, "../../Engine/Source/Scenes/CCSceneBase.cpp", 271);
    scene->parent = this;
    childScenes.add(scene);
    scene->setup();
}

void CCSceneBase::linkScene(CCSceneBase *scene)
{
    linkedScenes.add(scene);
}
