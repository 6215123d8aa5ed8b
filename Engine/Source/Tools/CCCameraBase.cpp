/*
 * Turns a viewport, a field of view and a look-at point with an offset into the matrices, the
 * frustum planes and the list of visible objects for a frame, and turns touches back into rays in
 * the world. Setting the viewport also rebuilds the projection, since that depends on the aspect
 * ratio. The update then builds the view matrix from the position last computed by setOffset,
 * derives the planes from both matrices and scans for objects. Unprojecting a touch uses the same
 * two matrices, so it answers for the view of the last update.
 */
#include "CCCameraBase.h"

#include "CCAppManager.h"
#include "CCEngine.h"
#include "Rendering/CCOpenGL.h"
#include "Rendering/CCRenderer.h"
#include "Objects/CCSceneCollideable.h"
#include "Scenes/CCSceneBase.h"
#include "Tools/CCMathTools.h"
#include "Tools/CCOctree.h"

#include <math.h>
#include <string.h>

CCCameraBase *CCCameraBase::CurrentCamera = nullptr;

CCCameraBase::CCCameraBase()
{
    memset(frustum, 0, sizeof(frustum));
    CCMatrixLoadIdentity(projectionMatrix);
    CCMatrixLoadIdentity(viewMatrix);
    for (int i = 0; i < MatrixStackSize; ++i)
    {
        CCMatrixLoadIdentity(pushedMatrix[i]);
    }
}

CCCameraBase::~CCCameraBase()
{
    // The shared pointer must not outlive the camera it points to.
    if (CurrentCamera == this)
    {
        CurrentCamera = nullptr;
    }
}

float CCCameraBase::targetOrientation() const
{
    return isScreenCamera() ? CCAppManager::GetOrientationTarget() : 0.0f;
}

float CCCameraBase::currentOrientation() const
{
    return isScreenCamera() ? CCAppManager::GetOrientationCurrent() : 0.0f;
}

// Takes the rectangle as fractions of the target, with y counted from the top. For example, the
// top half (0, 0, 1, 0.5) at 270 degrees swaps to a width of 0.5 and a height of 1, and x becomes
// 1 - 0.5 - 0 = 0.5: the right half of the unrotated target.
void CCCameraBase::setViewport(float x, float y, float width, float height, int frameBuffer)
{
    frameBufferId = frameBuffer;
    viewportFractionX = x;
    viewportFractionY = y;
    viewportFractionWidth = width;
    viewportFractionHeight = height;
    viewportRight = x + width;
    viewportTop = y + height;
    inverseViewportWidth = width != 0.0f ? 1.0f / width : 0.0f;
    inverseViewportHeight = height != 0.0f ? 1.0f / height : 0.0f;

    // The pixel rectangle follows the display rotation; the fractions stay in the caller's terms.
    const float orientation = targetOrientation();
    if (orientation == 270.0f)
    {
        CCSwapf(x, y);
        CCSwapf(width, height);
        x = 1.0f - width - x;
    }
    else if (orientation == 90.0f)
    {
        CCSwapf(x, y);
        CCSwapf(width, height);
        y = 1.0f - height - y;
    }
    else if (orientation == 180.0f)
    {
        x = 1.0f - width - x;
        y = 1.0f - height - y;
    }

    float targetWidth = 0.0f, targetHeight = 0.0f;
    if (gEngine != nullptr && gEngine->renderer != nullptr)
    {
        targetWidth = gEngine->renderer->frameBufferManager.getWidth(frameBufferId);
        targetHeight = gEngine->renderer->frameBufferManager.getHeight(frameBufferId);
    }
    viewportX = static_cast<int>(targetWidth * x);
    // OpenGL counts rows from the bottom. On a target 800 high, y = 0 with a height of 0.25 starts
    // at row 600.
    viewportY = static_cast<int>(targetHeight * (1.0f - height - y));
    viewportWidth = static_cast<int>(targetWidth * width);
    viewportHeight = static_cast<int>(targetHeight * height);

    const float pixelHeight = targetHeight * height;
    // Must be set before setPerspective, which derives the frustum's width from it. An empty
    // rectangle counts as square.
    aspectRatio = pixelHeight > 0.0f ? (targetWidth * width) / pixelHeight : 1.0f;
    setPerspective(fieldOfView);
}

void CCCameraBase::refreshViewport()
{
    setViewport(viewportFractionX, viewportFractionY, viewportFractionWidth, viewportFractionHeight, frameBufferId);
}

void CCCameraBase::applyViewport() const
{
    glViewport(viewportX, viewportY, viewportWidth, viewportHeight);
    glScissor(viewportX, viewportY, viewportWidth, viewportHeight);
}

