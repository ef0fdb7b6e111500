// Immediate-mode drawing helpers: rectangles at the current modelview origin turned toward the
// camera in one of five ways (billboards, flares, effect quads), a cloth surface, a textured
// sphere, a few debug shapes, and the texture-slot helpers of particle and effect textures.
// Everything is drawn at once; nothing is queued. Each helper adds its fixed triangle count to
// the render statistics. Main thread only.
#pragma once

#include <GL/gl.h>

#include "world/math/MathTypes.h"

enum FaceCameraKind : int {
  FACE_CAMERA_NONE = 0,
  FACE_CAMERA_XYZ = 1,
  FACE_CAMERA_Y = 2,
  FACE_CAMERA_X = 3,
  FACE_CAMERA_Z = 4,
};

// The degree-to-radian factor of the program, as a float.
constexpr float kDegreesToRadians = 0.017453292f;

// The inverse of m by cofactors; a determinant below 1e-12 in magnitude is taken as 1, so a
// singular matrix still gives a usable (if unscaled) turn.
Matrix CofactorInverse(const Matrix& m);

// The turn of the current modelview toward the camera for a kind (what the sprite draws multiply
// onto the modelview): kind 1 the inverse without translation, kinds 2 to 4 only the kind's axis
// angle of the inverse with its scales, kind 0 and others the identity.
Matrix FaceCameraTurn(const Matrix& modelview, int kind);

// T * Rz(az) * Ry(ay) * Rx(ax) * S, angles in degrees.
Matrix BuildMatrixFromEuler(const Vector& translation, const Vector& angles, const Vector& scales);

void DrawSpriteOutline(float w, float h, int kind, float px, float py);
void DrawFacingSprite(GLuint texture, float w, float h, float depthOffset, const float* color,
                      int blend, float rotation, float px, float py);
void DrawAxisFacingSprite(GLuint texture, float w, float h, float depthOffset, const float* color,
                          int blend, float rotation, float px, float py, int kind);
void DrawFacingSpriteRect(GLuint texture, float width, float height, const float* color, int blend,
                          float rotation, float u0, float v0, float du, float dv);
void DrawOrientedSpriteRect(GLuint texture, bool twoSided, float textureSize, float w, float h,
                            const float* color, int blend, float u0, float v0, float rotation,
                            float px, float py);
// Sixteen nodes of a 4 by 4 grid in row-major order, each `stride` floats with its x, y, z first.
void DrawClothSurface(GLuint texture, const float* nodes, int stride);
// The unit normals of those nodes, from their neighbours across the grid.
void ComputeClothNormals(const float* nodes, int stride, float normals[16][3]);
void DrawTexturedSphere(GLuint texture, float alpha, float radius, int n, float textureScale);
// The sphere's eight octants of n strips each, as DrawTexturedSphere draws them.
void DrawTexturedSphereGeometry(float radius, int n, float textureScale);
// Bit 1 of the flags: a sloped tile in the unit box under centre and half sizes (heights h0..h3,
// none: nothing but the balanced push and pop); without it a translucent box.
void DrawDebugBox(const Vector& centre, const Vector& half, int flags, const float* heights);
void DrawVerticalMarker(const Vector& a, const Vector& b, float below, float above);

// Drops the slot's bind and load references (nothing for slot 0 or one outside the table); the
// variable is left as it is.
void ReleaseTextureId(int& slot);
// Puts the named texture into the slot variable: the old slot's references dropped, the texture
// registered, loaded and bound once; 0 for no name or a texture that does not load.
void AcquireTextureId(const char* name, int& slot);
