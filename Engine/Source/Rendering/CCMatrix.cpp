/*
 * Does the 4x4 matrix arithmetic for rendering and keeps a matrix stack in the style of old
 * OpenGL. Vectors are rows multiplied from the left, so translation sits in row 3. Translate,
 * scale, rotate, frustum and look-at put the new transform in front of what the matrix holds,
 * which means the transform added last acts on a point first. The GL functions apply the same
 * operations to the top of the stack held by the current camera, so a camera has to be current
 * before they are called.
 */
#include "CCMatrix.h"

#include "Tools/CCCameraBase.h"
#include "Tools/CCMathTools.h"

#include <math.h>
#include <string.h>

void CCMatrixLoadIdentity(CCMatrix &m)
{
    memset(m.m, 0, sizeof(m.m));
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
}

// With row vectors, a * b applies a to a point first and b second.
void CCMatrixMultiply(CCMatrix &result, const CCMatrix &a, const CCMatrix &b)
{
    // Through a scratch matrix, so the result may be one of the inputs. Rendering runs on one
    // thread only.
    static CCMatrix scratch;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            scratch.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                              a.m[i][3] * b.m[3][j];
        }
    }
    result = scratch;
}

// The same as multiplying by a translation matrix in front, but only row 3 changes. The offset
// passes through what m already does: after a scale by 2, translating by 3 in x adds 6 to m[3][0].
void CCMatrixTranslate(CCMatrix &m, float tx, float ty, float tz)
{
    for (int j = 0; j < 4; ++j)
    {
        m.m[3][j] += tx * m.m[0][j] + ty * m.m[1][j] + tz * m.m[2][j];
    }
}

// Row 3 is left alone, so a translation made earlier is not scaled.
void CCMatrixScale(CCMatrix &m, float sx, float sy, float sz)
{
    for (int j = 0; j < 4; ++j)
    {
        m.m[0][j] *= sx;
        m.m[1][j] *= sy;
        m.m[2][j] *= sz;
    }
}

// The angle is in degrees and the axis may have any length above zero. A 90 degree turn about z
// takes (1, 0, 0) to (0, -1, 0), as row 0 becomes (c, -s, 0).
void CCMatrixRotate(CCMatrix &m, float angle, float x, float y, float z)
{
    const float length = sqrtf(x * x + y * y + z * z);
    // An axis of zero length has no direction; m stays as it was instead of filling with NaN. The
    // negated test also catches a NaN length.
    if (!(length > 0.0f))
    {
        return;
    }
    // The formulas below give a pure rotation only for an axis of length 1.
    x /= length;
    y /= length;
    z /= length;

    const float radians = CC_DEGREES_TO_RADIANS(angle);
    const float s = sinf(radians);
    const float c = cosf(radians);
    const float o = 1.0f - c;

    CCMatrix rotation;
    rotation.m[0][0] = x * x * o + c;
    rotation.m[0][1] = x * y * o - z * s;
    rotation.m[0][2] = x * z * o + y * s;
    rotation.m[0][3] = 0.0f;
    rotation.m[1][0] = x * y * o + z * s;
    rotation.m[1][1] = y * y * o + c;
    rotation.m[1][2] = y * z * o - x * s;
    rotation.m[1][3] = 0.0f;
    rotation.m[2][0] = x * z * o - y * s;
    rotation.m[2][1] = y * z * o + x * s;
    rotation.m[2][2] = z * z * o + c;
    rotation.m[2][3] = 0.0f;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    rotation.m[3][3] = 1.0f;
    CCMatrixMultiply(m, rotation, m);
}

// A perspective projection for a camera looking along -z. Planes that are not positive, or limits
// that are equal or reversed, leave m unchanged, with no error reported.
void CCMatrixFrustum(CCMatrix &m, float left, float right, float bottom, float top, float nearZ, float farZ)
{
    const float dx = right - left;
    const float dy = top - bottom;
    const float dz = farZ - nearZ;
    if (nearZ <= 0.0f || farZ <= 0.0f || dx <= 0.0f || dy <= 0.0f || dz <= 0.0f)
    {
        return;
    }

    CCMatrix frustum;
    memset(frustum.m, 0, sizeof(frustum.m));
    frustum.m[0][0] = 2.0f * nearZ / dx;
    frustum.m[1][1] = 2.0f * nearZ / dy;
    frustum.m[2][0] = (right + left) / dx;
    frustum.m[2][1] = (top + bottom) / dy;
    frustum.m[2][2] = -(nearZ + farZ) / dz;
    // Puts -z into w, so the later division by w makes distant things smaller.
    frustum.m[2][3] = -1.0f;
    // With row 2 this maps near to -1 and far to 1. For near 1 and far 3 the two terms are -2 and
    // -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    frustum.m[3][2] = -2.0f * nearZ * farZ / dz;
    CCMatrixMultiply(m, frustum, m);
}

// A zero vector stays zero, which avoids dividing by zero.
static void normaliseIfLong(CCVector3 &v)
{
    const float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length != 0.0f)
    {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
}

