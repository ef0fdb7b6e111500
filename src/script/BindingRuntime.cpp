#include "script/BindingRuntime.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/CloneRegistry.h"
#include "script/ScriptWorld.h"

namespace {

// Registry keys. "tolua_tbl_class" maps tag to class table and "tolua_tbl_mate" tag to the mate
// tables of that tag (keyed by pointer); the rest are the layer's own.
const char* const kClassTables = "tolua_tbl_class";
const char* const kMateTables = "tolua_tbl_mate";
const char* const kTags = "dunvarrow_tags";    // type name to tag
const char* const kValues = "dunvarrow_ubox";  // tag to the live script values (weak) by pointer
// Pointer to the tags it was shown under: a number for one, a set for more. An object's death
// clears its entries under exactly these.
const char* const kTagsOf = "dunvarrow_tags_of";
// A value's views (a box's corners) by the value's pointer, weak keys: they go with the value.
const char* const kViewsOf = "dunvarrow_views_of";
const char* const kViews = "dunvarrow_views";  // every view, weak keys
// A game object's own metatable's table of members to its script value (weak values).
const char* const kSelfOf = "dunvarrow_self_of";
// Marks a game object's own metatable.
const char* const kOwnMetatableField = ".own";
const char* const kTagField = ".tag";
const char* const kConstField = ".const";  // the metatable of a "const" type
const char* const kGameObjectField = ".gameobject";
const char* const kLayeredField = ".layered";
const char* const kPackages = "dunvarrow_packages";  // package name to its global names in order
const char* const kOpenPackage = "dunvarrow_open_package";

enum eGlobalName { NAME_PLAIN = 0, NAME_VARIABLE = 1 };

// Adds a name the package being opened registers among the globals (the globals table on top of
// the stack): its close removes them again.
void RecordGlobalName(lua_State* L, const char* name, eGlobalName kind) {
  if (!lua_rawequal(L, -1, LUA_GLOBALSINDEX)) return;
  lua_getfield(L, LUA_REGISTRYINDEX, kOpenPackage);
  if (!lua_isstring(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, LUA_REGISTRYINDEX, kPackages);
  lua_pushvalue(L, -2);
  lua_rawget(L, -2);
  const int count = static_cast<int>(lua_objlen(L, -1));
  lua_newtable(L);
  lua_pushstring(L, name);
  lua_rawseti(L, -2, 1);
  lua_pushinteger(L, kind);
  lua_rawseti(L, -2, 2);
  lua_rawseti(L, -2, count + 1);
  lua_pop(L, 3);
}

// table[key] = value for the table below the value on the stack, without its metatable's events;
// pops the value.
void SetRawField(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  lua_insert(L, -2);
  lua_rawset(L, -3);
}

// Pushes table[key] for the table on top of the stack, without its metatable's events.
void GetRawField(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  lua_rawget(L, -2);
}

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

// Pushes registry[key][tag], creating it; weakMode makes a new table weak.
void PushOrMakeTagEntry(lua_State* L, const char* key, int tag, const char* weakMode) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  lua_rawgeti(L, -1, tag);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    if (weakMode) {
      lua_newtable(L);
      lua_pushstring(L, weakMode);
      lua_setfield(L, -2, "__mode");
      lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, tag);
  }
  lua_remove(L, -2);
}

// Pushes a new table whose keys are weak.
void PushNewWeakTable(lua_State* L) {
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
}

void EnsureRegistryTable(lua_State* L, const char* key) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  const bool present = lua_istable(L, -1);
  lua_pop(L, 1);
  if (present) return;
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, key);
}

}  // namespace

// What the layer keeps per script state so that a wrapper's common path needs no look-up by
// name: the tag each wrapper's type literal names (by the wrapper's site), the answers of type
// tests by value tag and tested tag, which tags carry game objects, and the script values'
// table by registry reference. Registering a type or class forgets the answers.
struct sBindingState {
  const void* Registry = nullptr;
  std::vector<int> SiteTags;                   // 0 not asked yet, -1 no such type
  std::vector<std::vector<int8_t>> TypeTests;  // by value tag, then tested tag: 0 not asked yet
  std::vector<int8_t> GameObjectTags;          // 0 not asked yet
  std::vector<int> ValueTables;  // by tag: registry reference of the tag's values, 0 not yet made
  // By tag: registry reference of the class's fast metatable (below), 0 not asked yet, -1 none.
  std::vector<int> FastMetatables;
  int FastCount = 0;  // how many of them are made
};

namespace {

enum eAnswer : int8_t { ANSWER_UNKNOWN = 0, ANSWER_YES = 1, ANSWER_NO = 2 };

std::vector<std::unique_ptr<sBindingState>> gBindingStates;
sBindingState* gLastBindingState = nullptr;
int gSiteCount = 0;
// Bumped whenever a class table may have changed, in any state: the member caches start over.
lua_Integer gClassEpoch = 1;

const void* RegistryOf(lua_State* L) {
  lua_pushvalue(L, LUA_REGISTRYINDEX);
  const void* registry = lua_topointer(L, -1);
  lua_pop(L, 1);
  return registry;
}

// The layer's record of the state, null before the runtime was opened in it (and while it closes).
sBindingState* StateOf(lua_State* L) {
  const void* registry = RegistryOf(L);
  if (gLastBindingState && gLastBindingState->Registry == registry) return gLastBindingState;
  for (const auto& state : gBindingStates) {
    if (state->Registry == registry) {
      gLastBindingState = state.get();
      return gLastBindingState;
    }
  }
  return nullptr;
}

// The collector of the record's anchor in the registry: the state is closing.
int ForgetBindingState(lua_State* L) {
  const void* registry = RegistryOf(L);
  for (auto it = gBindingStates.begin(); it != gBindingStates.end(); ++it) {
    if ((*it)->Registry != registry) continue;
    if (gLastBindingState == it->get()) gLastBindingState = nullptr;
    gBindingStates.erase(it);
    break;
  }
  return 0;
}

void MakeBindingState(lua_State* L) {
  ForgetBindingState(L);  // a closed state's record at the same address is stale
  auto state = std::make_unique<sBindingState>();
  state->Registry = RegistryOf(L);
  gBindingStates.push_back(std::move(state));
  lua_newuserdata(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, ForgetBindingState);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, "dunvarrow_binding_state");
}

void ClassesChanged(lua_State* L);
void UseClassMetatable(lua_State* L, int index, const sScriptValue& value);
void ReleaseOwnMetatable(lua_State* L, int index);

// Types or classes changed: every answer kept for the state, and every member cache, goes.
void ForgetAnswers(lua_State* L) {
  ClassesChanged(L);
  sBindingState* state = StateOf(L);
  if (!state) return;
  state->SiteTags.assign(state->SiteTags.size(), 0);
  state->TypeTests.clear();
  state->GameObjectTags.clear();
}

// The tag of the type a wrapper's site names, looked up by name the first time.
int FindSiteTag(lua_State* L, sBindingState& state, int site, const char* type) {
  if (site >= static_cast<int>(state.SiteTags.size())) state.SiteTags.resize(site + 1, 0);
  int& tag = state.SiteTags[site];
  if (tag == 0) {
    tag = FindScriptTag(L, type);
    if (tag == 0) tag = -1;
  }
  return tag;
}

// Asked by every wrapper that pushes a result: the answer known, the common case, stays inline.
inline int SiteTag(lua_State* L, sBindingState& state, int site, const char* type) {
  if (site >= 0 && site < static_cast<int>(state.SiteTags.size()) && state.SiteTags[site] != 0)
    return state.SiteTags[site];
  return FindSiteTag(L, state, site, type);
}

