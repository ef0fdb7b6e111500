// What the generated math package calls beside the value types' own members. Included by the
// generated code only.
//
// The wrappers add only what is theirs: scalar results summed in double precision from the float
// components, component indices and argument extents checked before use, and the text buffer
// of print kept in a script table.
#pragma once

#include <cmath>
#include <cstdint>

#include "script/CloneRegistry.h"
#include "script/GeneratedBinding.h"
#include "script/packages/MathBindings.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

// instance: a new value made by the type's own constructors; no argument gives zeros.
template <class... A>
CVector2 ScriptNewVector2(const A&... a) {
  return CVector2(a...);
}
template <class... A>
CVector3 ScriptNewVector3(const A&... a) {
  return CVector3(a...);
}
template <class... A>
Vector ScriptNewVector(const A&... a) {
  return Vector(a...);
}
// Vector:instance(n): x and z are n, y and w 0; n is handed back as a second result.
inline Vector ScriptNewVectorXZ(float& n) { return Vector(n, 0, n, 0); }

inline double ScriptSquaredLength(const CVector2* v) {
  return double(v->x) * v->x + double(v->y) * v->y;
}
template <class V>
double ScriptSquaredLength(const V* v) {
  return double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z;
}
template <class V>
double ScriptLength(const V* v) {
  return std::sqrt(ScriptSquaredLength(v));
}
template <class V>
double ScriptLengthXZ(const V* v) {
  return std::sqrt(double(v->x) * v->x + double(v->z) * v->z);
}
inline double ScriptManhattanLength(const CVector3* v) {
  return double(std::fabs(v->x)) + std::fabs(v->y) + std::fabs(v->z);
}
template <class V>
double ScriptDot3(const V* v, const V& o) {
  return double(v->x) * o.x + double(v->y) * o.y + double(v->z) * o.z;
}
inline double ScriptDot4(const Vector* v, const Vector& o) {
  return ScriptDot3(v, o) + double(v->w) * o.w;
}

// equalXZ compares x and y, as the engine's scripts have always had it (z is not compared).
template <class V>
bool ScriptEqualXY(const V* v, const V& o, float eps) {
  return o.x - eps < v->x && v->x < o.x + eps && o.y - eps < v->y && v->y < o.y + eps;
}

// The component index truncated toward zero; one outside the vector raises the member's
// argument error (`error`).
int ScriptComponentIndex(lua_State* L, double index, int count, const char* error);
template <class V>
float ScriptGetComponent(const V* v, lua_State* L, double index) {
  constexpr int kCount = sizeof(V) / sizeof(float);
  return (*v)[ScriptComponentIndex(L, index, kCount, "#ferror in function 'operator_get'.")];
}
template <class V>
void ScriptSetComponent(V* v, lua_State* L, double index, float value) {
  constexpr int kCount = sizeof(V) / sizeof(float);
  (*v)[ScriptComponentIndex(L, index, kCount, "#ferror in function 'operator_set'.")] = value;
}

// A triangle is three consecutive values beginning at argument 2; a value that holds fewer
// raises the member's argument error.
void ScriptRequireTriangle(lua_State* L, const char* error);
template <class V>
bool ScriptIsInsideTriangleXZ(const V* v, lua_State* L, const CVector3& triangle) {
  ScriptRequireTriangle(L, "#ferror in function 'isInsideTriangleXZ'.");
  return v->isInsideTriangleXZ(&triangle);
}
template <class V>
float ScriptIntersectTriangleXZ(const V* v, lua_State* L, const CVector3& triangle) {
  ScriptRequireTriangle(L, "#ferror in function 'IntersectTriangleXZ'.");
  return v->IntersectTriangleXZ(&triangle);
}
template <class V>
bool ScriptIsInsideTriangle(const V* v, lua_State* L, const V& triangle, const V& normal) {
  ScriptRequireTriangle(L, "#ferror in function 'isInsideTriangle'.");
  return v->isInsideTriangle(&triangle, normal);
}

// The polygon's n vertices begin at argument 2; n is bounded by the values it holds.
bool ScriptInsideConvexPolygon(const CVector2* v, lua_State* L, const CVector2& first, double n);

// The 64 entries of the script's table are the text buffer, each kept as its low byte; they
// come back as signed bytes with the vector's text at their start.
void ScriptPrint(Vector* v, double* table);

// ---------------------------------------------------------------------------------------------
// Matrix, CBoundingBox, COctElement, COctBox


