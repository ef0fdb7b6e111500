#include "script/packages/MathBindings.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/BindingRuntime.h"
#include "script/packages/MathPackageGlue.h"

int tolua_MathPackage_open(lua_State* L);  // generated from MathPackage.pkg

namespace {

// The package's user types in the order scripts have always seen them registered; the classes
// follow in the package's own order.
const char* const kMathUserTypes[] = {
    "CVector3", "Vector", "COctElement", "COctBox", "CBoundingBox", "Matrix", "CVector2",
};

// User values pushed as views of several values, to how many they hold. Weak keys: the entry
// goes with the script value.
const char* const kHeldValues = "dunvarrow_held_values";

// Raises the member's argument error for the argument at the index.
void RaiseArgumentError(lua_State* L, int index, const char* error, const char* expected) {
  tolua_Error err;
  err.index = index;
  err.array = 0;
  err.type = expected;
  ScriptError(L, error, &err);
}

// The number's integer part kept as its low byte; what has no integer part gives 0.
char LowByte(double value) {
  if (!std::isfinite(value)) return 0;
  const double part = std::fmod(std::trunc(value), 256.0);
  return static_cast<char>(static_cast<int>(part) & 0xFF);
}

}  // namespace

int OpenMathBindings(lua_State* L) {
  BeginPackage(L, "math");
  for (const char* name : kMathUserTypes) ScriptUserType(L, name);
  tolua_MathPackage_open(L);
  // An indexed assignment looks for its member in the value's own class table only: a "const"
  // view gets the class's operator_set too, whose test refuses it, rather than the assignment
  // being dropped without a word.
  for (const char* name : {"CVector3", "Vector", "Matrix"}) {
    luaL_getmetatable(L, (std::string("const ") + name).c_str());
    luaL_getmetatable(L, name);
    lua_pushstring(L, ".seti");
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    lua_rawset(L, -4);
    lua_pop(L, 2);
  }
  EndPackage(L);
  return 1;
}

void CloseMathBindings(lua_State* L) { ClosePackage(L, "math"); }

void PushScriptValues(lua_State* L, const void* first, int count, const char* type) {
  PushScriptObject(L, const_cast<void*>(first), type);
  if (lua_isnil(L, -1)) return;
  PushWeakRegistryTable(L, kHeldValues);
  lua_pushvalue(L, -2);
  lua_pushinteger(L, count > 1 ? count : 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

int ScriptHeldValues(lua_State* L, int index) {
  if (!ToScriptValue(L, index)) return 0;
  if (index < 0) index = lua_gettop(L) + index + 1;
  lua_getfield(L, LUA_REGISTRYINDEX, kHeldValues);
  int held = 1;
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    if (lua_isnumber(L, -1)) held = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return held;
}

int ScriptComponentIndex(lua_State* L, double index, int count, const char* error) {
  // Truncation toward zero: anything above -1 and below the count names a component.
  if (index > -1 && index < count) return static_cast<int>(index);
  RaiseArgumentError(L, 2, error, count == 3 ? "index 0 to 2" : "index 0 to 3");
  return 0;
}

void ScriptRequireTriangle(lua_State* L, const char* error) {
  if (ScriptHeldValues(L, 2) < 3) RaiseArgumentError(L, 2, error, "three corners");
}

bool ScriptInsideConvexPolygon(const CVector2* v, lua_State* L, const CVector2& first, double n) {
  const int held = ScriptHeldValues(L, 2);
  const int count = !(n >= 1) ? 0 : n >= held ? held : static_cast<int>(n);
  return v->insideConvexPolygon(&first, count);
}

void ScriptPrint(Vector* v, double* table) {
  char buffer[64];
  for (int i = 0; i < 64; i++) buffer[i] = LowByte(table[i]);
  v->print(buffer);
  for (int i = 0; i < 64; i++) table[i] = static_cast<signed char>(buffer[i]);
}

// ---------------------------------------------------------------------------------------------
// Matrix, CBoundingBox, COctElement, COctBox

int ScriptTruncate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(value);
}

int16_t ScriptWrap16(double value) {
  if (!std::isfinite(value)) return 0;
  const double part = std::fmod(std::trunc(value), 65536.0);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(part) & 0xFFFF));
}