// Whether the user value at lo, of the value tag, passes the binding library's test for the
// tested tag (named type): the library answers once per pair of tags.
bool PassesTypeTest(lua_State* L, sBindingState& state, int valueTag, int testTag, int lo,
                    const char* type, int def, tolua_Error* err) {
  if (valueTag >= static_cast<int>(state.TypeTests.size())) state.TypeTests.resize(valueTag + 1);
  std::vector<int8_t>& row = state.TypeTests[valueTag];
  if (testTag >= static_cast<int>(row.size())) row.resize(testTag + 1, ANSWER_UNKNOWN);
  if (row[testTag] == ANSWER_UNKNOWN)
    row[testTag] = tolua_isusertype(L, lo, type, def, err) ? ANSWER_YES : ANSWER_NO;
  return row[testTag] == ANSWER_YES;
}

// Whether a value of the value tag passed the test for the tested tag before.
inline bool PassedTypeTest(const sBindingState& state, int valueTag, int testTag) {
  if (valueTag < 0 || valueTag >= static_cast<int>(state.TypeTests.size())) return false;
  const std::vector<int8_t>& row = state.TypeTests[valueTag];
  return testTag < static_cast<int>(row.size()) && row[testTag] == ANSWER_YES;
}

bool IsAliveGameObject(const sScriptValue* value) {
  const CBaseObject* object =
      value->Owner ? value->Owner : static_cast<const CBaseObject*>(value->Pointer);
  return IScriptWorld::Get()->IsAlive(object, value->Stamp);
}

uint64_t CurrentStamp(const void* object) { return IScriptWorld::Get()->GetStamp(object); }

// Whether values of the tag carry game objects: the type is, or derives from, CBaseObject.
bool IsGameObjectTag(lua_State* L, int tag) {
  PushTagEntry(L, kClassTables, tag);
  bool result = false;
  if (lua_istable(L, -1)) {
    GetRawField(L, kGameObjectField);
    result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return result;
}

bool AskGameObjectTag(lua_State* L, sBindingState& state, int tag) {
  if (tag >= static_cast<int>(state.GameObjectTags.size()))
    state.GameObjectTags.resize(tag + 1, ANSWER_UNKNOWN);
  if (state.GameObjectTags[tag] == ANSWER_UNKNOWN)
    state.GameObjectTags[tag] = IsGameObjectTag(L, tag) ? ANSWER_YES : ANSWER_NO;
  return state.GameObjectTags[tag] == ANSWER_YES;
}

inline bool IsGameObjectTag(lua_State* L, sBindingState& state, int tag) {
  if (tag < static_cast<int>(state.GameObjectTags.size()) &&
      state.GameObjectTags[tag] != ANSWER_UNKNOWN)
    return state.GameObjectTags[tag] == ANSWER_YES;
  return AskGameObjectTag(L, state, tag);
}

// Marks a class table as carrying game objects when the binding library counts CBaseObject among
// its bases (the table on top of the stack).
void MarkGameObjectClass(lua_State* L, const char* name) {
  bool gameObject = std::strcmp(name, "CBaseObject") == 0 ||
                    std::strcmp(name, "const CBaseObject") == 0;
  if (!gameObject) {
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, -2);
      lua_rawget(L, -2);
      if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "CBaseObject");
        lua_getfield(L, -2, "const CBaseObject");
        gameObject = lua_toboolean(L, -1) || lua_toboolean(L, -2);
        lua_pop(L, 2);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pushboolean(L, gameObject);
  SetRawField(L, kGameObjectField);
}

// __newindex of user values: the binding library's own (bound variables through their setters,
// anything else into the value's own table), after which that table is the object's mate.
// Whether the class table at 1 or one of its bases binds a setter for the key at 2.
int AssignReadOnly(lua_State* L);

// Whether the value at 1 (a class table or a user value), through its metatable and bases, binds
// a setter for the key at 2; with `writing`, one that writes the engine's memory (not the
// read-only one, which keeps the value among the object's fields).
bool HasSetter(lua_State* L, bool writing) {
  bool found = false;
  lua_pushvalue(L, 1);
  for (int depth = 0; depth < 64 && !found && lua_getmetatable(L, -1); ++depth) {
    lua_remove(L, -2);
    GetRawField(L, ".set");
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      found = !lua_isnil(L, -1) && (!writing || lua_tocfunction(L, -1) != AssignReadOnly);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return found;
}

// Whether the user value at 1 is of a "const" type.
bool IsConstValue(lua_State* L) {
  if (!lua_getmetatable(L, 1)) return false;
  GetRawField(L, kConstField);
  const bool constant = lua_toboolean(L, -1) != 0;
  lua_pop(L, 2);
  return constant;
}

int NewIndexScriptValue(lua_State* L) {
  // A class table a script registered takes its methods as plain fields, unless a bound static
  // variable of that name has a setter: handing the table on would walk the bases for ever.
  if (lua_istable(L, 1) && !HasSetter(L, false)) {
    lua_settop(L, 3);
    lua_rawset(L, 1);
    ClassesChanged(L);
    return 0;
  }
  sScriptValue* value = ToScriptValue(L, 1);
  if (value && !value->Pointer) return luaL_error(L, "field stored on a dead object");
  // The value may gain fields of its own, which are read before its class's members: it leaves
  // the fast metatable for its class table, which the library's event walks as it expects.
  if (value) UseClassMetatable(L, 1, *value);
  // A "const" value inherits the setters of its writable type; a view the engine hands out as
  // constant (a camera's position) must not be written through them.
  if (value && IsConstValue(L) && HasSetter(L, true))
    return luaL_error(L, "read-only variable '%s' of a constant value",
                      lua_isstring(L, 2) ? lua_tostring(L, 2) : "?");
  // The library's event may give the value its own table.
  if (value) value->OwnFields = true;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_call(L, 3, 0);
  if (!value) return 0;
  lua_getfenv(L, 1);
  value->OwnFields = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
  if (value->Pointer && value->OwnFields) {
    PushOrMakeTagEntry(L, kMateTables, value->Tag, nullptr);
    lua_pushlightuserdata(L, value->Pointer);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return 0;
}

// Stores value (argument 3) under key (argument 2) in the mate table of the user value at 1.
void StoreInMate(lua_State* L, sScriptValue* value) {
  value->OwnFields = true;
  PushOrMakeTagEntry(L, kMateTables, value->Tag, nullptr);
  lua_pushlightuserdata(L, value->Pointer);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, value->Pointer);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_pushvalue(L, -1);
    lua_setfenv(L, 1);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

// The setter of a variable registered without one (its name is the upvalue; the binding
// library passes the object and the value). On an object the value becomes one of the object's
// own fields, as any name the class does not define; on a class or the globals it is an error,
// which keeps the variable from being shadowed by a plain entry.
int AssignReadOnly(lua_State* L) {
  sScriptValue* value = ToScriptValue(L, 1);
  if (!value) return luaL_error(L, "read-only variable '%s'", lua_tostring(L, lua_upvalueindex(1)));
  if (!value->Pointer) return luaL_error(L, "field stored on a dead object");
  lua_settop(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 2);
  StoreInMate(L, value);
  return 0;
}

// Gives every variable of the table on top of the stack without a setter the read-only one.
void SealTable(lua_State* L) {
  GetRawField(L, ".get");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -2);
  GetRawField(L, ".set");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, ".set");
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
  lua_pushnil(L);
  while (lua_next(L, -3)) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    const bool hasSetter = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!hasSetter && lua_type(L, -1) == LUA_TSTRING) {
      lua_pushvalue(L, -1);
      lua_pushvalue(L, -1);
      lua_pushcclosure(L, AssignReadOnly, 1);
      lua_rawset(L, -4);
    }
  }
  lua_pop(L, 2);
}

