// The view volume and user clip planes of the current context, and the matrix reads the culling
// code needs.
//
// So far only what the bounding-box tests read is here; the projections that write the planes,
// defining and enabling clip planes and the other matrix wrappers come with the renderer's
// projection code.
#pragma once

#include "world/MathTypes.h"

// The current context's six frustum planes (0 near, 1 far, 2 left, 3 right, 4 bottom, 5 top) in
// eye space, (a, b, c, d) with a*x + b*y + c*z + d >= 0 inside; null without a current context.
const float (*GLGetFrustumPlanes())[4];

// User clip plane index (0-5) of the current context when it is defined for the culling code.
bool GLGetClipPlane(int index, Vector& plane);

// The GL's current modelview matrix (its element order is the Matrix order); the identity
// without a current context. Returns the caller's matrix.
Matrix& GLGetModelview(Matrix& matrix);