void CCCameraBase::setPerspective(float fov)
{
    fieldOfView = fov;
    // fov is the full vertical angle in degrees, so dividing by 360 gives half of it in radians.
    // At 90 degrees the tangent is 1 and heightPerUnit is 2; with an aspect ratio of 1.5,
    // widthPerUnit is 3. zNear cancels out of both.
    frustumTop = tanf(fov * CC_PI / 360.0f) * zNear;
    frustumBottom = -frustumTop;
    frustumRight = frustumTop * aspectRatio;
    frustumLeft = -frustumRight;
    widthPerUnit = (frustumRight - frustumLeft) / zNear;
    heightPerUnit = 2.0f * frustumTop / zNear;

    if (gEngine != nullptr && gEngine->renderer != nullptr && gEngine->renderer->openGL2)
    {
        CCMatrixLoadIdentity(projectionMatrix);
        CCMatrixFrustum(projectionMatrix, frustumLeft, frustumRight, frustumBottom, frustumTop, zNear, zFar);
    }
}

void CCCameraBase::setNearFar(float nearZ, float farZ)
{
    zNear = nearZ;
    zFar = farZ;
    setPerspective(fieldOfView);
}

void CCCameraBase::setRotationX(float degrees)
{
    // Only stored and flagged here: the camera's position changes when setOffset next runs.
    rotation.x = degrees;
    updating = true;
}

void CCCameraBase::setRotationY(float degrees)
{
    rotation.y = degrees;
    updating = true;
}

void CCCameraBase::setRotationZ(float degrees)
{
    rotation.z = degrees;
    updating = true;
}

void CCCameraBase::setOffset(const CCVector3 &newOffset)
{
    offset = newOffset;
    position = lookAt + offset;
    rotatedPosition = position;
    // The turn about X starts from the unrotated position and the turn about Y continues from its
    // result, both around lookAt. Starting from position each time keeps repeated calls from
    // adding up the rotation.
    CCRotateAboutX(rotatedPosition, rotation.x, position, lookAt);
    CCRotateAboutY(rotatedPosition, rotation.y, rotatedPosition, lookAt);
}

void CCCameraBase::update()
{
    moved = false;

    CCMatrixLoadIdentity(viewMatrix);
    if (isScreenCamera())
    {
        // The picture turns by the current orientation, while the viewport rectangle is laid out
        // for the target one.
        CCMatrixRotate(viewMatrix, currentOrientation(), 0.0f, 0.0f, 1.0f);
    }
    CCMatrixLookAt(viewMatrix, rotatedPosition, lookAt, CCVector3(0.0f, 1.0f, 0.0f));

    currentPush = 0;
    // The bottom of the matrix stack is this frame's plain view matrix.
    pushedMatrix[0] = viewMatrix;

    CCMatrix clip;
    CCMatrixMultiply(clip, viewMatrix, projectionMatrix);
    // Column k of the clip matrix: C[0][k], C[1][k], C[2][k], C[3][k].
    for (int i = 0; i < 4; ++i)
    {
        // A point is inside when each of its clip coordinates lies between -w and w. Each plane is
        // therefore the w column plus or minus one other column, and is zero or positive on the
        // inner side.
        const float c0 = clip.m[i][0], c1 = clip.m[i][1], c2 = clip.m[i][2], c3 = clip.m[i][3];
        frustum[0][i] = c3 - c0; // right
        frustum[1][i] = c3 + c0; // left
        frustum[2][i] = c3 + c1; // bottom
        frustum[3][i] = c3 - c1; // top
        frustum[4][i] = c3 - c2; // far
        frustum[5][i] = c3 + c2; // near
    }
    for (int plane = 0; plane < 6; ++plane)
    {
        float *p = frustum[plane];
        const float length = sqrtf(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length > 0.0f)
        {
            // With a normal of length 1, a plane gives true distances that can be compared with an
            // object's size. The fourth value is scaled too, or the plane would move: (0, 0, 2, 6)
            // becomes (0, 0, 1, 3).
            p[0] /= length;
            p[1] /= length;
            p[2] /= length;
            p[3] /= length;
        }
    }

    scanVisibleObjects();
}

void CCCameraBase::scanVisibleObjects()
{
    if (octreeRoot != nullptr)
    {
        CCOctreeScanFrustum(frustum, octreeRoot, visibleCollideables);
    }
    else
    {
        CCOctreeScanFrustum(frustum, visibleCollideables);
    }

    // Visible to the scene's own camera, which draws it: another camera's view (the
    // background's, which takes in every list) does not make a tile below the fold visible.
    for (int i = 0; i < visibleCollideables.length; ++i)
    {
        CCSceneCollideable *object = visibleCollideables.items[i];
        // An object without a scene counts as visible to whichever camera finds it. The flag is
        // only ever raised here, not lowered.
        if (object->inScene == nullptr || object->inScene->drawsWith(this))
        {
            object->visible = true;
        }
    }

    // The draw order starts as the order found.
    visibleOrder.length = 0;
    // The length was reset without freeing the block, so memory is allocated only when more
    // objects are found than the list has room for. The entries are indices into
    // visibleCollideables.
    visibleOrder.allocate(visibleCollideables.length);
    for (int i = 0; i < visibleCollideables.length; ++i)
    {
        visibleOrder.add(i);
    }
}