// Keeps the class table below the top of the stack, where the member on top was found for the key
// at 2, in the calling event's cache. The table, not the member: a script that assigns a member
// anew changes no cache, but its next read goes to the table.
void CacheMember(lua_State* L) {
  if (lua_tointeger(L, lua_upvalueindex(3)) != gClassEpoch) {
    lua_newtable(L);
    lua_replace(L, lua_upvalueindex(2));
    lua_pushinteger(L, gClassEpoch);
    lua_replace(L, lua_upvalueindex(3));
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, -3);
  lua_rawset(L, lua_upvalueindex(2));
}

// Answers the member on top of the stack, noting that it is one.
inline int FoundMember(bool* member) {
  if (member) *member = true;
  return 1;
}

// __index of user values: the object's own fields (its mate table), then the members of its
// class and bases, then their bound variables. What this does not answer itself (numeric keys,
// fixed arrays) goes to the binding library's own event, the first upvalue. Reading a member is
// the start of most script calls, so the common path stays short: the class table (the class's
// or a base's) where a member was found is kept by the member's name in the second upvalue, which
// starts over (the third upvalue keeps its epoch) whenever a class table may have gained a name.
// The class's own members (the fourth upvalue is its table) are read there directly.
//
// plainValue: the value at 1 is known to be a script value without fields of its own (it is on
// its class's fast metatable, below), whose walk starts at the class table itself. member, when
// given, learns whether the answer is a member of a class table (not a variable's value).
int IndexMember(lua_State* L, bool plainValue, bool* member = nullptr) {
  // The event belongs to the value's metatable, its class table: a member is read there without
  // asking for the metatable.
  const bool stringKey = lua_type(L, 2) == LUA_TSTRING;
  const sScriptValue* value = stringKey && !plainValue ? ToScriptValue(L, 1) : nullptr;
  const bool classFirst = stringKey && (plainValue || (value && !value->OwnFields));
  if (classFirst) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(4));
    if (!lua_isnil(L, -1)) return FoundMember(member);
    lua_pop(L, 1);
  }
  if (classFirst && lua_tointeger(L, lua_upvalueindex(3)) == gClassEpoch) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1)) return FoundMember(member);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  // A class table answers with its bases' members too: a class without a function of its own
  // (an "instance", say) offers its base's.
  if (stringKey && !plainValue && lua_type(L, 1) == LUA_TTABLE && lua_getmetatable(L, 1)) {
    while (lua_istable(L, -1)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1)) return 1;
      lua_pop(L, 1);
      if (!lua_getmetatable(L, -1)) lua_pushnil(L);
      lua_remove(L, -2);
    }
    lua_pop(L, 1);
  }
  if (!stringKey || lua_type(L, 1) != LUA_TUSERDATA) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
  }
  if (plainValue) {
    // The fast metatable's own copy of the members may be older than the class table.
    lua_pushvalue(L, lua_upvalueindex(4));
  } else {
    lua_getfenv(L, 1);
    if (lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1)) return 1;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!lua_getmetatable(L, 1)) return 0;
  }
  while (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
      if (!lua_rawequal(L, -2, lua_upvalueindex(4))) CacheMember(L);
      return FoundMember(member);
    }
    lua_pop(L, 1);
    GetRawField(L, ".get");
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (lua_iscfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
      }
      if (!lua_isnil(L, -1)) {
        lua_settop(L, 2);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, 2, 1);
        return 1;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!lua_getmetatable(L, -1)) lua_pushnil(L);
    lua_remove(L, -2);
  }
  lua_pushnil(L);
  return 1;
}

int IndexScriptValue(lua_State* L) { return IndexMember(L, false); }

// The event of a fast metatable whose class binds variables read through the value. A game
// object's value on it has a metatable of its own (below), whose "__index" is a table: the
// members found for it are kept there, so its next read of them calls no event. Its misses reach
// this event with that table at 1, which stands for the value.
int IndexPlainValue(lua_State* L) {
  if (lua_type(L, 1) != LUA_TTABLE) return IndexMember(L, true);
  lua_getfield(L, LUA_REGISTRYINDEX, kSelfOf);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
  } else {
    lua_pushnil(L);
  }
  if (!lua_isuserdata(L, -1)) {
    lua_pop(L, 2);
    return IndexMember(L, true);
  }
  lua_replace(L, 1);
  lua_settop(L, 2);
  bool member = false;
  IndexMember(L, true, &member);
  if (member && lua_getmetatable(L, 1)) {
    GetRawField(L, "__index");
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, 2);
      lua_pushvalue(L, -4);
      lua_rawset(L, -3);
    }
    lua_pop(L, 2);
  }
  return 1;
}

// Only class tables carry a tag: writes into plain tables leave the member caches alone.
void ForgetMembersIfClassTable(lua_State* L, int index) {
  lua_pushstring(L, kTagField);
  lua_rawget(L, index);
  const bool classTable = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (classTable) ClassesChanged(L);
}

// __newindex of the library's common base of every class without one of its own: the library's
// event (the upvalue), after which a class table written to counts as changed, as through a
// layered base's event.
int NewIndexCommonBase(lua_State* L) {
  lua_settop(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_call(L, 3, 0);
  if (lua_istable(L, 1)) ForgetMembersIfClassTable(L, 1);
  return 0;
}

// rawset as scripts see it: the base library's, and a write into a class table starts the member
// caches over, as a write through the class tables' events does. No event sees a raw write, and a
// name set on a class between an object's class and the base where its cache found the member
// must hide that member.
int RawSetClassAware(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_settop(L, 3);
  ForgetMembersIfClassTable(L, 1);
  lua_rawset(L, 1);
  return 1;
}

// setmetatable as scripts see it: the base library's checks, and since a class table's metatable
// is the way to its bases, a new one changes where every cached member was found.
int SetMetatableClassAware(lua_State* L) {
  const int type = lua_type(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
  if (luaL_getmetafield(L, 1, "__metatable")) luaL_error(L, "cannot change a protected metatable");
  lua_settop(L, 2);
  ForgetMembersIfClassTable(L, 1);
  lua_setmetatable(L, 1);
  return 1;
}

// Gives the metatable of the type its tag and the layer's events, once.
void LayerMetatable(lua_State* L, const char* name) {
  luaL_getmetatable(L, name);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  GetRawField(L, kLayeredField);
  const bool layered = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (!layered) {
    lua_getfield(L, LUA_REGISTRYINDEX, kClassTables);
    const int tag = static_cast<int>(lua_objlen(L, -1)) + 1;
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, tag);
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kTags);
    lua_pushinteger(L, tag);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    lua_pushinteger(L, tag);
    SetRawField(L, kTagField);
    lua_pushcfunction(L, CollectClone);
    SetRawField(L, "__gc");
    GetRawField(L, "__newindex");
    lua_pushcclosure(L, NewIndexScriptValue, 1);
    SetRawField(L, "__newindex");
    GetRawField(L, "__index");
    lua_newtable(L);
    lua_pushinteger(L, gClassEpoch);
    lua_pushvalue(L, -4);
    lua_pushcclosure(L, IndexScriptValue, 4);
    SetRawField(L, "__index");
    lua_pushboolean(L, 1);
    SetRawField(L, kLayeredField);
    if (std::strncmp(name, "const ", 6) == 0) {
      lua_pushboolean(L, 1);
      SetRawField(L, kConstField);
    }
  }
  MarkGameObjectClass(L, name);
  lua_pop(L, 1);
}

// Frees a script-owned object inside the clone state, so the main state runs nothing meanwhile.
void DeleteOwnedObject(lua_CFunction collector, void* object) {
  if (!gCloneState || !collector) return;
  lua_pushcfunction(gCloneState, collector);
  lua_pushlightuserdata(gCloneState, object);
  if (lua_pcall(gCloneState, 1, 0, 0) != 0) lua_pop(gCloneState, 1);
}

