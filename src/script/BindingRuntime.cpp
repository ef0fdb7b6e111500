#include "script/BindingRuntime.h"

#include <lua.hpp>

#include <cstring>

#include "script/CloneRegistry.h"

namespace {

// Registry keys. "tolua_tbl_class" maps tag to class table and "tolua_tbl_mate" tag to the mate
// tables of that tag (keyed by pointer); the rest are the runtime's own.
const char* const kClassTables = "tolua_tbl_class";
const char* const kMateTables = "tolua_tbl_mate";
const char* const kTags = "dunvarrow_tags";    // type name to tag
const char* const kValues = "dunvarrow_ubox";  // tag to the live script values (weak) by pointer
const char* const kTagField = ".tag";
const char* const kNameField = ".name";
const char* const kBaseField = ".base";

// Pushes registry[key][tag], or nil when either is missing.
void PushTagEntry(lua_State* L, const char* key, int tag) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, tag);
  } else {
    lua_pushnil(L);
  }
  lua_remove(L, -2);
}

// Pushes the mate table of the value at the index, or nil.
void PushMateTable(lua_State* L, const sScriptValue* value) {
  PushTagEntry(L, kMateTables, value->Tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, value->Pointer);
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
}

// __index of user values: the object's own fields first, then the class and its bases.
int IndexScriptValue(lua_State* L) {
  sScriptValue* value = ToScriptValue(L, 1);
  if (value && value->Pointer) {
    PushMateTable(L, value);
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1)) return 1;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  if (!lua_getmetatable(L, 1)) return 0;
  while (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_getfield(L, -1, kBaseField);
    lua_remove(L, -2);
  }
  lua_pushnil(L);
  return 1;
}

// __newindex of user values: a field the binding does not handle is the object's own.
int NewIndexScriptValue(lua_State* L) {
  sScriptValue* value = ToScriptValue(L, 1);
  if (!value || !value->Pointer) return luaL_error(L, "field stored on a dead object");
  PushTagEntry(L, kMateTables, value->Tag);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kMateTables);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, value->Tag);
    lua_remove(L, -2);
  }
  lua_pushlightuserdata(L, value->Pointer);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, value->Pointer);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

void EnsureRegistryTable(lua_State* L, const char* key, const char* weakMode) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  const bool present = lua_istable(L, -1);
  lua_pop(L, 1);
  if (present) return;
  lua_newtable(L);
  if (weakMode) {
    lua_newtable(L);
    lua_pushstring(L, weakMode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
  }
  lua_setfield(L, LUA_REGISTRYINDEX, key);
}

// Pushes the table of live script values of the tag, creating it (weak in its values, so that a
// value nothing holds can be collected).
void PushValuesOfTag(lua_State* L, int tag) {
  lua_getfield(L, LUA_REGISTRYINDEX, kValues);
  lua_rawgeti(L, -1, tag);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, tag);
  }
  lua_remove(L, -2);
}

}  // namespace

void OpenBindingRuntime(lua_State* L) {
  EnsureRegistryTable(L, kClassTables, nullptr);
  EnsureRegistryTable(L, kMateTables, nullptr);
  EnsureRegistryTable(L, kTags, nullptr);
  EnsureRegistryTable(L, kValues, nullptr);
}

int FindScriptTag(lua_State* L, const char* name) {
  if (!name) return 0;
  lua_getfield(L, LUA_REGISTRYINDEX, kTags);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  lua_getfield(L, -1, name);
  const int tag = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 2);
  return tag;
}

int RegisterScriptType(lua_State* L, const char* name, const char* base) {
  OpenBindingRuntime(L);
  const bool hasBase = base && base[0] && std::strcmp(base, name) != 0;
  const int baseTag = hasBase ? RegisterScriptType(L, base, nullptr) : 0;
  int tag = FindScriptTag(L, name);
  if (!tag) {
    lua_getfield(L, LUA_REGISTRYINDEX, kClassTables);
    tag = static_cast<int>(lua_objlen(L, -1)) + 1;
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    lua_pushinteger(L, tag);
    lua_setfield(L, -2, kTagField);
    lua_pushstring(L, name);
    lua_setfield(L, -2, kNameField);
    lua_pushcfunction(L, IndexScriptValue);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, NewIndexScriptValue);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, CollectClone);
    lua_setfield(L, -2, "__gc");
    lua_rawseti(L, -2, tag);
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kTags);
    lua_pushinteger(L, tag);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
  }
  if (baseTag) {
    PushTagEntry(L, kClassTables, tag);
    lua_getfield(L, -1, kBaseField);
    if (lua_isnil(L, -1)) {
      PushTagEntry(L, kClassTables, baseTag);
      lua_setfield(L, -3, kBaseField);
    }
    lua_pop(L, 2);
  }
  return tag;
}

void PushScriptObject(lua_State* L, void* object, const char* typeName) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  int tag = FindScriptTag(L, typeName);
  if (!tag) tag = RegisterScriptType(L, typeName ? typeName : "", nullptr);
  PushScriptObjectWithTag(L, object, tag);
}

void PushScriptObjectWithTag(lua_State* L, void* object, int tag) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  PushValuesOfTag(L, tag);
  lua_pushlightuserdata(L, object);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    auto* value = static_cast<sScriptValue*>(lua_newuserdata(L, sizeof(sScriptValue)));
    value->Pointer = object;
    value->Tag = tag;
    PushTagEntry(L, kClassTables, tag);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

sScriptValue* ToScriptValue(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(sScriptValue))
    return nullptr;
  if (!lua_getmetatable(L, index)) return nullptr;
  lua_getfield(L, -1, kTagField);
  const bool ours = lua_isnumber(L, -1) != 0;
  lua_pop(L, 2);
  return ours ? static_cast<sScriptValue*>(lua_touserdata(L, index)) : nullptr;
}

void ForgetScriptObject(lua_State* L, const void* object, int tag) {
  PushTagEntry(L, kMateTables, tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  PushTagEntry(L, kValues, tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, -2);
    if (sScriptValue* value = ToScriptValue(L, -1)) value->Pointer = nullptr;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}
