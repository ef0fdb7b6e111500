// Editor and debug shapes drawn into the current context: the debug display lists, built once
// for the first context and shared by the others, the small drawing functions ("gizmos") that
// place them with a scale and a colour, the bitmap-font debug text and the schematic view's
// label markers. Every gizmo adds a fixed count to the render statistics' triangle counter.
// Main thread only.
#pragma once

#include <GL/gl.h>

#include "platform/Platform.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

enum eDebugList : int {
  DEBUG_LIST_WIRE_SPHERE,
  DEBUG_LIST_SOLID_SPHERE,
  DEBUG_LIST_POINT,
  DEBUG_LIST_LINE_GRID,
  DEBUG_LIST_PICKING_GRID,
  DEBUG_LIST_AXIS_CROSS,
  DEBUG_LIST_CIRCLES,
  DEBUG_LIST_LAMP,
  DEBUG_LIST_CONE,
  DEBUG_LIST_BOX,
  DEBUG_LIST_FLAG,
  DEBUG_LIST_CROSS,
  DEBUG_LIST_CAMERA,
  DEBUG_LIST_COUNT,
};

extern GLuint gDebugLists[DEBUG_LIST_COUNT];

// The renderer's show-lights switch: while it is off, light objects are neither drawn in the
// game's view nor culled.
extern bool gShowLights;

// Builds every debug list when the current context is slot 0 (or none is current); a context in
// another slot was made sharing slot 0's lists and builds nothing. The picking grid's list is
// left for its first draw (DrawPickGridList) and reads 0 until then.
void GLBuildDebugLists(HDC deviceContext);

// The texture-manager slot of the debug font (three rows of 32 cells for the codes 32 to 127).
void SetDebugFontTexture(int slot);

void DrawBoxGizmo(const Vector& min, const Vector& max);
// A valid box as lines through the box gizmo; an invalid one draws nothing.
void DrawBoundingBox(const CBoundingBox& box);
void DrawFlagGizmo(const float* rgb);
void DrawCameraObjectGizmo(const float* rgb);
void DrawCrossGizmo(const float* rgba);
void DrawSphereGizmo(const float* rgb, float scale);
void DrawSolidSphere(float scale);
void DrawVectorGizmo(const Vector& v);
void DrawAxisGizmo(float innerScale, float outerScale, const float* rgb);
void DrawSpotGizmo(float nearLength, float farLength, float coneAngle, const float* rgb);
void DrawEmitterGizmo();
// The orientation indicator in the bottom-left 50 x 50 pixels.
void DrawAxisIndicator(float angleX, float angleY);
void DrawLine3D(const Vector& a, const Vector& b);
// Lists nothing in the engine draws, kept for the tools.
void DrawPointList();
void DrawGridList(const Vector& position, float scale);
void DrawPickGridList(const Vector& position, float scale);
// A textured square lying in the XZ plane at the centre's height, size wide, drawn a little in
// front of the ground under it (polygon offset) so that it does not flicker into it: the first
// adds its texture to what is there, the second blends it by the texture's alpha.
void DrawGroundQuad(GLuint texture, const Vector& centre, float size);
void DrawGroundQuad2(GLuint texture, const Vector& centre, float size);

// The renderer's text display: while it is on, groups show their Render_text at their origin.
extern bool gRenderTextDisplay;

// Writes at most 127 characters from (x, y) rightwards at depth z, each size high, stopping after
// the character that takes the width past maxWidth; returns the width drawn.
float DrawDebugText(const char* text, float x, float y, float z, float size, float maxWidth);

// The schematic view's marker at (x, y) with its label, with corner brackets when asked; the
// second form at depth 0 joined by a line to the target's marker.
void DrawLabelMarker(float x, float y, const char* text, bool withBracket);
void DrawLabelMarker2(float x, float y, float targetX, float targetY, const char* text,
                      bool withBracket);
inline void DrawLabelMarker(float x, float y, float targetX, float targetY, const char* text,
                            bool withBracket) {
  DrawLabelMarker2(x, y, targetX, targetY, text, withBracket);
}