// "tolua_raw_delete" as scripts see it: it deletes the object at argument 1 only when the clone
// registry holds it under this class's tag, so a script cannot free an engine-owned object or a
// value it does not own.
int RawDeleteOwned(lua_State* L) {
  void* object = nullptr;
  if (sScriptValue* value = ToScriptValue(L, 1)) {
    object = value->Pointer;
  } else if (lua_islightuserdata(L, 1)) {
    object = lua_touserdata(L, 1);
  }
  const int tag = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
  if (!object || FindClone(object) != tag) return 0;
  ForgetClone(object);
  ForgetScriptObject(L, object);
  DeleteOwnedObject(lua_tocfunction(L, lua_upvalueindex(2)), object);
  return 0;
}

// Pushes the deleter of a class (the table at classIndex): its "tolua_raw_delete", or its
// nearest base's, when that is a C function; our own guarded one stands for the class's
// generated deleter it carries. Nil when there is none.
void PushRawDelete(lua_State* L, int classIndex) {
  lua_pushvalue(L, classIndex);
  while (lua_istable(L, -1)) {
    GetRawField(L, "tolua_raw_delete");
    if (lua_iscfunction(L, -1)) {
      lua_remove(L, -2);
      if (lua_tocfunction(L, -1) == RawDeleteOwned) {
        lua_getupvalue(L, -1, 2);
        lua_remove(L, -2);
      }
      return;
    }
    lua_pop(L, 1);
    if (!lua_getmetatable(L, -1)) lua_pushnil(L);
    lua_remove(L, -2);
  }
}

