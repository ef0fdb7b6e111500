// Included by every generated binding package right after the binding library's header: the
// library's calls whose behaviour the engine's scripts do not expect go to the layer of
// script/BindingRuntime.h instead.
#pragma once

#include <tolua++.h>

#include "script/BindingRuntime.h"
#include "script/CloneRegistry.h"

// A site of its own for every use, so that the type literal is looked up by name only once.
#define SCRIPT_SITE                         \
  [] {                                      \
    static const int site = NewScriptSite(); \
    return site;                            \
  }()
#define tolua_isusertype(L, lo, type, def, err) ScriptIsUserTypeAt(L, lo, type, def, err, SCRIPT_SITE)
#define tolua_isboolean ScriptIsBool
#define tolua_toboolean ScriptToBool
#define tolua_pushboolean ScriptPushBool
#define tolua_pushusertype(L, value, type) ScriptPushUserTypeAt(L, value, type, SCRIPT_SITE)
#define tolua_tousertype ScriptToUserType
#define tolua_isnoobj ScriptIsNoObject
// The forms a method's wrapper uses for its self (see script/packages/BindingGenerator.lua).
#define ScriptIsSelfAt(L, type, err, self) ScriptIsSelf(L, type, err, SCRIPT_SITE, self)
#define ScriptPushOfSelf(L, self, value, type) ScriptPushUserTypeOfSelf(L, self, value, type, SCRIPT_SITE)
#define tolua_register_gc ScriptRegisterGc
#define tolua_error ScriptError
#define tolua_usertype ScriptUserType
#define tolua_cclass ScriptClass
#define tolua_constant ScriptConstant
#define tolua_variable ScriptVariable
#define tolua_function ScriptFunction

// The arity test, asked by nearly every wrapper: kept inline.
inline int ScriptIsNoObject(lua_State* L, int lo, tolua_Error* err) {
  if (lua_gettop(L) < (lo < 0 ? -lo : lo)) return 1;
  err->index = lo;
  err->array = 0;
  err->type = "[no object]";
  return 0;
}

// The setter of a global that holds one of the engine's own singletons (a manager owning
// threads, devices, lists or the world): a copy over it, or a pointer to a script's object,
// would corrupt it or dangle, so only the engine's own object is accepted, which changes nothing.
#define SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(function, typeName, current)                      \
  static int function(lua_State* L) {                                                   \
    tolua_Error err;                                                                    \
    if (!tolua_isusertype(L, 2, typeName, 0, &err) || ScriptToUserType(L, 2, nullptr) != (current)) { \
      err.index = 2;                                                                    \
      err.array = 0;                                                                    \
      err.type = typeName;                                                                \
      ScriptError(L, "#vinvalid type in variable assignment.", &err);                   \
    }                                                                                   \
    return 0;                                                                           \
  }

// A script's delete (and the collector's deleter, which runs with the registry entry already
// gone): the clone registry lets go of the value first, so a value a script deletes is not
// deleted again when it is collected, and the script values still showing it, its views
// included, read as null ("invalid 'self'"). A view is memory of another value: never deleted.
template <class T>
void ScriptDeleteValue(lua_State* L, T* value) {
  if (IsScriptView(L, 1)) {
    luaL_error(L, "a view into another value cannot be deleted");
    return;
  }
  ForgetClone(value);
  ForgetScriptObject(L, value);
  delete value;
}
#undef Mtolua_delete
#define Mtolua_delete(value) ScriptDeleteValue(tolua_S, value)
