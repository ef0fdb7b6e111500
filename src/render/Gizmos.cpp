/*
 * Draws editor and debug shapes, mostly by replaying display lists compiled once at unit size and
 * scaled through the matrix stack. GLBuildDebugLists has to run with a context current before the
 * shapes are drawn; the picking grid alone is compiled at its first draw. Ground quads, single
 * lines, vectors, labels and text are sent directly, the text from the font texture that
 * SetDebugFontTexture names. Drawing functions that set a colour leave it current afterwards, and
 * many add a fixed figure to the triangle statistics.
 */
#include "render/Gizmos.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"

// Zero stands for a list not built yet, the value DrawPickGridList tests for.
GLuint gDebugLists[DEBUG_LIST_COUNT] = {};
bool gRenderTextDisplay = false;
bool gShowLights = false;

namespace {

int gDebugFontSlot = -1;

const float kPi = 3.14159265f;
const float kDegree = kPi / 180.0f;

// The edges of the unit cube from (0, 0, 0) to (1, 1, 1) as corner pairs; bit 0 of a corner is
// x, bit 1 y, bit 2 z.
const int kUnitBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The debug font's cells in texture coordinates and each cell's inset.
const float kCellWidth = 0.029296875f;
// Thirty-two columns cover 32 x 0.029296875 = 0.9375 of the texture's width, and three rows cover
// 0.890625 of its height. The insets trim a cell so that neighbouring characters do not show at
// its edges.
const float kCellHeight = 0.296875f;
const float kInsetLeft = 0.0020833334f;
const float kInsetRight = 0.00625f;
const float kInsetBottom = 0.01754386f;
const float kInsetTop = 0.07017544f;
const float kCharacterAdvance = 0.6315789f;
const int kMaxDebugTextLength = 127;

// Line shapes pass their number of segments here too, as the box does with its 12 edges.
void CountTriangles(int count) { gRenderStatistics.AddTriangles(count); }

// Adds one segment, so it must run between GLBegin(GL_LINES) and GLEnd.
void Line(float x0, float y0, float z0, float x1, float y1, float z1) {
  GLVertex3(x0, y0, z0);
  GLVertex3(x1, y1, z1);
}

// If GLU cannot create the quadric, the list is still made, but empty, so drawing it later does
// nothing. The spheres' count of 144 is 12 slices x 6 stacks x 2 triangles.
void BuildSphere(GLuint& list, GLenum style) {
  GLUquadric* quadric = gluNewQuadric();
  GLBeginDisplayList(list);
  if (quadric) {
    gluQuadricDrawStyle(quadric, style);
    gluQuadricTexture(quadric, style == GLU_FILL ? GL_TRUE : GL_FALSE);
    gluSphere(quadric, 1.0, 12, 6);
  }
  GLEndList();
  // The list already holds the vertices, so the quadric is no longer needed.
  if (quadric) gluDeleteQuadric(quadric);
}

void BuildPoint(GLuint& list) {
  GLBeginDisplayList(list);
  GLPointSize(3.0f);
  GLBegin(GL_POINTS);
  GLVertex3(0, 0, 0);
  GLEnd();
  GLEndList();
}

void BuildLineGrid(GLuint& list) {
  GLBeginDisplayList(list);
  GLBegin(GL_LINES);
  // The inclusive end gives 129 lines in each direction, which close 128 cells of unit size; a
  // drawing's scale is therefore its cell size.
  for (int i = -64; i <= 64; ++i) {
    Line(float(i), 0, 64, float(i), 0, -64);
    Line(64, 0, float(i), -64, 0, float(i));
  }
  GLEnd();
  GLEndList();
}

void BuildPickingGrid(GLuint& list) {
  GLBeginDisplayList(list);
  for (int r = -64; r < 64; ++r) {
    for (int c = -64; c < 64; ++c) {
      // Packs the row into the upper 16 bits and the column into the lower 16: row 2, column -3
      // becomes 0x0002FFFD. Without the mask a negative column's sign bits would spill into the
      // row. A reader must sign-extend both halves. OpenGL forbids changing the name inside a
      // begin/end pair, so each quad has its own.
      GLLoadName(GLuint((uint32_t(r) << 16) + (uint32_t(c) & 0xFFFF)));
      GLBegin(GL_QUADS);
      GLVertex3(float(c), 0, float(r));
      GLVertex3(float(c + 1), 0, float(r));
      GLVertex3(float(c + 1), 0, float(r + 1));
      GLVertex3(float(c), 0, float(r + 1));
      GLEnd();
    }
  }
  GLEndList();
}

// X is red, y green and z blue, with two short strokes as the arrowhead. The colours belong to the
// list, so a caller's colour has no effect.
void BuildAxisCross(GLuint& list) {
  GLBeginDisplayList(list);
  GLBegin(GL_LINES);
  GLColor3(1, 0, 0);
  Line(0, 0, 0, 1, 0, 0);
  Line(1, 0, 0, 0.9f, 0.1f, 0);
  Line(1, 0, 0, 0.9f, -0.1f, 0);
  GLColor3(0, 1, 0);
  Line(0, 0, 0, 0, 1, 0);
  Line(0, 1, 0, 0.1f, 0.9f, 0);
  Line(0, 1, 0, -0.1f, 0.9f, 0);
  GLColor3(0, 0, 1);
  Line(0, 0, 0, 0, 0, 1);
  Line(0, 0, 1, 0.1f, 0, 0.9f);
  Line(0, 0, 1, -0.1f, 0, 0.9f);
  GLEnd();
  GLEndList();
}

void BuildCircles(GLuint& list) {
  GLBeginDisplayList(list);
  for (int plane = 0; plane < 3; ++plane) {
    GLBegin(GL_LINE_LOOP);
    for (int i = 0; i < 32; ++i) {
      // 32 steps of 11.25 degrees make the full turn, and the line loop joins the last point to
      // the first.
      const float a = i * 11.25f * kDegree, c = std::cos(a), s = std::sin(a);
      if (plane == 0) GLVertex3(c, 0, s);  // XZ
      if (plane == 1) GLVertex3(c, s, 0);  // XY
      if (plane == 2) GLVertex3(0, c, s);  // YZ
    }
    GLEnd();
  }
  GLEndList();
}

// The eight directions of the lamp and the cone: 45-degree steps from 22.5 degrees.
float LampAngle(int side) { return (22.5f + 45.0f * side) * kDegree; }

// The lamp is built at its final size, reaching from z -7.5 to a tip at 8.5, because DrawSpotGizmo
// calls the list unscaled.
void BuildLamp(GLuint& list) {
  const float scale = 5.0f;
  GLBeginDisplayList(list);
  for (int side = 0; side < 8; ++side) {
    const float c = std::cos(LampAngle(side)) * scale, s = std::sin(LampAngle(side)) * scale;
    // The housing, then the stem narrowing towards the tip.
    GLBegin(GL_LINE_STRIP);
    // c and s already contain the scale, so only z is multiplied by it here.
    GLVertex3(c, s, -1.5f * scale);
    GLVertex3(c, s, 0);
    GLVertex3(0.2f * c, 0.2f * s, 0.5f * scale);
    GLVertex3(0, 0, 1.7f * scale);
    GLEnd();
    // Every second side gets a spur from radius 1 to radius 3 where the stem begins.
    if (side % 2 == 0) {
      GLBegin(GL_LINE_STRIP);
      GLVertex3(0.2f * c, 0.2f * s, 0.5f * scale);
      GLVertex3(0.6f * c, 0.6f * s, 0.5f * scale);
      GLEnd();
    }
  }
  GLEndList();
}

// The apex is at the origin and the rim has radius 1 at z 1, so scaling x and y by a radius and z
// by a length gives a cone of exactly that size.
void BuildCone(GLuint& list) {
  GLBeginDisplayList(list);
  GLBegin(GL_LINES);
  for (int side = 0; side < 8; ++side) {
    Line(0, 0, 0, std::cos(LampAngle(side)), std::sin(LampAngle(side)), 1);
  }
  GLEnd();
  GLBegin(GL_LINE_LOOP);
  for (int i = 0; i < 32; ++i) {
    const float a = i * (360.0f / 32) * kDegree;
    GLVertex3(std::cos(a), std::sin(a), 1);
  }
  GLEnd();
  GLEndList();
}

void BuildBox(GLuint& list) {
  GLBeginDisplayList(list);
  GLBegin(GL_LINES);
  for (const auto& edge : kUnitBoxEdges) {
    for (int corner : edge) {
      // The bits of the corner number are its coordinates: corner 5, binary 101, is (1, 0, 1).
      GLVertex3(float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1));
    }
  }
  GLEnd();
  GLEndList();
}

