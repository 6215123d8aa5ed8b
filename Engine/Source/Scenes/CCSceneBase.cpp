/*
 * Runs a tree of scenes. Each frame, update deletes the children flagged by deleteLater, then
 * updates this scene's objects and widgets, then the children, then the cameras. Deletion is
 * deferred: a scene or object is only flagged, and goes when an update next walks its owner's
 * list. Drawing walks the same tree, but the base scene draws its own objects and widgets only
 * with the engine's first camera.
 */
#include "CCSceneBase.h"

#include "CCEngine.h"
#include "Objects/CCSceneCollideable.h"
#include "Tools/CCControls.h"
#include "Tools/CCURLManager.h"
#include "Widgets/CCWidgetButton.h"

// Assertions here report this name with fixed positions: the numbers are the positions the
// program has always reported, not lines of this file.
static const char *sceneBaseFile = "../../Engine/Source/Scenes/CCSceneBase.cpp";

CCSceneBase::CCSceneBase() : objects(2048)
{
}

// Hands a finished download to its scene; the scene and the callback unlink each other
// whichever goes first, so neither is ever reached after it was deleted.
class CCSceneDownloadCallback : public CCURLCallback
{
public:
    CCSceneDownloadCallback(CCSceneBase *scene, const char *file) : scene(scene), file(file)
    {
        scene->pendingDownloads.add(this);
    }
    ~CCSceneDownloadCallback() override
    {
        if (scene != nullptr)
        {
            scene->pendingDownloads.remove(this);
        }
    }
    void run() override
    {
        if (scene != nullptr)
        {
            scene->downloadFinished(reply, file.get());
        }
    }

    CCSceneBase *scene;
    CCText file;
};

CCSceneBase::~CCSceneBase()
{
    for (CCSceneDownloadCallback *pending : pendingDownloads)
    {
        // Keeps the callback's run and destructor away from this scene; the callback itself is not
        // deleted here.
        pending->scene = nullptr;
    }
}

void CCSceneBase::destruct()
{
    CCDestructList(childScenes);

    // Each object takes itself out of the lists as it goes, so the list is emptied from the end.
    while (objects.length > 0)
    {
        CCSceneObject *object = objects.items[objects.length - 1];
        object->destruct();
        // An object still listed after its destruct would leave a dangling entry and be deleted
        // again on the next turn. Only pointers are compared, and delete comes last.
        if (objects.length > 0 && objects.items[objects.length - 1] == object)
        {
            objects.length--;
        }
        delete object;
    }
    objects.clear();
    // Checked once the objects are gone and before the clear, which would hide a leftover.
    CCAssert(collideables.length == 0, sceneBaseFile, 39);
    collideables.clear();
    CCDestructList(widgets);
}

