/*
 * Keeps a tag per object address in the registry table of a separate Lua state. RegisterClone
 * writes the entries, and ForgetClone asks FindClone before it clears one. While no state is open,
 * lookups find nothing.
 */
#include "script/CloneRegistry.h"

#include <lua.hpp>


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
    // Without a state the object goes back unrecorded, so FindClone gives 0 for it.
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
  // A missing entry reads as nil, which converts to 0.
  const int tag = static_cast<int>(lua_tointeger(gCloneState, -1));
  lua_pop(gCloneState, 1);
  return tag;
}

bool ForgetClone(const void* object) {
  if (!FindClone(object)) return false;
  ClearEntry(object);
  return true;
}

void CloseCloneRegistry() {
  if (!gCloneState) return;
  lua_close(gCloneState);
  // Null lets the next RegisterClone open a fresh state.
  gCloneState = nullptr;
}