// tolua.setpeer: the library's own (the upvalue) gives the value its own table.
int SetPeer(lua_State* L) {
  if (sScriptValue* value = ToScriptValue(L, 1)) {
    value->OwnFields = true;
    UseClassMetatable(L, 1, *value);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// tolua.takeownership: the script now owns the value, through the clone registry.
int TakeOwnership(lua_State* L) {
  if (sScriptValue* value = ToScriptValue(L, 1)) {
    if (value->Pointer) RegisterClone(L, value->Pointer, value->Tag);
  }
  return 0;
}

}  // namespace

int CollectClone(lua_State* L) {
  sScriptValue* value = ToScriptValue(L, 1);
  if (value) {
    // The value's own metatable and last views go with it.
    if (value->Stamp) ReleaseOwnMetatable(L, 1);
    for (sScriptValue::sViewSlot& slot : value->Views) {
      if (slot.Ref > 0) luaL_unref(L, LUA_REGISTRYINDEX, slot.Ref);
      slot = {0, nullptr};
    }
  }
  if (!gCloneState || !value || !value->Pointer) return 0;
  void* object = value->Pointer;
  if (FindClone(object) != value->Tag) return 0;
  ForgetClone(object);
  if (!lua_getmetatable(L, 1)) return 0;
  PushRawDelete(L, lua_gettop(L));
  lua_CFunction collector = lua_tocfunction(L, -1);
  lua_settop(L, 1);
  ForgetScriptObject(L, object);
  DeleteOwnedObject(collector, object);
  return 0;
}

void OpenBindingRuntime(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kTags);
  const bool open = lua_istable(L, -1);
  lua_pop(L, 1);
  if (open) return;
  tolua_open(L);
  luaL_getmetatable(L, "tolua_commonclass");
  if (lua_istable(L, -1)) {
    GetRawField(L, "__newindex");
    if (lua_isfunction(L, -1)) {
      lua_pushcclosure(L, NewIndexCommonBase, 1);
      SetRawField(L, "__newindex");
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  EnsureRegistryTable(L, kClassTables);
  EnsureRegistryTable(L, kMateTables);
  EnsureRegistryTable(L, kTags);
  EnsureRegistryTable(L, kValues);
  MakeBindingState(L);
  ForgetAnswers(L);
  EnsureRegistryTable(L, kPackages);
  EnsureRegistryTable(L, kTagsOf);
  EnsureRegistryTable(L, kViewsOf);
  PushWeakRegistryTable(L, kViews);
  lua_pop(L, 1);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kSelfOf);
  // A state without the base library gains neither.
  lua_getglobal(L, "rawset");
  if (lua_isfunction(L, -1)) {
    lua_pushcfunction(L, RawSetClassAware);
    lua_setglobal(L, "rawset");
  }
  lua_pop(L, 1);
  lua_getglobal(L, "setmetatable");
  if (lua_isfunction(L, -1)) {
    lua_pushcfunction(L, SetMetatableClassAware);
    lua_setglobal(L, "setmetatable");
  }
  lua_pop(L, 1);
  lua_getglobal(L, "tolua");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, TakeOwnership);
    lua_setfield(L, -2, "takeownership");
    lua_getfield(L, -1, "setpeer");
    if (lua_isfunction(L, -1)) {
      lua_pushcclosure(L, SetPeer, 1);
      lua_setfield(L, -2, "setpeer");
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

void SealReadOnlyVariables(lua_State* L) {
  ClassesChanged(L);
  lua_getfield(L, LUA_REGISTRYINDEX, kClassTables);
  const int count = static_cast<int>(lua_objlen(L, -1));
  for (int tag = 1; tag <= count; tag++) {
    lua_rawgeti(L, -1, tag);
    if (lua_istable(L, -1)) SealTable(L);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  // The globals keep the access tables of global variables themselves.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  SealTable(L);
  lua_pop(L, 1);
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

void ScriptUserType(lua_State* L, const char* type) {
  ForgetAnswers(L);
  tolua_usertype(L, type);
  std::string constName = std::string("const ") + type;
  LayerMetatable(L, constName.c_str());
  LayerMetatable(L, type);
}

void ScriptClass(lua_State* L, const char* lname, const char* name, const char* base,
                 lua_CFunction collector) {
  ForgetAnswers(L);  // a class's bases may change
  RecordGlobalName(L, lname, NAME_PLAIN);
  tolua_cclass(L, lname, name, base, collector);
  // The bases are known only now: classes derived from CBaseObject carry game objects.
  std::string constName = std::string("const ") + name;
  LayerMetatable(L, constName.c_str());
  LayerMetatable(L, name);
  if (!collector) return;
  luaL_getmetatable(L, name);
  lua_pushinteger(L, FindScriptTag(L, name));
  lua_pushcfunction(L, collector);
  lua_pushcclosure(L, RawDeleteOwned, 2);
  SetRawField(L, "tolua_raw_delete");
  lua_pop(L, 1);
}

int RegisterScriptType(lua_State* L, const char* name, const char* base) {
  if (!name) return 0;
  OpenBindingRuntime(L);
  const bool hasBase = base && base[0] && std::strcmp(base, name) != 0;
  if (hasBase && !FindScriptTag(L, base)) RegisterScriptType(L, base, nullptr);
  const bool known = FindScriptTag(L, name) != 0;
  if (known && !hasBase) return FindScriptTag(L, name);
  // A table a script already keeps under the class's name gives its fields to the class table,
  // which takes its place.
  lua_getglobal(L, name);
  luaL_getmetatable(L, name);
  const bool adopt = lua_istable(L, -2) && !lua_rawequal(L, -1, -2);
  lua_pop(L, 1);
  if (!adopt) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  tolua_beginmodule(L, nullptr);
  if (!known) ScriptUserType(L, name);
  ScriptClass(L, name, name, hasBase ? base : "", nullptr);
  tolua_endmodule(L);
  if (adopt) {
    ClassesChanged(L);
    luaL_getmetatable(L, name);
    lua_pushnil(L);
    while (lua_next(L, -3)) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, -4);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return FindScriptTag(L, name);
}

namespace {

// Pushes a new user value for the pointer under the tag and caches it (the cache table on top).
// Notes that the pointer was shown under the tag.
void RecordTag(lua_State* L, void* object, int tag) {
  lua_getfield(L, LUA_REGISTRYINDEX, kTagsOf);
  lua_pushlightuserdata(L, object);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pushlightuserdata(L, object);
    lua_pushinteger(L, tag);
    lua_rawset(L, -4);
  } else if (lua_isnumber(L, -1)) {
    const int first = static_cast<int>(lua_tointeger(L, -1));
    if (first != tag) {
      lua_pushlightuserdata(L, object);
      lua_createtable(L, 0, 2);
      lua_pushboolean(L, 1);
      lua_rawseti(L, -2, first);
      lua_pushboolean(L, 1);
      lua_rawseti(L, -2, tag);
      lua_rawset(L, -4);
    }
  } else if (lua_istable(L, -1)) {
    lua_pushboolean(L, 1);
    lua_rawseti(L, -2, tag);
  }
  lua_pop(L, 2);
}

// Clears the pointer's mate table and script value under the tag.
void ForgetUnderTag(lua_State* L, void* object, int tag) {
  PushTagEntry(L, kMateTables, tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  PushTagEntry(L, kValues, tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (sScriptValue* value = ToScriptValue(L, -1)) {
      value->Pointer = nullptr;
      value->OwnFields = false;
      lua_pushvalue(L, LUA_REGISTRYINDEX);
      lua_setfenv(L, -2);
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// The fast metatable of a class without a base whose values have no fields of their own and
// which binds no variable read through a value (static ones, which need none, may be bound): its
// "__index" is the class table itself, so the VM reads a method of the class from it without
// calling an event, and whatever the class table lacks is found as the class table finds it. It
// is the class table's copy otherwise; the binding library knows it under the class's name and
// bases, and a script's getmetatable still answers the class table. A value that gains fields of
// its own, and every value when a class changes, goes back to the class table, whose event
// answers everything.

// Whether the getter at the top needs a value: it raises "invalid 'self'" without one.
bool IsInstanceGetter(lua_State* L, int key) {
  lua_pushvalue(L, -1);
  lua_pushnil(L);
  lua_pushvalue(L, key);
  const bool failed = lua_pcall(L, 2, 1, 0) != 0;
  lua_pop(L, 1);
  return failed;
}

// Whether the class table at c answers a value's every read as it answers its own: it has no
// base of its own (the library's common one answers what it lacks, as for the class table), no
// variable needs the value, and no element is read by number.
bool ReadsWithoutTheValue(lua_State* L, int c) {
  const int top = lua_gettop(L);
  if (!lua_getmetatable(L, c)) return false;
  luaL_getmetatable(L, "tolua_commonclass");
  const bool baseless = lua_rawequal(L, -1, -2);
  lua_settop(L, top);
  if (!baseless) return false;
  lua_pushvalue(L, c);
  bool fast = true;
  for (int depth = 0; fast && depth < 64 && lua_istable(L, -1); ++depth) {
    const int table = lua_gettop(L);
    GetRawField(L, ".geti");
    fast = lua_isnil(L, -1);
    lua_pop(L, 1);
    GetRawField(L, ".get");
    if (fast && lua_istable(L, -1)) {
      const int getters = lua_gettop(L);
      lua_pushnil(L);
      while (fast && lua_next(L, getters)) {
        fast = lua_iscfunction(L, -1) && !IsInstanceGetter(L, lua_gettop(L) - 1);
        lua_pop(L, 1);
      }
    }
    lua_settop(L, table);
    if (!lua_getmetatable(L, table)) lua_pushnil(L);
    lua_remove(L, table);
  }
  lua_settop(L, top);
  return fast;
}

// Pushes the "__index" a fast metatable of the class table at c has, and answers true: the class
// table itself when it reads every name as for the value, else an event like the class's own
// (the same upvalues) that knows its values have no fields of their own. False, with nothing
// pushed, when the class's event is not the layer's.
bool PushFastIndex(lua_State* L, int c) {
  if (ReadsWithoutTheValue(L, c)) {
    lua_pushvalue(L, c);
    return true;
  }
  GetRawField(L, "__index");
  const int event = lua_gettop(L);
  if (lua_tocfunction(L, event) != IndexScriptValue) {
    lua_pop(L, 1);
    return false;
  }
  for (int up = 1; up <= 4; ++up) {
    lua_getupvalue(L, event, up);
  }
  lua_pushcclosure(L, IndexPlainValue, 4);
  lua_remove(L, event);
  return true;
}

// The binding library knows the metatable at to by the name and bases it knows the one at from
// by; a null name and bases (from nil) make it forget them.
void KnowAsClassOf(lua_State* L, int to, int from) {
  lua_pushvalue(L, to);
  if (lua_isnil(L, from)) {
    lua_pushnil(L);
  } else {
    lua_pushvalue(L, from);
    lua_rawget(L, LUA_REGISTRYINDEX);
  }
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, to);
    if (lua_isnil(L, from)) {
      lua_pushnil(L);
    } else {
      lua_pushvalue(L, from);
      lua_rawget(L, -3);
    }
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// The registry's reference of a new fast metatable for the tag, -1 when its class has none.
int MakeFastMetatable(lua_State* L, int tag) {
  const int top = lua_gettop(L);
  PushTagEntry(L, kClassTables, tag);
  const int c = lua_gettop(L);
  if (!lua_istable(L, c) || !PushFastIndex(L, c)) {
    lua_settop(L, top);
    return -1;
  }
  const int index = lua_gettop(L);
  lua_newtable(L);
  const int fast = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, c)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, fast);
  }
  lua_pushvalue(L, index);
  SetRawField(L, "__index");
  lua_pushvalue(L, c);
  SetRawField(L, "__metatable");
  if (lua_getmetatable(L, c)) lua_setmetatable(L, fast);
  KnowAsClassOf(L, fast, c);
  lua_pushvalue(L, fast);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_settop(L, top);
  return ref;
}

// Pushes the tag's fast metatable (made on first use) and answers true; pushes nothing and
// answers false when its class has none.
bool PushFastMetatable(lua_State* L, sBindingState* state, int tag) {
  if (!state || tag <= 0) return false;
  if (tag >= static_cast<int>(state->FastMetatables.size()))
    state->FastMetatables.resize(tag + 1, 0);
  if (state->FastMetatables[tag] == 0) {
    state->FastMetatables[tag] = MakeFastMetatable(L, tag);
    if (state->FastMetatables[tag] > 0) ++state->FastCount;
  }
  if (state->FastMetatables[tag] < 0) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, state->FastMetatables[tag]);
  return true;
}

// A game object's value whose class binds variables read through the value (the fast
// metatable's "__index" is the layer's event) gets a metatable of its own: the fast metatable's
// events and marks, and as "__index" a table of the members read through it so far, which the
// VM reads without calling an event. A member is kept there the first time it is read (through
// the fast metatable's event, which that table's misses reach); variables are read through the
// event each time. The binding library knows the metatable under the class's name and bases for
// as long as the value has it.
bool NeedsOwnMetatable(lua_State* L) {
  GetRawField(L, "__index");
  const bool event = lua_iscfunction(L, -1) != 0;
  lua_pop(L, 1);
  return event;
}

// Gives the value at index (on the fast metatable at fast) a metatable of its own.
void UseOwnMetatable(lua_State* L, int index, int fast) {
  const int top = lua_gettop(L);
  lua_createtable(L, 0, 12);
  const int own = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, fast)) {
    size_t length = 0;
    const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &length) : nullptr;
    // Events and the layer's and library's marks; members are kept as they are read.
    if (key && length > 1 && (key[0] == '.' || (key[0] == '_' && key[1] == '_'))) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, own);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pushboolean(L, 1);
  SetRawField(L, kOwnMetatableField);
  lua_newtable(L);
  lua_pushvalue(L, fast);
  lua_setmetatable(L, -2);
  lua_getfield(L, LUA_REGISTRYINDEX, kSelfOf);
  lua_pushvalue(L, -2);
  lua_pushvalue(L, index);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  SetRawField(L, "__index");
  lua_pushvalue(L, fast);
  lua_setmetatable(L, own);
  KnowAsClassOf(L, own, fast);
  lua_setmetatable(L, index);
  lua_settop(L, top);
}

// The value at index leaves a metatable of its own (collected, or moving to its class table):
// the binding library forgets it.
void ReleaseOwnMetatable(lua_State* L, int index) {
  if (!lua_getmetatable(L, index)) return;
  GetRawField(L, kOwnMetatableField);
  const bool own = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (own) {
    lua_pushnil(L);
    KnowAsClassOf(L, lua_gettop(L) - 1, lua_gettop(L));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void PushNewValue(lua_State* L, void* object, int tag, uint64_t stamp, const CBaseObject* owner) {
  RecordTag(L, object, tag);
  auto* value = static_cast<sScriptValue*>(lua_newuserdata(L, sizeof(sScriptValue)));
  value->Pointer = object;
  value->Tag = tag;
  value->OwnFields = false;
  value->Stamp = stamp;
  value->Owner = owner;
  value->Binding = StateOf(L);
  for (sScriptValue::sViewSlot& slot : value->Views) slot = {0, nullptr};
  PushTagEntry(L, kClassTables, tag);
  lua_setmetatable(L, -2);
  // The object's fields, when a script stored some before, are this value's own table.
  PushTagEntry(L, kMateTables, tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  if (lua_istable(L, -1)) {
    value->OwnFields = true;
  } else {
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
  }
  lua_setfenv(L, -2);
  if (!value->OwnFields && PushFastMetatable(L, value->Binding, tag)) {
    if (stamp && !owner && NeedsOwnMetatable(L)) {
      UseOwnMetatable(L, lua_gettop(L) - 1, lua_gettop(L));
      lua_pop(L, 1);
    } else {
      lua_setmetatable(L, -2);
    }
  }
  lua_pushlightuserdata(L, object);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
}

// Pushes the script values of the tag (weak, by pointer), made on first use; through the
// state's registry reference to them once it has one (the table of a tag is never replaced).
void PushValuesOfTag(lua_State* L, sBindingState* state, int tag) {
  if (state && tag < static_cast<int>(state->ValueTables.size()) && state->ValueTables[tag] > 0) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->ValueTables[tag]);
    return;
  }
  PushOrMakeTagEntry(L, kValues, tag, "v");
  if (!state || tag < 0) return;
  if (tag >= static_cast<int>(state->ValueTables.size())) state->ValueTables.resize(tag + 1, 0);
  lua_pushvalue(L, -1);
  state->ValueTables[tag] = luaL_ref(L, LUA_REGISTRYINDEX);
}

void UseClassMetatable(lua_State* L, int index, const sScriptValue& value) {
  if (index < 0) index = lua_gettop(L) + index + 1;
  ReleaseOwnMetatable(L, index);
  PushTagEntry(L, kClassTables, value.Tag);
  if (lua_istable(L, -1)) {
    lua_setmetatable(L, index);
  } else {
    lua_pop(L, 1);
  }
}

// A class table may have changed: the member caches start over, and every value on a fast
// metatable (a copy of its class table's events, and a class that may have gained a base or a
// variable) goes back to its class table. The fast metatables are made anew for the values
// pushed from now on.
void ClassesChanged(lua_State* L) {
  ++gClassEpoch;
  sBindingState* state = StateOf(L);
  if (!state) return;
  if (state->FastCount > 0) {
    for (int tag = 0; tag < static_cast<int>(state->FastMetatables.size()); ++tag) {
      const int ref = state->FastMetatables[tag];
      if (ref <= 0) continue;
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      PushTagEntry(L, kClassTables, tag);
      PushValuesOfTag(L, state, tag);
      lua_pushnil(L);
      while (lua_next(L, -2)) {
        if (lua_getmetatable(L, -1)) {
          // On the fast metatable, or on an own metatable made from it.
          bool onFast = lua_rawequal(L, -1, -6);
          if (!onFast && lua_getmetatable(L, -1)) {
            onFast = lua_rawequal(L, -1, -7);
            lua_pop(L, 1);
          }
          lua_pop(L, 1);
          if (onFast) {
            ReleaseOwnMetatable(L, lua_gettop(L));
            lua_pushvalue(L, -4);
            lua_setmetatable(L, -2);
          }
        }
        lua_pop(L, 1);
      }
      lua_pop(L, 3);
      luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
  }
  state->FastMetatables.assign(state->FastMetatables.size(), 0);
  state->FastCount = 0;
}

// Pushes the pointer's value under the tag for the life stamp (0: no game object's life), the
// cached one when it still shows the same life.
void PushValueWithStamp(lua_State* L, sBindingState* state, void* object, int tag,
                        uint64_t stamp, const CBaseObject* owner) {
  PushValuesOfTag(L, state, tag);
  lua_pushlightuserdata(L, object);
  lua_rawget(L, -2);
  // The tag's table holds the layer's own script values alone.
  auto* cached = static_cast<sScriptValue*>(lua_touserdata(L, -1));
  // A view is the same value only while it shows the same owner's life.
  if (cached && (cached->Owner != owner || (owner && cached->Stamp != stamp))) cached = nullptr;
  // A value made for a dead object at the same address is not this object's; one pushed before
  // the object was known as a game object learns its stamp now.
  if (cached && cached->Pointer && stamp && cached->Stamp != stamp) {
    if (cached->Stamp == 0) {
      cached->Stamp = stamp;
    } else {
      cached = nullptr;
    }
  }
  if (!cached || !cached->Pointer) {
    lua_pop(L, 1);
    PushNewValue(L, object, tag, stamp, owner);
  }
  lua_replace(L, -2);
}

void PushValue(lua_State* L, void* object, int tag, bool gameObject,
               const CBaseObject* owner = nullptr) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  const uint64_t stamp = owner ? CurrentStamp(owner) : gameObject ? CurrentStamp(object) : 0;
  PushValueWithStamp(L, StateOf(L), object, tag, stamp, owner);
}

}  // namespace

bool IsScriptGameObjectTag(lua_State* L, int tag) { return IsGameObjectTag(L, tag); }

bool PushMateTable(lua_State* L, const void* object, int tag) {
  PushTagEntry(L, kMateTables, tag);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<void*>(object));
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

void DropMateTable(lua_State* L, const void* object, int tag) {
  PushTagEntry(L, kMateTables, tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  // The live script value's own table was the mate: it gets a fresh start too.
  PushTagEntry(L, kValues, tag);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, -2);
    if (sScriptValue* value = ToScriptValue(L, -1)) {
      value->OwnFields = false;
      lua_pushvalue(L, LUA_REGISTRYINDEX);
      lua_setfenv(L, -2);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void PushScriptObject(lua_State* L, void* object, const char* typeName) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  int tag = FindScriptTag(L, typeName);
  if (!tag) tag = RegisterScriptType(L, typeName ? typeName : "", nullptr);
  PushValue(L, object, tag, IsGameObjectTag(L, tag));
}

void PushScriptObjectWithTag(lua_State* L, void* object, int tag) {
  PushValue(L, object, tag, object && IsGameObjectTag(L, tag));
}

void PushGameObject(lua_State* L, CBaseObject* object, const char* className) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  int tag = FindScriptTag(L, className);
  if (!tag) tag = RegisterScriptType(L, className ? className : "", nullptr);
  PushValue(L, object, tag, true);
}

void PushObjectView(lua_State* L, void* field, const char* typeName, const CBaseObject* owner) {
  int tag = FindScriptTag(L, typeName);
  if (!tag) tag = RegisterScriptType(L, typeName ? typeName : "", nullptr);
  PushValue(L, field, tag, false, owner && CurrentStamp(owner) ? owner : nullptr);
}

sScriptValue* ToScriptValue(lua_State* L, int index) {
  // A light user value has no size, which no script value matches.
  void* value = lua_touserdata(L, index);
  if (!value || lua_objlen(L, index) != sizeof(sScriptValue)) return nullptr;
  return static_cast<sScriptValue*>(value);
}

// Pushes the table of the owner's views (made when asked) and answers true; pushes nothing and
// answers false when there is none.
static bool PushViewsOf(lua_State* L, const void* owner, bool make) {
  lua_getfield(L, LUA_REGISTRYINDEX, kViewsOf);
  if (!lua_istable(L, -1)) {  // the clone state keeps no views
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<void*>(owner));
  lua_rawget(L, -2);
  if (!lua_istable(L, -1) && make) {
    lua_pop(L, 1);
    PushNewWeakTable(L);
    lua_pushlightuserdata(L, const_cast<void*>(owner));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// The views into the object go with it: their memory was the object's. Their pointers are taken
// first, as forgetting them changes the tables.
static void ForgetViewsOf(lua_State* L, const void* object) {
  if (!PushViewsOf(L, object, false)) return;
  std::vector<void*> fields;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pop(L, 1);
    const sScriptValue* view = ToScriptValue(L, -1);
    if (view && view->Pointer && view->Pointer != object) fields.push_back(view->Pointer);
  }
  lua_pop(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, kViewsOf);
  lua_pushlightuserdata(L, const_cast<void*>(object));
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  for (void* field : fields) ForgetScriptObject(L, field);
}

void ForgetScriptObject(lua_State* L, const void* object) {
  ForgetViewsOf(L, object);
  void* key = const_cast<void*>(object);
  lua_getfield(L, LUA_REGISTRYINDEX, kTagsOf);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushlightuserdata(L, key);
  lua_rawget(L, -2);
  if (lua_isnumber(L, -1)) {
    ForgetUnderTag(L, key, static_cast<int>(lua_tointeger(L, -1)));
  } else if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      lua_pop(L, 1);
      ForgetUnderTag(L, key, static_cast<int>(lua_tointeger(L, -1)));
    }
  }
  lua_pop(L, 1);
  lua_pushlightuserdata(L, key);
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void ScriptConstant(lua_State* L, const char* name, lua_Number value) {
  RecordGlobalName(L, name, NAME_PLAIN);
  tolua_constant(L, name, value);
}

void ScriptVariable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
  ClassesChanged(L);
  RecordGlobalName(L, name, NAME_VARIABLE);
  tolua_variable(L, name, get, set);
}