void BuildFlag(GLuint& list) {
  // The first point is repeated at the end to close the fan around the base.
  static const float kBase[9][2] = {{-0.3f, 0},    {-0.2f, 0.2f}, {0, 0.3f},
                                    {0.2f, 0.2f},  {0.3f, 0},     {0.2f, -0.2f},
                                    {0, -0.3f},    {-0.2f, -0.2f}, {-0.3f, 0}};
  GLBeginDisplayList(list);
  // The same triangle is given twice with opposite winding, so it stays visible from either side
  // with face culling on.
  GLBegin(GL_TRIANGLES);  // the pennant, seen from both sides
  GLVertex3(0, 1, 0);
  GLVertex3(0, 0.6f, 0);
  GLVertex3(0.5f, 0.8f, 0);
  GLVertex3(0.5f, 0.8f, 0);
  GLVertex3(0, 0.6f, 0);
  GLVertex3(0, 1, 0);
  GLEnd();
  GLBegin(GL_TRIANGLE_FAN);
  GLVertex3(0, 0.2f, 0);
  for (const auto& point : kBase) GLVertex3(point[0], 0, point[1]);
  GLEnd();
  GLBegin(GL_LINES);
  // The pole is ten pieces of 0.1, alternately white and red. These colours replace the caller's,
  // which reaches just the pennant and the base drawn before them.
  for (int i = 0; i < 10; ++i) {
    if (i % 2 == 0) {
      GLColor3(1, 1, 1);
    } else {
      GLColor3(1, 0, 0);
    }
    Line(0, 0.1f * i, 0, 0, 0.1f * (i + 1), 0);
  }
  GLEnd();
  GLEndList();
}

