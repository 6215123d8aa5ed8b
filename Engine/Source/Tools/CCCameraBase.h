// A view of the world drawn into a rectangle of the screen or of a frame buffer: projection,
// view matrix, frustum planes, the matrix stack objects draw through, and touch picking.
#ifndef CCCAMERABASE_H
#define CCCAMERABASE_H

#include "Rendering/CCMatrix.h"
#include "Tools/CCBaseTypes.h"
#include "Tools/CCControls.h"

class CCSceneCollideable;
struct CCOctree;

class CCCameraBase
{
public:
    static constexpr int MatrixStackSize = 15;

    // The camera being updated or drawn: what the matrix stack and the renderer act on.
    static CCCameraBase *CurrentCamera;
    static void SetCurrentCamera(CCCameraBase *camera) { CurrentCamera = camera; }

    CCCameraBase();
    virtual ~CCCameraBase();
    CCCameraBase(const CCCameraBase &) = delete;
    CCCameraBase &operator=(const CCCameraBase &) = delete;

    // Sets the view for this frame; the engine calls it after making the camera current.
    virtual void update();
    virtual void setRotationX(float degrees);
    virtual void setRotationY(float degrees);
    virtual void setRotationZ(float degrees);
    virtual void setOffset(const CCVector3 &offset);
    virtual bool interpolateCamera(float delta, float speed) = 0;

    void incrementRotationX(float delta) { setRotationX(rotation.x + delta); }
    void incrementRotationY(float delta) { setRotationY(rotation.y + delta); }
    void incrementRotationZ(float delta) { setRotationZ(rotation.z + delta); }

    // Fractions of the target with the origin at the top left; frameBufferId -1 is the screen.
    void setViewport(float x, float y, float width, float height, int frameBufferId = -1);
    void refreshViewport();
    // glViewport and glScissor with the pixel viewport.
    void applyViewport() const;
    void setPerspective(float fieldOfView);
    void setNearFar(float nearZ, float farZ);

    // Copies the engine's two touch records, converted to this camera's viewport.
    void updateControls();
    void updateControls(const CCScreenTouches source[2]);

    // A touch given in fractions of the whole view (origin top left) as a ray through the
    // world: the near, far and z = 0 plane points are kept for the caller.
    bool project3D(float x, float y);
    // After project3D: near + direction x distance; -1 gives the point on the plane z = 0.
    CCVector3 pointOnPlane(float x, float y, float distance = -1.0f);
    // Window pixels (GL convention) and depth 0..1 to a world point.
    bool unProject(float windowX, float windowY, float windowZ, CCVector3 &result) const;

    bool isScreenCamera() const { return frameBufferId == -1; }
    const CCVector3 &getRotatedPosition() const { return rotatedPosition; }
    const CCMatrix &getProjectionMatrix() const { return projectionMatrix; }
    const CCMatrix &getViewMatrix() const { return viewMatrix; }
    const CCVector3 &getLookAt() const { return lookAt; }
    const CCVector3 &getOffset() const { return offset; }
    const CCVector3 &getRotation() const { return rotation; }

    bool enabled = true;
    int index = 0;
    int frameBufferId = -1;
    bool updating = true;
    bool moved = false;

    // Pixels of the target, origin bottom left.
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    // Fractions of the target, origin top left, as the caller gave them.
    float viewportFractionX = 0.0f, viewportFractionY = 0.0f, viewportRight = 1.0f, viewportTop = 1.0f;
    float viewportFractionWidth = 1.0f, viewportFractionHeight = 1.0f;
    float inverseViewportWidth = 1.0f, inverseViewportHeight = 1.0f;

    float aspectRatio = 1.0f;
    float fieldOfView = 60.0f;
    float zNear = 1.0f, zFar = 3000.0f;

    // Planes (a, b, c, d): right, left, bottom, top, far, near.
    float frustum[6][4];
    // At the near plane, and the visible size per unit of distance.
    float frustumLeft = 0.0f, frustumBottom = 0.0f, frustumRight = 0.0f, frustumTop = 0.0f;
    float widthPerUnit = 0.0f, heightPerUnit = 0.0f;

    CCScreenTouches cameraTouches[2];

    // Results of the last project3D.
    CCVector3 projectionNear, projectionFar, projectionDirection, projectionPlanePoint;

    // The tree to scan for visible objects, or null for the engine's.
    CCOctree *octreeRoot = nullptr;

    CCMatrix pushedMatrix[MatrixStackSize];
    int currentPush = 0;

    // Found by the last scan, and their draw order (indices into the list). Both grow with the
    // scene: a list of thousands of friends is drawn whole.
    CCList<CCSceneCollideable *> visibleCollideables;
    CCList<int> visibleOrder;

protected:
    // Fills the visible list from the frustum planes; the one place the scan is made.
    void scanVisibleObjects();
    // The angles of the host's display rotation, 0 for a frame-buffer camera.
    float targetOrientation() const;
    float currentOrientation() const;

    CCMatrix projectionMatrix;
    CCVector3 offset;
    CCVector3 position;
    CCVector3 rotatedPosition;
    CCVector3 lookAt;
    CCVector3 rotation;
    CCMatrix viewMatrix;
};

#endif