void CCCameraBase::updateControls()
{
    if (gEngine != nullptr && gEngine->controls != nullptr)
    {
        updateControls(gEngine->controls->touches);
    }
}

void CCCameraBase::updateControls(const CCScreenTouches source[2])
{
    for (int t = 0; t < 2; ++t)
    {
        CCScreenTouches &touch = cameraTouches[t];
        // Starting from a fresh copy keeps the scaling from being applied twice. Positions lose
        // the viewport's origin and are scaled, while deltas are only scaled: in a viewport at x =
        // 0.5 with a width of 0.5, a touch at 0.75 becomes 0.5 and a delta of 0.1 becomes 0.2.
        touch = source[t];
        touch.startPosition[0] = (touch.startPosition[0] - viewportFractionX) * inverseViewportWidth;
        touch.startPosition[1] = (touch.startPosition[1] - viewportFractionY) * inverseViewportHeight;
        touch.position[0] = (touch.position[0] - viewportFractionX) * inverseViewportWidth;
        touch.position[1] = (touch.position[1] - viewportFractionY) * inverseViewportHeight;
        touch.delta[0] *= inverseViewportWidth;
        touch.delta[1] *= inverseViewportHeight;
        touch.totalDelta[0] *= inverseViewportWidth;
        touch.totalDelta[1] *= inverseViewportHeight;
        touch.lastTotalDelta[0] *= inverseViewportWidth;
        touch.lastTotalDelta[1] *= inverseViewportHeight;
    }
}

bool CCCameraBase::project3D(float x, float y)
{
    if (isScreenCamera())
    {
        CCAppManager::MapToOrientation(x, y);
    }
    else
    {
        // Touches run downwards from the top whatever the target; window rows run upwards. A
        // frame buffer's picture is shown the right way up, so its touches turn over the same
        // way as the screen's (only the display rotation is the screen's alone).
        y = 1.0f - y;
    }

    const float windowX = static_cast<float>(viewportWidth) * x + static_cast<float>(viewportX);
    const float windowY = static_cast<float>(viewportHeight) * y + static_cast<float>(viewportY);
    // Window depth 0 is the near plane and 1 the far plane; the ray runs between the two points.
    if (!unProject(windowX, windowY, 0.0f, projectionNear))
    {
        return false;
    }
    if (!unProject(windowX, windowY, 1.0f, projectionFar))
    {
        return false;
    }

    CCVector3 direction = projectionFar - projectionNear;
    float largest = fabsf(direction.x);
    largest = fabsf(direction.y) > largest ? fabsf(direction.y) : largest;
    largest = fabsf(direction.z) > largest ? fabsf(direction.z) : largest;
    if (largest > 0.0f)
    {
        // Divided by the largest component, not by the length: (2, -4, -8) becomes (0.25, -0.5,
        // -1). When z is the largest and points away from the viewer, one step moves exactly one
        // unit in z, so near.z steps reach the plane z = 0.
        direction = direction / largest;
    }
    projectionDirection = direction;
    projectionPlanePoint = projectionNear + direction * projectionNear.z;
    return true;
}

CCVector3 CCCameraBase::pointOnPlane(float x, float y, float distance)
{
    project3D(x, y);
    // A distance of -1 asks for the plane z = 0. With the near point at z = 6 and a direction z of
    // -0.5, that takes 12 steps. Distances count steps of the scaled direction, and a ray parallel
    // to the plane stays at the near point.
    if (distance == -1.0f)
    {
        distance = projectionDirection.z != 0.0f ? projectionNear.z / fabsf(projectionDirection.z) : 0.0f;
    }
    return projectionNear + projectionDirection * distance;
}

bool CCCameraBase::unProject(float windowX, float windowY, float windowZ, CCVector3 &result) const
{
    CCMatrix viewProjection, inverse;
    CCMatrixMultiply(viewProjection, viewMatrix, projectionMatrix);
    if (!CCMatrixInverse(inverse, viewProjection))
    {
        return false;
    }
    if (viewportWidth == 0 || viewportHeight == 0)
    {
        return false;
    }

    // Maps the pixel to the range -1 to 1 across the viewport: with viewportX 100 and a width of
    // 200, windowX 150 gives 0.25 * 2 - 1 = -0.5.
    const float in[4] = {
        (windowX - static_cast<float>(viewportX)) / static_cast<float>(viewportWidth) * 2.0f - 1.0f,
        (windowY - static_cast<float>(viewportY)) / static_cast<float>(viewportHeight) * 2.0f - 1.0f,
        2.0f * windowZ - 1.0f,
        1.0f,
    };
    float out[4];
    CCMatrixMultVec4(inverse, in, out);
    // The inverse yields homogeneous coordinates, which have no finite point when w is 0. As with
    // the other failures, result is left untouched.
    if (out[3] == 0.0f)
    {
        return false;
    }
    result = CCVector3(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    return true;
}