void CCSceneBase::deleteLater()
{
    for (int i = 0; i < collideables.length; ++i)
    {
        collideables.items[i]->collideableType = COLLISION_NONE;
    }
    deleteMe = true;
    while (linkedScenes.length > 0)
    {
        CCSceneBase *linked = linkedScenes.items[linkedScenes.length - 1];
        linkedScenes.length--;
        // Unlinking both sides before the call ends the recursion: with A and B linked to each
        // other, A drops B, B drops A, and B's deleteLater finds no way back to A.
        linked->linkedScenes.remove(this);
        linked->deleteLater();
    }
    linkedScenes.clear();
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

bool CCSceneBase::handleTouches(const CCScreenTouches &, const CCScreenTouches &, const CCTime &)
{
    return false;
}

// The member pointer lets both kinds of deadline share one walk, and the call through it still
// reaches a child's override. Children answering 2.0 and 0.5 give 0.5. A disabled scene answers
// Never, as its update does not run the children either.
double CCSceneBase::earliestOfChildren(double (CCSceneBase::*deadline)() const) const
{
    double next = CCEngine::Never;
    if (enabled)
    {
        for (int i = 0; i < childScenes.length; ++i)
        {
            const double child = (childScenes.items[i]->*deadline)();
            next = child < next ? child : next;
        }
    }
    return next;
}

double CCSceneBase::nextUpdateIn() const
{
    return earliestOfChildren(&CCSceneBase::nextUpdateIn);
}

double CCSceneBase::nextQuietUpdateIn() const
{
    return earliestOfChildren(&CCSceneBase::nextQuietUpdateIn);
}

bool CCSceneBase::update(const CCTime &time)
{
    bool updated = false;
    for (int i = 0; i < childScenes.length;)
    {
        CCSceneBase *child = childScenes.items[i];
        // Done before the enabled test, so a disabled scene loses its flagged children too. The
        // index stays put after a removal because another child may now be in that place.
        if (child->deleteMe)
        {
            childScenes.removeAt(i);
            child->destruct();
            delete child;
            updated = true;
            continue;
        }
        ++i;
    }
    if (enabled)
    {
        lifetime += time.real;
        // The right side of |= is evaluated each time, so the later steps run even when an earlier
        // one has reported a change; || would skip them.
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

bool CCSceneBase::updateScene(const CCTime &time)
{
    bool updated = false;
    for (int i = 0; i < objects.length;)
    {
        CCSceneObject *object = objects.items[i];
        // deleteMe counts updates: set to 2, it drops to 1 in the first and to 0 in the second,
        // which destroys the object. Meanwhile the object is neither updated here nor drawn by
        // renderObjects.
        if (object->deleteMe > 0)
        {
            object->deleteMe--;
            if (object->deleteMe == 0)
            {
                object->destruct();
                // destruct() took it out of the list; make sure, whatever a subclass did.
                if (i < objects.length && objects.items[i] == object)
                {
                    objects.removeAt(i);
                }
                delete object;
                updated = true;
                continue;
            }
        }
        else
        {
            updated |= object->update(time);
        }
        ++i;
    }
    for (int i = 0; i < widgets.length; ++i)
    {
        updated |= widgets.items[i]->update(time);
    }
    return updated;
}

bool CCSceneBase::updateCamera(const CCTime &)
{
    return false;
}

bool CCSceneBase::render(CCCameraBase *camera, int pass, bool alpha)
{
    bool rendered = false;
    // Tests the camera directly, so overriding drawsWith alone does not change what is drawn here.
    if (gEngine != nullptr && gEngine->cameras.length > 0 && camera == gEngine->cameras.items[0])
    {
        renderObjects(camera, pass, alpha);
        rendered = objects.length > 0;
    }
    for (int i = 0; i < childScenes.length; ++i)
    {
        rendered |= childScenes.items[i]->render(camera, pass, alpha);
    }
    return rendered;
}

void CCSceneBase::renderObjects(CCCameraBase *camera, int pass, bool alpha)
{
    for (int i = 0; i < objects.length; ++i)
    {
        CCSceneObject *object = objects.items[i];
        // Objects with octreeRender set are left to renderOctreeObject; drawing them here as well
        // could draw them twice.
        if (object->renderPass == pass && object->deleteMe == 0 && !object->octreeRender)
        {
            object->render(camera, alpha);
        }
    }
}

void CCSceneBase::renderOctreeObject(CCSceneObject *object, CCCameraBase *camera, int, bool alpha)
{
    if (drawsWith(camera))
    {
        object->render(camera, alpha);
    }
}

bool CCSceneBase::drawsWith(const CCCameraBase *camera) const
{
    return gEngine != nullptr && gEngine->cameras.length > 0 && camera == gEngine->cameras.items[0];
}

// Scenes without a camera of their own draw with the engine's first camera.
static bool isFirstCamera(int cameraIndex)
{
    return cameraIndex == 0 && gEngine != nullptr && gEngine->cameras.length > 0;
}

void CCSceneBase::render2DBackground(int cameraIndex)
{
    if (isFirstCamera(cameraIndex))
    {
        renderWidgets(false);
    }
    for (int i = 0; i < childScenes.length; ++i)
    {
        childScenes.items[i]->render2DBackground(cameraIndex);
    }
}

void CCSceneBase::render2DForeground(int cameraIndex)
{
    if (isFirstCamera(cameraIndex))
    {
        renderWidgets(true);
    }
    for (int i = 0; i < childScenes.length; ++i)
    {
        childScenes.items[i]->render2DForeground(cameraIndex);
    }
}

void CCSceneBase::addObject(CCSceneObject *object)
{
    // An object is in one scene at a time: it must leave the old one through removeObject, which
    // resets inScene, before it is added here.
    CCAssert(object->inScene == nullptr, sceneBaseFile, 233);
    object->inScene = this;
    objects.add(object);
}

void CCSceneBase::removeObject(CCSceneObject *object)
{
    CCAssert(object->inScene == this, sceneBaseFile, 244);
    object->inScene = nullptr;
    const bool removed = objects.remove(object);
    CCAssert(removed, sceneBaseFile, 250);
}

// The collideable is listed both here and in the engine, so it must be taken out through
// removeCollideable, not from one list alone.
void CCSceneBase::addCollideable(CCSceneCollideable *collideable)
{
    collideables.add(collideable);
    if (gEngine != nullptr)
    {
        gEngine->addCollideable(collideable);
    }
}

void CCSceneBase::removeCollideable(CCSceneCollideable *collideable)
{
    collideables.remove(collideable);
    if (gEngine != nullptr)
    {
        gEngine->removeCollideable(collideable);
    }
}

void CCSceneBase::addChildScene(CCSceneBase *scene)
{
    CCAssert(scene->parent == nullptr, sceneBaseFile, 271);
    scene->parent = this;
    childScenes.add(scene);
    // Runs last so that setup finds the parent set and the scene already listed.
    scene->setup();
}

// The link goes one way: deleteLater on this scene takes the other along, but not the reverse
// unless the other links back.
void CCSceneBase::linkScene(CCSceneBase *scene)
{
    linkedScenes.add(scene);
}

CCWidgetButton *CCSceneBase::newButton(float x, float y, const char *text, float textHeight)
{
    CCWidgetButton *button = new CCWidgetButton();
    button->setPosition(x, y);
    if (text != nullptr && text[0] != 0)
    {
        // A margin around the text of a quarter of its width and half of its height.
        button->setTextFitted(text, textHeight, 1.25f, 1.5f);
    }
    widgets.add(button);
    return button;
}

void CCSceneBase::renderWidgets(bool pass)
{
    bool begun = false;
    for (int i = 0; i < widgets.length; ++i)
    {
        CCWidgetBase *widget = widgets.items[i];
        if (widget->drawPass != pass || !widget->enabled || !widget->inView)
        {
            continue;
        }
        // The 2D state is set up only when something is drawn in it.
        if (!begun)
        {
            CCWidgetBase::Begin2D();
            begun = true;
        }
        widget->render(pass);
    }
    if (begun)
    {
        CCWidgetBase::End2D();
    }
}

bool CCSceneBase::handleWidgetsTouch(const CCScreenTouches &touch)
{
    // No touch in use but a lastTouch still set marks the release: the widgets are asked once
    // more, with 1, so that they can end a press. With neither set, nothing is offered.
    const bool releasedFrame = touch.usingTouch == nullptr && touch.lastTouch != nullptr;
    if (widgets.length == 0 || (touch.usingTouch == nullptr && !releasedFrame))
    {
        return false;
    }
    // The last drawn is on top and is asked first; the ones below let go of a press they held.
    CCWidgetBase *taken = nullptr;
    for (int i = widgets.length - 1; i >= 0; --i)
    {
        // A callback may have taken widgets out of the list.
        if (i >= widgets.length)
        {
            // With five widgets, if the callback at index 4 leaves two, indexes 3 and 2 are
            // skipped and the walk goes on at 1.
            continue;
        }
        CCWidgetBase *widget = widgets.items[i];
        if (taken != nullptr)
        {
            widget->touchFinished();
        }
        else if (widget->handleTouch(touch, releasedFrame ? 1 : 0))
        {
            taken = widget;
        }
    }
    return taken != nullptr;
}

void CCSceneBase::requestDownload(const char *url, const char *file)
{
    // Without a manager the request is dropped silently: no callback is created, and
    // downloadFinished is not called for it.
    if (gEngine == nullptr || gEngine->urlManager == nullptr)
    {
        return;
    }
    gEngine->urlManager->requestURL(url, new CCSceneDownloadCallback(this, file), 0);
}
