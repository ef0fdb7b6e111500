// What the generated math package calls beside the value types' own members. Included by the
// generated code only.
//
// The wrappers add only what is theirs: scalar results summed in double precision from the float
// components, component indices and argument extents checked before use, and the text buffer
// of print kept in a script table.
#pragma once

#include <cmath>

#include "script/CloneRegistry.h"
#include "script/GeneratedBinding.h"
#include "script/packages/MathBindings.h"
#include "world/BoundingBox.h"
#include "world/MathTypes.h"
#include "world/OctBox.h"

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