void BuildCross(GLuint& list) {
  GLBeginDisplayList(list);
  GLBegin(GL_LINES);
  Line(-1, 0, 0, 1, 0, 0);
  Line(0, -1, 0, 0, 1, 0);
  Line(0, 0, -1, 0, 0, 1);
  GLEnd();
  GLEndList();
}

void Rectangle(float halfX, float halfY, float z) {
  GLBegin(GL_LINE_LOOP);
  GLVertex3(-halfX, -halfY, z);
  GLVertex3(halfX, -halfY, z);
  GLVertex3(halfX, halfY, z);
  GLVertex3(-halfX, halfY, z);
  GLEnd();
}

// The body runs from z 0 back to -2, and the lens opens forward to a square at 0.5. The 36 counted
// when drawing is every segment: 12 in the rectangles, 8 joining lines and 16 in the reels.
void BuildCamera(GLuint& list) {
  GLBeginDisplayList(list);
  Rectangle(0.5f, 0.7f, 0);
  Rectangle(0.5f, 0.7f, -2);
  Rectangle(0.5f, 0.5f, 0.5f);
  GLBegin(GL_LINES);
  // Bit 0 of the corner picks the side in x and bit 1 the one in y. One line runs along the body,
  // the other from the origin to the lens.
  for (int corner = 0; corner < 4; ++corner) {
    const float x = (corner & 1) ? 0.5f : -0.5f;
    const float y = (corner & 2) ? 0.7f : -0.7f;
    Line(x, y, 0, x, y, -2);
    Line(0, 0, 0, x, (corner & 2) ? 0.5f : -0.5f, 0.5f);
  }
  GLEnd();
  // Two eight-sided reels of radius 0.4 centred at height 1.2, so their lowest points at 0.8 clear
  // the body's top at 0.7.
  for (float z : {-0.5f, -1.5f}) {
    GLBegin(GL_LINE_LOOP);
    for (int i = 0; i < 8; ++i) {
      const float a = 45.0f * i * kDegree;
      GLVertex3(0, 1.2f + 0.4f * std::sin(a), z + 0.4f * std::cos(a));
    }
    GLEnd();
  }
  GLEndList();
}