void ScriptFunction(lua_State* L, const char* name, lua_CFunction function) {
  ClassesChanged(L);
  RecordGlobalName(L, name, NAME_PLAIN);
  tolua_function(L, name, function);
}

void ScriptClassFunction(lua_State* L, const char* className, const char* name,
                         int (*function)(lua_State*)) {
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, className);
  ScriptFunction(L, name, function);
  tolua_endmodule(L);
  tolua_endmodule(L);
}

void BeginPackage(lua_State* L, const char* package) {
  OpenBindingRuntime(L);
  lua_getfield(L, LUA_REGISTRYINDEX, kPackages);
  lua_newtable(L);
  lua_setfield(L, -2, package);
  lua_pop(L, 1);
  lua_pushstring(L, package);
  lua_setfield(L, LUA_REGISTRYINDEX, kOpenPackage);
}

void EndPackage(lua_State* L) {
  lua_pushnil(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kOpenPackage);
  SealReadOnlyVariables(L);
}

void ClosePackage(lua_State* L, const char* package) {
  lua_getfield(L, LUA_REGISTRYINDEX, kPackages);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, package);
  const int count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
  for (int i = 1; i <= count; i++) {
    lua_rawgeti(L, -1, i);
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    const bool variable = lua_tointeger(L, -1) == NAME_VARIABLE;
    lua_pop(L, 1);
    if (variable) {
      // A global variable lives in the access tables of the globals, which it leaves directly.
      for (const char* access : {".get", ".set"}) {
        lua_pushstring(L, access);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_istable(L, -1)) {
          lua_pushvalue(L, -2);
          lua_pushnil(L);
          lua_rawset(L, -3);
        }
        lua_pop(L, 1);
      }
    } else {
      lua_pushnil(L);
      lua_settable(L, LUA_GLOBALSINDEX);
      lua_pushnil(L);  // stands for the name the assignment took
    }
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
  lua_pushnil(L);
  lua_setfield(L, -2, package);
  lua_pop(L, 1);
}

