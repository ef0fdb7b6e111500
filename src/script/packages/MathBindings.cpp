#include "script/packages/MathBindings.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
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

// The registry's table of held values on top of the stack, made on first use.
void PushHeldValues(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kHeldValues);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kHeldValues);
}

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
  for (const char* name : {"CVector3", "Vector"}) {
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
  PushHeldValues(L);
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