// The push and pop keep the scale from reaching later drawing. They act on the current matrix
// stack, so the modelview matrix must be selected.
void CallScaled(int list, float x, float y, float z) {
  GLPushMatrix();
  GLScale(x, y, z);
  GLCallList(gDebugLists[list]);
  GLPopMatrix();
}

}  // namespace

void GLBuildDebugLists(HDC deviceContext) {
  (void)deviceContext;
  // A context of another slot was made sharing slot 0's lists (the binding joins share groups
  // only when a context is made).
  if (gGLCurrentSlot > 0) return;
  GLuint* lists = gDebugLists;
  BuildSphere(lists[DEBUG_LIST_WIRE_SPHERE], GLU_LINE);
  BuildSphere(lists[DEBUG_LIST_SOLID_SPHERE], GLU_FILL);
  BuildPoint(lists[DEBUG_LIST_POINT]);
  BuildLineGrid(lists[DEBUG_LIST_LINE_GRID]);
  // The picking grid, 16,384 named quads that only the editor's picking draws, takes tens of
  // milliseconds to compile: every game start would pay for it. Its first draw builds it.
  lists[DEBUG_LIST_PICKING_GRID] = 0;
  BuildAxisCross(lists[DEBUG_LIST_AXIS_CROSS]);
  BuildCircles(lists[DEBUG_LIST_CIRCLES]);
  BuildLamp(lists[DEBUG_LIST_LAMP]);
  BuildCone(lists[DEBUG_LIST_CONE]);
  BuildBox(lists[DEBUG_LIST_BOX]);
  BuildFlag(lists[DEBUG_LIST_FLAG]);
  BuildCross(lists[DEBUG_LIST_CROSS]);
  BuildCamera(lists[DEBUG_LIST_CAMERA]);
}

void SetDebugFontTexture(int slot) { gDebugFontSlot = slot; }

// ---------------------------------------------------------------------------------------------
// Gizmos

void DrawBoundingBox(const CBoundingBox& box) {
  if (box.IsValid()) DrawBoxGizmo(box.min, box.max);
}

// The unit cube is scaled to the box's extent and then moved to its minimum: for x from 2 to 5,
// the cube's 1 becomes 1 x 3 + 2 = 5. The GL calls stand in the reverse order because the last one
// applies to the vertices first.
void DrawBoxGizmo(const Vector& min, const Vector& max) {
  if (!GLGetCurrentContext()) return;
  GLPushMatrix();
  GLTranslate(min.x, min.y, min.z);
  GLScale(max.x - min.x, max.y - min.y, max.z - min.z);
  GLCallList(gDebugLists[DEBUG_LIST_BOX]);
  GLPopMatrix();
  CountTriangles(12);
}

void DrawFlagGizmo(const float* rgb) {
  GLPushMatrix();
  GLScaleUniform(10.0f);
  GLColor3V(rgb);
  // Turns the pennant, modelled along positive x, to point along positive z.
  gGL.Rotatef(90.0f, 0.0f, -1.0f, 0.0f);
  GLCallList(gDebugLists[DEBUG_LIST_FLAG]);
  GLPopMatrix();
  // Two pennant triangles, eight in the base and ten pole segments.
  CountTriangles(20);
}