// instance without arguments gives the identity.
Matrix ScriptNewMatrix();
inline Matrix ScriptNewMatrix(const Vector& r0, const Vector& r1, const Vector& r2,
                              const Vector& r3) {
  return Matrix(r0, r1, r2, r3);
}
inline Matrix ScriptNewMatrix(const Matrix& m) { return m; }
inline Matrix ScriptNewMatrix(float c0, float c1, float c2, float c3, float c4, float c5, float c6,
                              float c7, float c8, float c9, float c10, float c11, float c12,
                              float c13, float c14, float c15) {
  return Matrix(c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15);
}
// The table's 16 numbers as cells; the binding writes the cells' float values back into it.
Matrix ScriptNewMatrixFromTable(float* cells);
// Row i (truncated toward zero); one outside 0 to 3 raises the member's argument error.
Vector ScriptGetRow(const Matrix* m, lua_State* L, double i);
void ScriptSetRow(Matrix* m, lua_State* L, double i, const Vector& v);
// The expansion along the rows' w cells in double precision, a term with a w of 0 skipped.
double ScriptDet(const Matrix* m);

template <class... A>
CBoundingBox ScriptNewBoundingBox(const A&... a) {
  return CBoundingBox(a...);
}
inline double ScriptBoundingSphereRadius(const CBoundingBox* b) {
  const double dx = double(b->max.x) - b->min.x, dy = double(b->max.y) - b->min.y,
               dz = double(b->max.z) - b->min.z;
  return 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline double ScriptXZRadius(const CBoundingBox* b) {
  const double dx = double(b->max.x) - b->min.x, dz = double(b->max.z) - b->min.z;
  return 0.5 * std::sqrt(dx * dx + dz * dz);
}
inline void ScriptGetEdge(const CBoundingBox* b, double i, CVector3& start, CVector3& dir) {
  b->GetEdge(ScriptTruncate(i), start, dir);
}

// instance without arguments gives (0, 0, 0).
inline COctElement ScriptNewOctElement() { return COctElement(0, 0, 0); }
inline COctElement ScriptNewOctElement(double x, double y, double z) {
  return COctElement(ScriptWrap16(x), ScriptWrap16(y), ScriptWrap16(z));
}
inline COctElement ScriptNewOctElement(const COctElement& e) { return e; }
inline void ScriptSetOctElement(COctElement* e, double x, double y, double z) {
  e->Set(ScriptWrap16(x), ScriptWrap16(y), ScriptWrap16(z));
}

template <class... A>
COctBox ScriptNewOctBox(const A&... a) {
  return COctBox(a...);
}
inline bool ScriptIntersectsMoving(const COctBox* b, const COctBox& mover, const COctBox& goal,
                                   float& t, Vector& plane) {
  return b->Intersects(mover, goal, t, plane);
}
template <class O>
bool ScriptIsNear(const COctBox* b, const O& o, double dx, double dy, double dz) {
  return b->IsNear(o, ScriptTruncate(dx), ScriptTruncate(dy), ScriptTruncate(dz));
}

// The corners of a box (CBoundingBox, COctBox) as views: the box itself changes through them
// (a constant box's only read), a view keeps the script value of its box alive while a script
// holds it, and a box a script deletes takes its views with it.
int ScriptGetCorner(lua_State* L, const char* boxType, const char* cornerType,
                    const char* constCornerType, bool maximum);
// The 16-bit components of COctElement: a written number is truncated and wraps.
int ScriptSetOctComponent(lua_State* L, int component);

#define TOLUA_DISABLE_tolua_get_CBoundingBox_min
#define TOLUA_DISABLE_tolua_get_CBoundingBox_max
#define TOLUA_DISABLE_tolua_get_COctBox_min
#define TOLUA_DISABLE_tolua_get_COctBox_max
#define TOLUA_DISABLE_tolua_set_COctElement_x
#define TOLUA_DISABLE_tolua_set_COctElement_y
#define TOLUA_DISABLE_tolua_set_COctElement_z
inline int tolua_get_CBoundingBox_min(lua_State* L) {
  return ScriptGetCorner(L, "CBoundingBox", "Vector", "const Vector", false);
}
inline int tolua_get_CBoundingBox_max(lua_State* L) {
  return ScriptGetCorner(L, "CBoundingBox", "Vector", "const Vector", true);
}
inline int tolua_get_COctBox_min(lua_State* L) {
  return ScriptGetCorner(L, "COctBox", "COctElement", "const COctElement", false);
}
inline int tolua_get_COctBox_max(lua_State* L) {
  return ScriptGetCorner(L, "COctBox", "COctElement", "const COctElement", true);
}
inline int tolua_set_COctElement_x(lua_State* L) { return ScriptSetOctComponent(L, 0); }
inline int tolua_set_COctElement_y(lua_State* L) { return ScriptSetOctComponent(L, 1); }
inline int tolua_set_COctElement_z(lua_State* L) { return ScriptSetOctComponent(L, 2); }