Matrix ScriptNewMatrix() {
  return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

Matrix ScriptNewMatrixFromTable(float* cells) {
  Matrix m;
  for (int i = 0; i < 16; i++) m.m[i] = cells[i];
  return m;
}

Vector ScriptGetRow(const Matrix* m, lua_State* L, double i) {
  return (*m)[ScriptComponentIndex(L, i, 4, "#ferror in function 'operator_get'.")];
}

void ScriptSetRow(Matrix* m, lua_State* L, double i, const Vector& v) {
  (*m)[ScriptComponentIndex(L, i, 4, "#ferror in function 'operator_set'.")] = v;
}

double ScriptDet(const Matrix* matrix) {
  const float* c = matrix->m;
  // The 3 by 3 determinant of the first three cells of rows i, j and k.
  auto minor = [c](int i, int j, int k) {
    const float* a = c + 4 * i;
    const float* b = c + 4 * j;
    const float* d = c + 4 * k;
    return double(a[0]) * (double(b[1]) * d[2] - double(b[2]) * d[1]) -
           double(a[1]) * (double(b[0]) * d[2] - double(b[2]) * d[0]) +
           double(a[2]) * (double(b[0]) * d[1] - double(b[1]) * d[0]);
  };
  double det = 0;
  if (c[3] != 0) det -= c[3] * minor(1, 2, 3);
  if (c[7] != 0) det += c[7] * minor(0, 2, 3);
  if (c[11] != 0) det -= c[11] * minor(0, 1, 3);
  if (c[15] != 0) det += c[15] * minor(0, 1, 2);
  return det;
}

namespace {

// Views to the script values of the boxes they show; weak keys, so an entry lives as long as
// its view and keeps the box's value (and so the box) alive meanwhile.
const char* const kViewOwners = "dunvarrow_view_owners";

void KeepOwnerWhileViewLives(lua_State* L, int view, int owner) {
  PushWeakRegistryTable(L, kViewOwners);
  lua_pushvalue(L, view);
  lua_pushvalue(L, owner);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace

int ScriptGetCorner(lua_State* L, const char* boxType, const char* cornerType,
                    const char* constCornerType, bool maximum) {
  void* self = ScriptToUserType(L, 1, nullptr);
  if (!self)
    return luaL_error(L, "invalid 'self' in accessing variable '%s'", maximum ? "max" : "min");
  void* corner = nullptr;
  if (std::strcmp(boxType, "CBoundingBox") == 0) {
    auto* box = static_cast<CBoundingBox*>(self);
    corner = maximum ? &box->max : &box->min;
  } else {
    auto* box = static_cast<COctBox*>(self);
    corner = maximum ? &box->max : &box->min;
  }
  // A constant box shows constant corners: its writable type's setters must not reach it.
  tolua_Error err;
  const bool writable = ScriptIsUserType(L, 1, boxType, 0, &err) != 0;
  PushScriptObject(L, corner, writable ? cornerType : constCornerType);
  if (lua_isnil(L, -1)) return 1;
  KeepOwnerWhileViewLives(L, lua_gettop(L), 1);
  RecordScriptView(L, -1, self);
  return 1;
}

int ScriptSetOctComponent(lua_State* L, int component) {
  auto* self = static_cast<COctElement*>(ScriptToUserType(L, 1, nullptr));
  const char* const names[3] = {"x", "y", "z"};
  if (!self) return luaL_error(L, "invalid 'self' in accessing variable '%s'", names[component]);
  if (!lua_isnumber(L, 2))
    RaiseArgumentError(L, 2, "#vinvalid type in variable assignment.", "number");
  const int16_t value = ScriptWrap16(lua_tonumber(L, 2));
  if (component == 0) self->x = value;
  if (component == 1) self->y = value;
  if (component == 2) self->z = value;
  return 0;
}