void DrawCameraObjectGizmo(const float* rgb) {
  GLColor3V(rgb);
  // The negative z scale mirrors the model so that its lens faces negative z, the way an OpenGL
  // camera looks.
  CallScaled(DEBUG_LIST_CAMERA, 10, 10, -10);
  CountTriangles(36);
}

void DrawCrossGizmo(const float* rgba) {
  GLColor4V(rgba);
  CallScaled(DEBUG_LIST_CROSS, 10, 10, 10);
  CountTriangles(3);
}

void DrawSphereGizmo(const float* rgb, float scale) {
  GLColor3V(rgb);
  CallScaled(DEBUG_LIST_WIRE_SPHERE, scale, scale, scale);
  CountTriangles(144);
}

void DrawSolidSphere(float scale) {
  CallScaled(DEBUG_LIST_SOLID_SPHERE, scale, scale, scale);
  CountTriangles(144);
}

// Draws two thin kites from slightly behind the origin to the tip, with side points taken from
// reordered components at a twentieth of their size. For (0, 0, 10) the first kite collapses into
// a line, while the second is 0.5 wide to either side in y.
void DrawVectorGizmo(const Vector& v) {
  GLColor3(0.9f, 1.0f, 1.0f);
  const float swapped[2][3] = {{v.y, v.x, v.z}, {v.y, v.z, v.x}};
  for (const auto& p : swapped) {
    GLBegin(GL_LINE_LOOP);
    GLVertex3(-0.05f * v.x, -0.05f * v.y, -0.05f * v.z);
    GLVertex3(0.05f * p[0], 0.05f * p[1], 0.05f * p[2]);
    GLVertex3(v.x, v.y, v.z);
    GLVertex3(-0.05f * p[0], -0.05f * p[1], -0.05f * p[2]);
    GLEnd();
  }
  CountTriangles(8);
}

void DrawAxisGizmo(float innerScale, float outerScale, const float* rgb) {
  GLColor3V(rgb);
  GLBegin(GL_LINES);
  Line(-1, 0, 0, 1, 0, 0);
  Line(0, -1, 0, 0, 1, 0);
  Line(0, 0, -1, 0, 0, 1);
  GLEnd();
  CallScaled(DEBUG_LIST_CIRCLES, innerScale, innerScale, innerScale);
  CallScaled(DEBUG_LIST_CIRCLES, outerScale, outerScale, outerScale);
  // Two sets of three circles with 32 segments each.
  CountTriangles(192);
}

void DrawSpotGizmo(float nearLength, float farLength, float coneAngle, const float* rgb) {
  GLColor3V(rgb);
  // coneAngle is measured in degrees from the axis to the side: at 45 and length 10 the spread is
  // 1 and the rim's radius 10. It has to stay below 90, where the tangent runs away.
  const float spread = std::tan(coneAngle * kDegree);
  CallScaled(DEBUG_LIST_CONE, spread * nearLength, spread * nearLength, nearLength);
  CallScaled(DEBUG_LIST_CONE, spread * farLength, spread * farLength, farLength);
  GLCallList(gDebugLists[DEBUG_LIST_LAMP]);
  CountTriangles(200);
}

void DrawEmitterGizmo() {
  GLCallList(gDebugLists[DEBUG_LIST_AXIS_CROSS]);
  CountTriangles(3);
}