static CCVector3 cross(const CCVector3 &a, const CCVector3 &b)
{
    return CCVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Builds the camera's axes: f points from the target back to the eye, s to the right, and u is
// worked out afresh so that all three are at right angles. eye and target must differ and up must
// not be parallel to the line between them, or a cross product is zero and the axes collapse.
void CCMatrixLookAt(CCMatrix &m, const CCVector3 &eye, const CCVector3 &target, const CCVector3 &up)
{
    CCVector3 f = eye - target;
    normaliseIfLong(f);
    CCVector3 s = cross(up, f);
    normaliseIfLong(s);
    CCVector3 u = cross(f, s);
    normaliseIfLong(u);

    // The axes go into the columns, which makes this the inverse of the camera's own rotation.
    CCMatrix view;
    view.m[0][0] = s.x;
    view.m[0][1] = u.x;
    view.m[0][2] = f.x;
    view.m[0][3] = 0.0f;
    view.m[1][0] = s.y;
    view.m[1][1] = u.y;
    view.m[1][2] = f.y;
    view.m[1][3] = 0.0f;
    view.m[2][0] = s.z;
    view.m[2][1] = u.z;
    view.m[2][2] = f.z;
    view.m[2][3] = 0.0f;
    view.m[3][0] = view.m[3][1] = view.m[3][2] = 0.0f;
    view.m[3][3] = 1.0f;
    CCMatrixMultiply(m, view, m);
    // Added last, so it acts first: the eye is moved to the origin before the world is turned.
    CCMatrixTranslate(m, -eye.x, -eye.y, -eye.z);
}

// Inverts by cofactors, then divides by the determinant. On false, out has already been
// overwritten with unscaled cofactors, so the caller must not use it, nor expect the input to
// survive an in-place call.
bool CCMatrixInverse(CCMatrix &out, const CCMatrix &matrix)
{
    const float *m = matrix.data();
    float *inv = out.data();
    // out may not alias matrix: the cofactors are written while m is still read.
    CCMatrix copy;
    if (&out == &matrix)
    {
        copy = matrix;
        m = copy.data();
    }

    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // The first row of m times the first column of the cofactors. For a scale by 2 in x, y and z,
    // inv[0] is 4 and the determinant 2 * 4 = 8, so inv[0] ends as 0.5.
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0.0f)
    {
        return false;
    }
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
    {
        inv[i] *= scale;
    }
    return true;
}

// out must be a different matrix from m: there is no scratch copy here, so entries would be
// overwritten before being read.
void CCMatrixTranspose(CCMatrix &out, const CCMatrix &m)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            out.m[i][j] = m.m[j][i];
        }
    }
}

// The result is gathered first, so in and out may be the same array. There is no division by w;
// that is left to the caller.
void CCMatrixMultVec4(const CCMatrix &m, const float in[4], float out[4])
{
    float result[4];
    for (int i = 0; i < 4; ++i)
    {
        result[i] = in[0] * m.m[0][i] + in[1] * m.m[1][i] + in[2] * m.m[2][i] + in[3] * m.m[3][i];
    }
    for (int i = 0; i < 4; ++i)
    {
        out[i] = result[i];
    }
}

static const char *matrixFile = "../../Engine/Source/Rendering/CCMatrix.cpp";

static CCCameraBase *stackCamera()
{
    CCCameraBase *camera = CCCameraBase::CurrentCamera;
    CCAssert(camera != nullptr, matrixFile, __LINE__, "No current camera for the matrix stack");
    return camera;
}

// Starts the stack again at its base and drops whatever was pushed, so a pop for an earlier push
// must not follow.
void GLSetMatrix(const CCMatrix &m)
{
    CCCameraBase *camera = stackCamera();
    camera->currentPush = 0;
    camera->pushedMatrix[0] = m;
}

// Duplicates the top, so changes made after it are undone by the matching pop. The base takes one
// slot, leaving MatrixStackSize - 1 pushes.
void GLPushMatrix()
{
    CCCameraBase *camera = stackCamera();
    CCAssert(camera->currentPush + 1 < CCCameraBase::MatrixStackSize, matrixFile, __LINE__, "Matrix stack overflow");
    camera->pushedMatrix[camera->currentPush + 1] = camera->pushedMatrix[camera->currentPush];
    camera->currentPush++;
}

void GLPopMatrix()
{
    CCCameraBase *camera = stackCamera();
    CCAssert(camera->currentPush > 0, matrixFile, __LINE__, "Matrix stack underflow");
    // Only the index moves; the abandoned matrix stays in its slot until the next push writes over
    // it.
    camera->currentPush--;
}

void GLLoadIdentity()
{
    CCCameraBase *camera = stackCamera();
    CCMatrixLoadIdentity(camera->pushedMatrix[camera->currentPush]);
}

void GLTranslatef(float x, float y, float z)
{
    CCCameraBase *camera = stackCamera();
    CCMatrixTranslate(camera->pushedMatrix[camera->currentPush], x, y, z);
}

// Called after GLTranslatef, this turns a model about its own origin and then moves it; in the
// other order the offset itself is turned.
void GLRotatef(float angle, float x, float y, float z)
{
    CCCameraBase *camera = stackCamera();
    CCMatrixRotate(camera->pushedMatrix[camera->currentPush], angle, x, y, z);
}

void GLScalef(float x, float y, float z)
{
    CCCameraBase *camera = stackCamera();
    CCMatrixScale(camera->pushedMatrix[camera->currentPush], x, y, z);
}

void GLMultMatrixf(const CCMatrix &m)
{
    CCCameraBase *camera = stackCamera();
    CCMatrix &top = camera->pushedMatrix[camera->currentPush];
    // top is both input and result, which CCMatrixMultiply allows. m acts on points before what
    // was there.
    CCMatrixMultiply(top, m, top);
}