int NewScriptSite() { return gSiteCount++; }

namespace {

// The type test of the script value at lo (null: none there) for a wrapper's site (site -1: none,
// the tag is looked up by name).
int IsValueOfType(lua_State* L, const sScriptValue* value, int lo, const char* type, int def,
                  tolua_Error* err, int site) {
  if (!value) return tolua_isusertype(L, lo, type, def, err);
  // A view whose object died is no value at all: an argument taken by reference would be read
  // through a null pointer. As self it passes, and the wrapper raises "invalid 'self'".
  if (lo != 1 && value->Owner && !IsAliveGameObject(value)) {
    err->index = lo;
    err->array = 0;
    err->type = type;
    return 0;
  }
  sBindingState* state = value->Binding;
  if (!state) return tolua_isusertype(L, lo, type, def, err);
  int tag = site >= 0 ? SiteTag(L, *state, site, type) : FindScriptTag(L, type);
  if (tag <= 0) return tolua_isusertype(L, lo, type, def, err);
  if (value->Tag == tag) return 1;
  if (PassesTypeTest(L, *state, value->Tag, tag, lo, type, def, err)) return 1;
  // A failed test goes through the library again, which fills in the error.
  return tolua_isusertype(L, lo, type, def, err);
}

int IsUserTypeAt(lua_State* L, int lo, const char* type, int def, tolua_Error* err, int site) {
  if (def && lua_gettop(L) < std::abs(lo)) return 1;
  return IsValueOfType(L, ToScriptValue(L, lo), lo, type, def, err, site);
}

}  // namespace

int ScriptIsSelf(lua_State* L, const char* type, tolua_Error* err, int site,
                 const sScriptValue** self) {
  const sScriptValue* value = ToScriptValue(L, 1);
  // The common case: a value whose type passed the site's test before (the same type, or a
  // derived or writable one).
  if (value && value->Binding) {
    const sBindingState& state = *value->Binding;
    const int tag = site < static_cast<int>(state.SiteTags.size()) ? state.SiteTags[site] : 0;
    if (tag > 0 && (tag == value->Tag || PassedTypeTest(state, value->Tag, tag))) {
      *self = value;
      return 1;
    }
  }
  if (!IsValueOfType(L, value, 1, type, 0, err, site)) return 0;
  *self = value;
  return 1;
}

void* ScriptSelfOfGameObject(lua_State* L, const sScriptValue* self) {
  if (!self) return ScriptToUserType(L, 1, nullptr);
  if (self->Stamp && !IsAliveGameObject(self)) return nullptr;
  return self->Pointer;
}

int ScriptIsUserType(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
  return IsUserTypeAt(L, lo, type, def, err, -1);
}