// Shows the axes in a 50 by 50 pixel corner of the window, turned by the given angles. The
// viewport and both matrices are put back afterwards, so the scene's drawing can carry on.
void DrawAxisIndicator(float angleX, float angleY) {
  GLint viewport[4] = {};
  gGL.GetIntegerv(GL_VIEWPORT, viewport);
  GLMatrixMode(GL_PROJECTION);
  GLPushMatrix();
  GLLoadIdentity();
  gGL.Ortho(-1, 1, -1, 1, 1, -1);
  GLMatrixMode(GL_MODELVIEW);
  GLPushMatrix();
  GLLoadIdentity();
  gGL.Rotatef(-angleX, 1, 0, 0);
  gGL.Rotatef(-angleY, 0, 1, 0);
  GLViewport(0, 0, 50, 50);
  // Without the depth test the axes appear over whatever the scene drew there. It is switched on
  // afterwards whatever its earlier state.
  GLDepthTest(false);
  GLCallList(gDebugLists[DEBUG_LIST_AXIS_CROSS]);
  GLDepthTest(true);
  GLViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // Pops act on the selected stack, so the modelview matrix is popped first, while it is still
  // current, and then the projection. Modelview is left selected for the drawing that follows.
  GLPopMatrix();
  GLMatrixMode(GL_PROJECTION);
  GLPopMatrix();
  GLMatrixMode(GL_MODELVIEW);
  CountTriangles(3);
}

void DrawLine3D(const Vector& a, const Vector& b) {
  GLBegin(GL_LINES);
  Line(a.x, a.y, a.z, b.x, b.y, b.z);
  GLEnd();
  CountTriangles(1);
}

void DrawPointList() { GLCallList(gDebugLists[DEBUG_LIST_POINT]); }

void DrawGridList(const Vector& position, float scale) {
  GLPushMatrix();
  GLTranslate(position.x, position.y, position.z);
  GLScaleUniform(scale);
  GLCallList(gDebugLists[DEBUG_LIST_LINE_GRID]);
  GLPopMatrix();
}

void DrawPickGridList(const Vector& position, float scale) {
  // The grid's quads run clockwise seen from above, the reverse of GroundQuad's, so with OpenGL's
  // default front face culling would drop them from that side and picking would find nothing.
  GLDisable(GL_CULL_FACE);
  GLPushMatrix();
  GLTranslate(position.x, position.y, position.z);
  GLScaleUniform(scale);
  GLuint& grid = gDebugLists[DEBUG_LIST_PICKING_GRID];
  // GLBuildDebugLists sets the name to zero, so the first draw after it compiles the grid in the
  // current context.
  if (grid == 0) BuildPickingGrid(grid);
  GLCallList(grid);
  GLPopMatrix();
  GLEnable(GL_CULL_FACE);
}

namespace {

void GroundQuad(GLuint texture, const Vector& centre, float size, int blend) {
  const float half = size / 2;
  GLBindTexture(texture);
  GLEnable(GL_TEXTURE_2D);
  GLSetBlendMode(blend);
  GLEnable(GL_POLYGON_OFFSET_FILL);
  // The negative offset pulls the quad slightly towards the viewer in depth, so it does not
  // flicker against ground at the same height.
  gGL.PolygonOffset(-1.0f, -1.0f);
  GLBegin(GL_QUADS);
  // Counter-clockwise seen from above, so the square faces up.
  GLTexCoord2(0, 0);
  GLVertex3(centre.x - half, centre.y, centre.z - half);
  GLTexCoord2(0, 1);
  GLVertex3(centre.x - half, centre.y, centre.z + half);
  GLTexCoord2(1, 1);
  GLVertex3(centre.x + half, centre.y, centre.z + half);
  GLTexCoord2(1, 0);
  GLVertex3(centre.x + half, centre.y, centre.z - half);
  GLEnd();
  GLDisable(GL_POLYGON_OFFSET_FILL);
  // Blending, offset and texturing are switched off again, since the plain gizmos do not set them
  // for themselves.
  GLSetBlendMode(0);
  GLDisable(GL_TEXTURE_2D);
  CountTriangles(2);
}

}  // namespace

void DrawGroundQuad(GLuint texture, const Vector& centre, float size) {
  GroundQuad(texture, centre, size, 1);
}

void DrawGroundQuad2(GLuint texture, const Vector& centre, float size) {
  GroundQuad(texture, centre, size, 4);
}

