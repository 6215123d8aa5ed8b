// The unit the engine updates, offers touches to and draws: a scene's objects, collideables,
// child scenes and linked scenes, and their per-frame update.
#ifndef CCSCENEBASE_H
#define CCSCENEBASE_H

#include "Tools/CCBaseTypes.h"

struct CCTime;
class CCCameraBase;
class CCSceneObject;
class CCSceneCollideable;
struct CCScreenTouches;
struct CCInputEvent;
class CCURLRequest;
class CCSceneDownloadCallback;
class CCWidgetBase;
class CCWidgetButton;

class CCSceneBase : public CCBaseType
{
public:
    CCSceneBase();
    ~CCSceneBase() override;

    // Tears down child scenes and objects; every collideable must be gone afterwards.
    void destruct() override;
    // Builds the scene's content; run by the engine's addScene and by addChildScene.
    virtual void setup() {}
    // Takes the scene out of touch tests at once and removes it (and its linked scenes) at the
    // owner's next update.
    virtual void deleteLater();
    virtual bool updateControls(const CCTime &time);
    virtual bool handleTouches(const CCScreenTouches &touch1, const CCScreenTouches &touch2, const CCTime &time);
    virtual bool handleBackButton() { return false; }
    // A wheel or key event (CCDispatchInput offers it from the top scene down); true when taken.
    virtual bool handleInput(const CCInputEvent &) { return false; }
    virtual bool updateScene(const CCTime &time);
    // Seconds from the last frame until the scene has something to do that its updates did not
    // report as movement (a countdown, a paced animation); CCEngine::Never when nothing. The
    // child scenes' are included.
    virtual double nextUpdateIn() const;
    // The same for work that changes nothing drawn (requests for people out of view): the
    // engine runs it in frames it does not draw (CCEngine::nextFrameIsQuiet).
    virtual double nextQuietUpdateIn() const;
    virtual bool updateCamera(const CCTime &time);
    virtual bool render(CCCameraBase *camera, int pass, bool alpha);
    virtual void renderObjects(CCCameraBase *camera, int pass, bool alpha);
    // Draws an object the collision tree found visible, when this scene draws for the camera.
    virtual void renderOctreeObject(CCSceneObject *object, CCCameraBase *camera, int pass, bool alpha);
    // Whether the scene's objects are drawn by this camera: only its scan marks them visible.
    virtual bool drawsWith(const CCCameraBase *camera) const;
    // Flat drawing before and after the camera at cameraIndex of the engine's list draws its
    // passes: the scene's widgets whose drawPass is false and true, when this scene draws for
    // that camera; then the child scenes'.
    virtual void render2DBackground(int cameraIndex);
    virtual void render2DForeground(int cameraIndex);
    virtual void beginOrientationUpdate() {}
    virtual void finishOrientationUpdate() {}
    // A download asked for with requestDownload has finished.
    virtual void downloadFinished(CCURLRequest *reply, const char *file)
    {
        (void)reply;
        (void)file;
    }

    // The whole update of one frame: deferred child removal, the scene, its children, cameras.
    bool update(const CCTime &time);

    void addObject(CCSceneObject *object);
    void removeObject(CCSceneObject *object);
    void addCollideable(CCSceneCollideable *collideable);
    void removeCollideable(CCSceneCollideable *collideable);
    void addChildScene(CCSceneBase *scene);
    void linkScene(CCSceneBase *scene);
    // A widget button at (x, y) in the view's fractions, listed in widgets and sized to fit its
    // text when there is one. The text is the caller's and must outlive the button.
    CCWidgetButton *newButton(float x, float y, const char *text = nullptr, float textHeight = 0.05f);
    // The widgets of one drawing pass, in the flat 2D state, the last listed on top.
    void renderWidgets(bool pass);
    // Offers a touch (in the view's fractions) to the widgets from the top down; true when one
    // takes it. released is 1 in the frame that shows the touch released, else 0.
    bool handleWidgetsTouch(const CCScreenTouches &touch);
    // Fetches url at normal priority and reports it to downloadFinished with file, unless the
    // scene is gone by then.
    void requestDownload(const char *url, const char *file);

    bool enabled = true;
    bool deleteMe = false;
    // Room for 2048 is made at construction; a larger scene grows like any list.
    CCList<CCSceneObject *> objects;
    CCList<CCSceneCollideable *> collideables;
    // Owned; updated after the objects, drawn flat over (or under) the scene.
    CCList<CCWidgetBase *> widgets;
    CCSceneBase *parent = nullptr;
    CCList<CCSceneBase *> childScenes;
    CCList<CCSceneBase *> linkedScenes;
    float lifetime = 0.0f;

private:
    // The earliest of the enabled scene's children's deadlines of that kind (virtual calls).
    double earliestOfChildren(double (CCSceneBase::*deadline)() const) const;

    friend class CCSceneDownloadCallback;
    // Downloads still pending for this scene; each lets go of the scene when it goes.
    CCList<CCSceneDownloadCallback *> pendingDownloads;
};

#endif