int ScriptIsUserTypeAt(lua_State* L, int lo, const char* type, int def, tolua_Error* err,
                       int site) {
  return IsUserTypeAt(L, lo, type, def, err, site);
}

int ScriptIsBool(lua_State* L, int lo, int def, tolua_Error* err) {
  if (def && lua_gettop(L) < std::abs(lo)) return 1;
  const int type = lua_type(L, lo);
  if (type == LUA_TNIL || type == LUA_TNUMBER || type == LUA_TBOOLEAN) return 1;
  err->index = lo;
  err->array = 0;
  err->type = "bool";
  return 0;
}

int ScriptToBool(lua_State* L, int narg, int def) {
  if (lua_gettop(L) < std::abs(narg)) return def;
  if (lua_type(L, narg) == LUA_TNUMBER) return lua_tonumber(L, narg) != 0;
  return lua_toboolean(L, narg);
}

void ScriptPushBool(lua_State* L, int value) {
  if (value) {
    lua_pushnumber(L, 1);
  } else {
    lua_pushnil(L);
  }
}

// Whether a wrapper's type literal names a "const" type; asked on every result, so kept inline.
inline bool IsConstTypeName(const char* type) {
  return type[0] == 'c' && type[1] == 'o' && type[2] == 'n' && type[3] == 's' && type[4] == 't' &&
         type[5] == ' ';
}

namespace {

// Whether the view is still the one of the field under the tag that the game object's value
// hands out.
inline bool IsViewOf(const sScriptValue* view, const sScriptValue* self, const void* field,
                     int tag) {
  return view->Pointer == field && view->Tag == tag && view->Owner == self->Pointer &&
         view->Stamp == self->Stamp;
}

// Pushes the view of the field under the tag into the game object whose value is self: one of
// its last views when that is still the one, else the tag's value (made when needed), which then
// takes the place of the older of its last views.
void PushViewOfSelf(lua_State* L, sBindingState* state, sScriptValue* self, void* field,
                    int tag) {
  for (const sScriptValue::sViewSlot& slot : self->Views) {
    if (slot.Ref > 0 && IsViewOf(slot.View, self, field, tag)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, slot.Ref);
      return;
    }
  }
  PushValueWithStamp(L, state, field, tag, self->Stamp,
                     static_cast<const CBaseObject*>(self->Pointer));
  const auto* view = static_cast<const sScriptValue*>(lua_touserdata(L, -1));
  if (!view || !IsViewOf(view, self, field, tag)) return;
  sScriptValue::sViewSlot& oldest = self->Views[1];
  if (oldest.Ref > 0) luaL_unref(L, LUA_REGISTRYINDEX, oldest.Ref);
  oldest = self->Views[0];
  lua_pushvalue(L, -1);
  self->Views[0] = {luaL_ref(L, LUA_REGISTRYINDEX), view};
}

}  // namespace

// A wrapper's result pointer: a live game object goes out under its own script class; a
// constant value pushed by a member of a live game object is a view into that object, tied to it.
void ScriptPushUserTypeAt(lua_State* L, void* value, const char* type, int site) {
  ScriptPushUserTypeOfSelf(L, value ? ToScriptValue(L, 1) : nullptr, value, type, site);
}

// A view is tied to its owner's life even when the owner died inside the call that returned it:
// it then reads as null, never as the freed fields.
void ScriptPushUserTypeOfSelf(lua_State* L, const sScriptValue* self, void* value,
                              const char* type, int site) {
  if (!value) self = nullptr;
  sBindingState* state = self && self->Binding ? self->Binding : value ? StateOf(L) : nullptr;
  const int tag = state ? SiteTag(L, *state, site, type) : 0;
  if (tag <= 0) {
    ScriptPushUserType(L, value, type);
    return;
  }
  const bool gameObject = IsGameObjectTag(L, *state, tag);
  if (gameObject) {
    if (CurrentStamp(value)) {
      auto* object = static_cast<CBaseObject*>(value);
      PushGameObject(L, object, IScriptWorld::Get()->GetScriptClassName(object));
      return;
    }
  } else if (IsConstTypeName(type)) {
    if (self && self->Stamp && !self->Owner && self->Pointer && self->Pointer != value) {
      PushViewOfSelf(L, state, const_cast<sScriptValue*>(self), value, tag);
      return;
    }
  }
  PushValueWithStamp(L, state, value, tag, 0, nullptr);
}

void ScriptPushUserType(lua_State* L, void* value, const char* type) {
  if (value && CurrentStamp(value)) {
    int tag = FindScriptTag(L, type);
    if (tag && IsGameObjectTag(L, tag)) {
      auto* object = static_cast<CBaseObject*>(value);
      PushGameObject(L, object, IScriptWorld::Get()->GetScriptClassName(object));
      return;
    }
  }
  if (value && std::strncmp(type, "const ", 6) == 0) {
    const sScriptValue* self = ToScriptValue(L, 1);
    if (self && self->Stamp && !self->Owner && self->Pointer != value && IsAliveGameObject(self)) {
      PushObjectView(L, value, type, static_cast<const CBaseObject*>(self->Pointer));
      return;
    }
  }
  PushScriptObject(L, value, type);
}

void* ScriptToUserType(lua_State* L, int narg, void* def) {
  if (narg > 0) {
    if (const sScriptValue* value = ToScriptValue(L, narg)) {
      if (value->Stamp && !IsAliveGameObject(value)) return nullptr;
      return value->Pointer;
    }
  }
  if (lua_gettop(L) < std::abs(narg)) return def;
  switch (lua_type(L, narg)) {
    case LUA_TLIGHTUSERDATA: return lua_touserdata(L, narg);  // the clone state's deletions
    case LUA_TUSERDATA: {
      if (const sScriptValue* value = ToScriptValue(L, narg)) {
        if (value->Stamp && !IsAliveGameObject(value)) return nullptr;
        return value->Pointer;
      }
      return tolua_tousertype(L, narg, def);
    }
    default: return tolua_tousertype(L, narg, def);
  }
}

int ScriptRegisterGc(lua_State* L, int lo) {
  if (sScriptValue* value = ToScriptValue(L, lo)) {
    // A copy is the script's own: it outlives whatever it was copied from.
    value->Owner = nullptr;
    value->Stamp = 0;
    if (value->Pointer) RegisterClone(L, value->Pointer, value->Tag);
  }
  return 1;
}

void ScriptError(lua_State* L, const char* msg, tolua_Error* err) {
  // The library's check of a reference argument fails a nil with the expected type "value"; an
  // assignment of nil keeps its own text.
  if (msg[0] == '#' && msg[1] == 'f' && err && err->type && std::strcmp(err->type, "value") == 0 &&
      lua_isnil(L, err->index))
    msg = "#ferror (nil passed as reference)";
  if (msg[0] == '#' && !err) luaL_error(L, "%s", msg + 2);
  tolua_error(L, msg, err);
}

void RecordScriptView(lua_State* L, int view, const void* owner) {
  if (!ToScriptValue(L, view) || !owner) return;
  if (view < 0) view = lua_gettop(L) + view + 1;
  PushWeakRegistryTable(L, kViews);
  lua_pushvalue(L, view);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  PushViewsOf(L, owner, true);
  lua_pushvalue(L, view);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

bool IsScriptView(lua_State* L, int index) {
  if (!ToScriptValue(L, index)) return false;
  if (index < 0) index = lua_gettop(L) + index + 1;
  lua_getfield(L, LUA_REGISTRYINDEX, kViews);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  const bool view = lua_toboolean(L, -1) != 0;
  lua_pop(L, 2);
  return view;
}

void PushWeakRegistryTable(lua_State* L, const char* key) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  PushNewWeakTable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, key);
}