// ---------------------------------------------------------------------------------------------
// Debug text and label markers

float DrawDebugText(const char* text, float x, float y, float z, float size, float maxWidth) {
  // A null text returns width 0 before any GL state is touched.
  if (!text) return 0.0f;
  const size_t length = std::min(std::strlen(text), size_t(kMaxDebugTextLength));
  GLBindTexture(gTextureManager ? gTextureManager->GetGLName(gDebugFontSlot) : 0);
  GLSetBlendMode(5);
  GLEnable(GL_TEXTURE_2D);
  GLBegin(GL_QUADS);
  const float advance = kCharacterAdvance * size;
  float width = 0.0f;
  for (size_t i = 0; i < length; ++i) {
    CountTriangles(2);
    // The cast keeps bytes above 127 from becoming negative, so they fail the range test below and
    // take the fallback cell.
    const int code = static_cast<unsigned char>(text[i]);
    // Row 1 (the top) holds 32..63, row 2 64..95, row 3 96..127; anything else takes cell 0, 0.
    int row = 0, column = 0;
    if (code >= 32 && code <= 127) {
      // 'A' is 65, which gives row 2, column 1.
      row = code / 32;
      column = code % 32;
    }
    // For column 1 the texture runs from about 0.0314 to 0.0523 across. Vertically it is counted
    // down from 1, so row 1 ends near the top, at about 0.93.
    const float left = column * kCellWidth + kInsetLeft;
    const float right = (column + 1) * kCellWidth - kInsetRight;
    const float bottom = 1.0f - row * kCellHeight + kInsetBottom;
    const float top = 1.0f - row * kCellHeight + kCellHeight - kInsetTop;
    GLTexCoord2(left, top);
    // The given point is the character's upper left corner, and the text hangs down from it by
    // size.
    GLVertex3(x, y, z);
    GLTexCoord2(left, bottom);
    GLVertex3(x, y - size, z);
    GLTexCoord2(right, bottom);
    GLVertex3(x + advance, y - size, z);
    GLTexCoord2(right, top);
    GLVertex3(x + advance, y, z);
    x += advance;
    width += advance;
    // Tested after drawing, so the character that crosses the limit still appears. At size 5 and
    // limit 40, twelve characters take 37.9 and the thirteenth brings it to 41.05, which is
    // returned. Leaving the loop here still passes through GLEnd and the state reset below.
    if (width > maxWidth) break;
  }
  GLEnd();
  GLDisable(GL_TEXTURE_2D);
  GLSetBlendMode(0);
  return width;
}

namespace {

void DrawLabel(float x, float y, float z, const char* text, bool withBracket) {
  if (withBracket) {
    // The second pass, one unit left and down, thickens the bracket. It is 40 wide, the text's
    // width limit, and its lower edge lies one unit below characters of size 5.
    for (float shift : {0.0f, -1.0f}) {
      GLBegin(GL_LINE_STRIP);
      GLVertex3(x - 21 + shift, y - 1 + shift, z);
      GLVertex3(x - 21 + shift, y - 6 + shift, z);
      GLVertex3(x + 19 + shift, y - 6 + shift, z);
      GLEnd();
    }
  }
  DrawDebugText(text, x - 20, y, z, 5.0f, 40.0f);
}

}  // namespace

void DrawLabelMarker(float x, float y, const char* text, bool withBracket) {
  DrawLabel(x, y, 1.0f, text, withBracket);
}

void DrawLabelMarker2(float x, float y, float targetX, float targetY, const char* text,
                      bool withBracket) {
  DrawLabel(x, y, 0.0f, text, withBracket);
  // The text leaves texturing off and blend mode 0, so the pointer is drawn as a plain line in the
  // current colour. It ends 5 below the target point.
  GLBegin(GL_LINES);
  GLVertex3(x, y, 0);
  GLVertex3(targetX, targetY - 5, 0);
  GLEnd();
}
