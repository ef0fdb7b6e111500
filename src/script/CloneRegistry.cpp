#include "script/CloneRegistry.h"

#include <lua.hpp>

#include "script/BindingRuntime.h"

lua_State* gCloneState = nullptr;

namespace {

// Pushes the registry's entry of the object in the clone state.
void PushEntry(const void* object) {
  lua_pushlightuserdata(gCloneState, const_cast<void*>(object));
  lua_rawget(gCloneState, LUA_REGISTRYINDEX);
}

void ClearEntry(const void* object) {
  lua_pushlightuserdata(gCloneState, const_cast<void*>(object));
  lua_pushnil(gCloneState);
  lua_rawset(gCloneState, LUA_REGISTRYINDEX);
}

}  // namespace

void* RegisterClone(lua_State* L, void* object, int tag) {
  if (!gCloneState) {
    gCloneState = luaL_newstate();
    if (!gCloneState) return object;
    lua_checkstack(gCloneState, 64);
  }
  lua_pushlightuserdata(gCloneState, object);
  lua_pushinteger(gCloneState, tag);
  lua_rawset(gCloneState, LUA_REGISTRYINDEX);
  return object;
}

int FindClone(const void* object) {
  if (!gCloneState || !object) return 0;
  PushEntry(object);
  const int tag = static_cast<int>(lua_tointeger(gCloneState, -1));
  lua_pop(gCloneState, 1);
  return tag;
}

bool ForgetClone(const void* object) {
  if (!FindClone(object)) return false;
  ClearEntry(object);
  return true;
}

int CollectClone(lua_State* L) {
  const sScriptValue* value = ToScriptValue(L, 1);
  if (!gCloneState || !value || !value->Pointer) return 0;
  void* object = value->Pointer;
  if (FindClone(object) != value->Tag) return 0;
  ClearEntry(object);
  // The deletion comes from the class table or a base, and runs in the clone state.
  if (!lua_getmetatable(L, 1)) return 0;
  lua_pushliteral(L, "tolua_raw_delete");
  lua_gettable(L, -2);
  while (lua_isnil(L, -1) && lua_istable(L, -2)) {
    lua_pop(L, 1);
    lua_getfield(L, -1, ".base");
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) break;
    lua_getfield(L, -1, "tolua_raw_delete");
  }
  lua_CFunction rawDelete = lua_iscfunction(L, -1) ? lua_tocfunction(L, -1) : nullptr;
  lua_settop(L, 1);
  if (!rawDelete) return 0;
  lua_pushcfunction(gCloneState, rawDelete);
  lua_pushlightuserdata(gCloneState, object);
  if (lua_pcall(gCloneState, 1, 0, 0) != 0) lua_pop(gCloneState, 1);
  return 0;
}

void CloseCloneRegistry() {
  if (!gCloneState) return;
  lua_close(gCloneState);
  gCloneState = nullptr;
}
