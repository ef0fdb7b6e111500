// Camera poses as matrices and back: the offset of a camera from an object as a local matrix,
// and a world matrix as the position and angles the cameras build their views from.
#pragma once

#include "world/math/MathTypes.h"

// A roll of about 180 is folded into pitch and yaw; then each angle comes into [0, 360).
void CanonicaliseCameraAngles(float rotation[4]);
// A world matrix as a camera pose: its translation and (pitch, yaw, roll, 1) in degrees,
// canonicalised.
void MatrixToCameraAngles(const Matrix& m, Vector& position, Vector& rotation);
// A camera offset as a local matrix: the rotation (pitch, yaw, roll in degrees) and the position.
Matrix CameraOffsetMatrix(const float* position, const float* rotationDegrees);
