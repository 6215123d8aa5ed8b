// The engine's one matrix type and its operations, and the matrix stack of the current camera
// through which objects build their model-view matrix while drawing.
#ifndef CCMATRIX_H
#define CCMATRIX_H

#include "Tools/CCBaseTypes.h"

// m[r][c] is element r * 4 + c: the layout OpenGL takes as a column-major matrix without
// transposition, so a translation lives in m[3][0..2] and the matrix uploads unchanged.
struct CCMatrix
{
    float m[4][4];

    float *data() { return &m[0][0]; }
    const float *data() const { return &m[0][0]; }
    float &operator[](int index) { return (&m[0][0])[index]; }
    float operator[](int index) const { return (&m[0][0])[index]; }
};

// Pre-multiplications (m = X x m) act on a vertex before everything already in m.
void CCMatrixLoadIdentity(CCMatrix &m);
// result may be the same object as a or b.
void CCMatrixMultiply(CCMatrix &result, const CCMatrix &a, const CCMatrix &b);
void CCMatrixTranslate(CCMatrix &m, float tx, float ty, float tz);
void CCMatrixScale(CCMatrix &m, float sx, float sy, float sz);
void CCMatrixRotate(CCMatrix &m, float angle, float x, float y, float z);
void CCMatrixFrustum(CCMatrix &m, float left, float right, float bottom, float top, float nearZ, float farZ);
void CCMatrixLookAt(CCMatrix &m, const CCVector3 &eye, const CCVector3 &target, const CCVector3 &up);
// False on a zero determinant; out then holds the undivided cofactors.
bool CCMatrixInverse(CCMatrix &out, const CCMatrix &m);
// out and m must be distinct.
void CCMatrixTranspose(CCMatrix &out, const CCMatrix &m);
// out[i] = sum over k of in[k] * m[k][i]: the point times the matrix.
void CCMatrixMultVec4(const CCMatrix &m, const float in[4], float out[4]);

// The stack of the current camera (15 levels).
void GLSetMatrix(const CCMatrix &m);
void GLPushMatrix();
void GLPopMatrix();
void GLLoadIdentity();
void GLTranslatef(float x, float y, float z);
void GLRotatef(float angle, float x, float y, float z);
void GLScalef(float x, float y, float z);
void GLMultMatrixf(const CCMatrix &m);

#endif
