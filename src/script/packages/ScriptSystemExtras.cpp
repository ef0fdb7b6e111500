#include "script/packages/ScriptSystemExtras.h"

#include <lua.hpp>
#include <tolua++.h>

#include "core/Console.h"
#include "render/InGameConsole.h"
#include "script/BindingRuntime.h"
#include "script/CloneRegistry.h"
#include "script/packages/ConsoleBindings.h"
#include "script/packages/MathBindings.h"

namespace {

// gConsole:gcprint(text): the text into the in-game console, as it stands (the argument of
// "%s"); self is tested, not used.
int GcPrint(lua_State* L) {
  tolua_Error err;
  if (!ScriptIsUserType(L, 1, "CConsole", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err))
    ScriptError(L, "#ferror in function 'gcprint'.", &err);
  if (!ScriptToUserType(L, 1, nullptr))
    ScriptError(L, "invalid 'self' in function 'gcprint'", nullptr);
  if (gInGameConsole) gInGameConsole->Printf("%s", lua_tostring(L, 2));
  return 0;
}

// getregistry(): the registry table; getregistry(name): its entry under name (a number counts
// as its text); anything else gives nothing.
int GetRegistry(lua_State* L) {
  const int count = lua_gettop(L);
  if (count == 0) {
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    return 1;
  }
  if (count != 1 || !lua_isstring(L, 1)) return 0;
  lua_pushstring(L, lua_tostring(L, 1));
  lua_rawget(L, LUA_REGISTRYINDEX);
  return 1;
}

// deleteclone(value): the registry lets go of the value's object without deleting it, so the
// script may hand it to an engine operation that keeps the pointer.
int DeleteClone(lua_State* L) {
  const void* object = nullptr;
  if (const sScriptValue* value = ToScriptValue(L, 1)) {
    object = value->Pointer;
  } else if (lua_islightuserdata(L, 1)) {
    object = lua_touserdata(L, 1);
  }
  lua_settop(L, 0);
  if (!gCloneState) {
    CConsole::print(1, "No clone state!");
    return 0;
  }
  const int tag = object ? FindClone(object) : 0;
  if (!tag) return 0;
  CConsole::print(0, "destroying clone of type %d", tag);
  ForgetClone(object);
  lua_pushnumber(L, 1);
  return 1;
}

}  // namespace

int RegisterConsoleAndMathBindings(lua_State* L) {
  OpenConsoleBindings(L);
  ScriptClassFunction(L, "CConsole", "gcprint", GcPrint);
  lua_register(L, "getregistry", GetRegistry);
  lua_register(L, "deleteclone", DeleteClone);
  return OpenMathBindings(L);
}
