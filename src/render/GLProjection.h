// Projections with the view volume they record, user clip planes and the matrix wrappers.
//
// Each projection writes the six planes of its view volume into the current context slot, where
// the culling code reads them; the same slot keeps six user clip planes that the water and
// mirror code define for the culling code and enable in the GL. Main thread only.
#pragma once

#include "world/math/MathTypes.h"

// Perspective with the far plane at infinity (far enters only the far plane of the record).
// Degenerate arguments (left = right, bottom = top, near = far) change nothing.
void GLSetFrustumProjection(float left, float right, float bottom, float top, float zNear,
                            float zFar);
void GLSetOrthoProjection(float left, float right, float bottom, float top, float zNear,
                          float zFar);

// The current context's six frustum planes (0 near, 1 far, 2 left, 3 right, 4 bottom, 5 top) in
// eye space, (a, b, c, d) with a*x + b*y + c*z + d >= 0 inside; null without a current context.
const float (*GLGetFrustumPlanes())[4];

// User clip planes 0..5 of the current context. An index outside is refused with an error line.
// Defining keeps the plane for the culling code; enabling switches it on in the GL only.
void GLDefineClipPlane(int index, const Vector& plane);
bool GLGetClipPlane(int index, Vector& plane);  // false unless defined
void GLEnableClipPlane(int index, const Vector& plane);
void GLDisableClipPlane(int index);

void GLMatrixMode(unsigned mode);
void GLLoadIdentity();
void GLPushMatrix();
void GLPopMatrix();
void GLMultMatrix(const Matrix& matrix);
void GLLoadMatrix(const Matrix& matrix);
// Each skips the GL call when it would change nothing; a NaN always reaches the GL.
void GLTranslate(float x, float y, float z);
void GLRotateXYZ(float x, float y, float z);  // about x, then y, then z, in degrees
void GLScaleUniform(float s);
void GLScale(float x, float y, float z);
void GLScaleV(const float* v);  // GLScale of the three components; nothing calls it yet

// The unit direction from the camera position through a window point (y downward), through the
// current viewport, projection and modelview; (1, 0, 0) when the point lies at the camera.
// Nothing calls it yet.
Vector GLScreenToWorldDirection(float windowX, float windowY, const Vector& camera);

// The GL's current modelview or projection matrix (its element order is the Matrix order); the
// identity without a current context. Returns the caller's matrix.
Matrix& GLGetModelview(Matrix& matrix);
Matrix& GLGetProjection(Matrix& matrix);
