// The engine's calls into scripts: script events on objects, pushed arguments, reads of script
// values, references, and forgetting an object that died.
//
// A method is looked up on the object itself, inside the protected call, so the instance look-up
// (the object's own fields, then its class and bases) applies to every event, and a user value
// whose look-up fails cannot end the program. Nothing here allocates once the object's script
// value, its method name and the helpers exist: events are raised every frame.
#include <lua.hpp>

#include <string>

#include "script/BindingRuntime.h"
#include "script/CloneRegistry.h"
#include "script/LuaElement.h"
#include "script/LuaSystem.h"
#include "script/ScriptWorld.h"

namespace {

// (object, method name, values...): object[name](object, values...), every result returned.
int CallLookedUpMethod(lua_State* L) {
  const int count = lua_gettop(L);
  lua_pushvalue(L, 2);
  lua_gettable(L, 1);
  lua_replace(L, 2);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_replace(L, 1);
  lua_replace(L, 2);
  lua_call(L, count - 1, LUA_MULTRET);
  return lua_gettop(L);
}

}  // namespace

void CLuaSystem::PushMethodCaller() { lua_pushcfunction(State, CallLookedUpMethod); }

// Pushes an event's target: a game object under its script class, whose script value checks that
// the object lives; an element under the registered type its tag names.
void CLuaSystem::PushTarget(const sCallTarget& target) {
  if (target.Object) {
    PushGameObject(State, target.Object, IScriptWorld::ClassOf(target.Object));
  } else {
    PushScriptElement(State, target.Element);
  }
}

// Moves the method caller, the target and the method name below the `count` values on the stack
// and calls; the Lua result code comes back.
int CLuaSystem::CallTarget(const sCallTarget& target, const char* name, int count) {
  lua_rawgeti(State, LUA_REGISTRYINDEX, MethodCallerRef);
  lua_insert(State, -(count + 1));
  PushTarget(target);
  lua_insert(State, -(count + 1));
  lua_pushstring(State, name);
  lua_insert(State, -(count + 1));
  return ProtectedCall(count + 2, 0);
}

void CLuaSystem::CallPushed(const sCallTarget& target, const char* name, int count) {
  const int code = CallTarget(target, name, count);
  if (code != 0) ReportFailure(name, code);
}

void CLuaSystem::CallMethod(CBaseObject* object, const char* name) {
  if (!IsRunning() || !object || !name) return;
  CBracket bracket(*this);
  CallPushed({object, nullptr}, name, 0);
}

void CLuaSystem::CallMethodNumber(CBaseObject* object, const char* name, float number) {
  if (!IsRunning() || !object || !name) return;
  CBracket bracket(*this);
  lua_pushnumber(State, number);
  CallPushed({object, nullptr}, name, 1);
}

void CLuaSystem::CallMethodBool(CBaseObject* object, const char* name, bool flag) {
  if (!IsRunning() || !object || !name) return;
  CBracket bracket(*this);
  if (flag) {
    lua_pushnumber(State, 1);
  } else {
    lua_pushnil(State);
  }
  CallPushed({object, nullptr}, name, 1);
}

void CLuaSystem::CallMethodObject(CBaseObject* object, const char* name, CBaseObject* other) {
  if (!IsRunning() || !object || !name) return;
  CBracket bracket(*this);
  PushGameObject(State, other, IScriptWorld::ClassOf(other));
  CallPushed({object, nullptr}, name, 1);
}

void CLuaSystem::CallMethodString(CBaseObject* object, const char* name, const char* text) {
  if (!IsRunning() || !object || !name) return;
  CBracket bracket(*this);
  PushString(text);
  CallPushed({object, nullptr}, name, 1);
}

int CLuaSystem::CallMethodWithArgs(CBaseObject* object, const char* name, int count) {
  // Deliberately blind to Enabled and outside the bracket; only a missing state stops it.
  if (!State) return 1;
  if (!object || !name) {
    lua_pop(State, count);
    return 1;
  }
  const int code = CallTarget({object, nullptr}, name, count);
  if (code != 0) lua_pop(State, 1);
  return MapLuaResult(code);
}

// An element without a tag has no script class to answer an event: the call is skipped.
void CLuaSystem::CallElementMethod(CLuaElement* element, const char* name) {
  if (!IsRunning() || !element || !element->GetTag() || !name) return;
  CBracket bracket(*this);
  CallPushed({nullptr, element}, name, 0);
}

void CLuaSystem::CallElementMethodElement(CLuaElement* element, const char* name,
                                          CLuaElement* other) {
  if (!IsRunning() || !element || !element->GetTag() || !name) return;
  CBracket bracket(*this);
  PushScriptElement(State, other);
  CallPushed({nullptr, element}, name, 1);
}

void CLuaSystem::CallElementMethodObject(CLuaElement* element, const char* name,
                                         CBaseObject* object) {
  if (!IsRunning() || !element || !element->GetTag() || !name) return;
  CBracket bracket(*this);
  PushGameObject(State, object, IScriptWorld::ClassOf(object));
  CallPushed({nullptr, element}, name, 1);
}

int CLuaSystem::CallElementMethodWithArgs(CLuaElement* element, const char* name, int count) {
  if (!State) return 1;
  if (!element || !element->GetTag() || !name) {
    lua_pop(State, count);
    return 1;
  }
  const int code = CallTarget({nullptr, element}, name, count);
  if (code != 0) lua_pop(State, 1);
  return MapLuaResult(code);
}

int CLuaSystem::CallGlobal(const char* name, int count) {
  if (!State) return 1;
  if (!name) {
    lua_pop(State, count);
    return 1;
  }
  lua_rawgeti(State, LUA_REGISTRYINDEX, GlobalCallerRef);
  lua_insert(State, -(count + 1));
  lua_pushstring(State, name);
  lua_insert(State, -(count + 1));
  const int code = ProtectedCall(count + 1, 0);
  if (code != 0) lua_pop(State, 1);
  return MapLuaResult(code);
}

bool CLuaSystem::CallApplyDamage(CBaseObject* object, uint32_t amount, float a, float b,
                                 CBaseObject* attacker, const char* text, int reference) {
  if (!IsRunning() || !object) return false;
  CBracket bracket(*this);
  const int top = lua_gettop(State);
  lua_rawgeti(State, LUA_REGISTRYINDEX, MethodCallerRef);
  PushGameObject(State, object, IScriptWorld::ClassOf(object));
  lua_pushliteral(State, "ApplyDamageWrp");
  lua_pushnumber(State, amount);
  lua_pushnumber(State, a);
  lua_pushnumber(State, b);
  PushGameObject(State, attacker, IScriptWorld::ClassOf(attacker));
  PushString(text);
  if (reference >= 0) {
    lua_rawgeti(State, LUA_REGISTRYINDEX, reference);
  } else {
    lua_pushnil(State);
  }
  const int code = ProtectedCall(8, 1);
  bool result = false;
  if (code != 0) {
    ReportFailure("ApplyDamageWrp", code);
  } else {
    result = lua_type(State, -1) == LUA_TNUMBER && lua_tonumber(State, -1) == 1;
  }
  lua_settop(State, top);
  return result;
}

void CLuaSystem::DoStringWithSelf(CBaseObject* object, const char* text) {
  if (!IsRunning() || !object || !text) return;
  CBracket bracket(*this);
  // The chunk's one argument becomes self; the text follows on the same line, so the line
  // numbers of its errors stay those of the text.
  std::string chunk = "local self = ...; ";
  chunk += text;
  int code = luaL_loadbuffer(State, chunk.data(), chunk.size(), text);
  if (code == 0) {
    PushScriptObject(State, object, IScriptWorld::ClassOf(object));
    code = ProtectedCall(1, 0);
  }
  if (code != 0) ReportFailure(text, code);
}

void CLuaSystem::PushObject(void* object, const char* className, bool clone) {
  if (!State) return;
  if (clone && object) {
    int tag = FindScriptTag(State, className);
    if (!tag) tag = RegisterScriptType(State, className ? className : "", nullptr);
    RegisterClone(State, object, tag);
    PushScriptObjectWithTag(State, object, tag);
  } else {
    PushScriptObject(State, object, className);
  }
}

void CLuaSystem::PushNumber(double number) {
  if (State) lua_pushnumber(State, number);
}

void CLuaSystem::PushString(const char* text) {
  if (!State) return;
  if (text) {
    lua_pushstring(State, text);
  } else {
    lua_pushnil(State);
  }
}

bool CLuaSystem::PushField(CBaseObject* object, const char* field) {
  if (!State || !field) return false;
  lua_rawgeti(State, LUA_REGISTRYINDEX, FieldReaderRef);
  if (object) {
    PushGameObject(State, object, IScriptWorld::ClassOf(object));
  } else {
    lua_pushnil(State);
  }
  lua_pushstring(State, field);
  const int code = ProtectedCall(2, 1);
  if (code == 0) return true;
  ReportFailure(field, code);
  return false;
}

namespace {

float PopNumber(lua_State* L) {
  const float number = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
  lua_pop(L, 1);
  return number;
}

const char* PopString(lua_State* L) {
  const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
  lua_pop(L, 1);
  return text;
}

void* PopUserdata(lua_State* L) {
  void* pointer = nullptr;
  if (sScriptValue* value = ToScriptValue(L, -1)) {
    pointer = value->Pointer;
  } else if (lua_islightuserdata(L, -1)) {
    pointer = lua_touserdata(L, -1);
  }
  lua_pop(L, 1);
  return pointer;
}

}  // namespace

int CLuaSystem::PopReference() {
  if (lua_isnil(State, -1)) {
    lua_pop(State, 1);
    return -1;
  }
  return luaL_ref(State, LUA_REGISTRYINDEX);
}

float CLuaSystem::GetGlobalNumber(const char* name) {
  if (!State) return 0;
  CBracket bracket(*this);
  return PushField(nullptr, name) ? PopNumber(State) : 0;
}

const char* CLuaSystem::GetGlobalString(const char* name) {
  if (!State) return nullptr;
  CBracket bracket(*this);
  return PushField(nullptr, name) ? PopString(State) : nullptr;
}

void* CLuaSystem::GetGlobalUserdata(const char* name) {
  if (!State) return nullptr;
  CBracket bracket(*this);
  return PushField(nullptr, name) ? PopUserdata(State) : nullptr;
}

int CLuaSystem::RefGlobal(const char* name) {
  if (!State) return -1;
  CBracket bracket(*this);
  return PushField(nullptr, name) ? PopReference() : -1;
}

float CLuaSystem::GetObjectNumber(CBaseObject* object, const char* field) {
  if (!State || !object) return 0;
  CBracket bracket(*this);
  return PushField(object, field) ? PopNumber(State) : 0;
}

const char* CLuaSystem::GetObjectString(CBaseObject* object, const char* field) {
  if (!State || !object) return nullptr;
  CBracket bracket(*this);
  return PushField(object, field) ? PopString(State) : nullptr;
}

void* CLuaSystem::GetObjectUserdata(CBaseObject* object, const char* field) {
  if (!State || !object) return nullptr;
  CBracket bracket(*this);
  return PushField(object, field) ? PopUserdata(State) : nullptr;
}

int CLuaSystem::RefObjectField(CBaseObject* object, const char* field) {
  if (!State || !object) return -1;
  CBracket bracket(*this);
  return PushField(object, field) ? PopReference() : -1;
}

void CLuaSystem::Unref(int reference) {
  if (reference < 0 || !IsRunning()) return;
  luaL_unref(State, LUA_REGISTRYINDEX, reference);
}

void CLuaSystem::ListTableKeys(const char* name, std::vector<std::string>& keys) {
  if (!State || !PushField(nullptr, name)) return;
  if (lua_istable(State, -1)) {
    lua_pushnil(State);
    while (lua_next(State, -2)) {
      // lua_tostring would turn a number key into a string and upset the walk.
      if (lua_type(State, -2) == LUA_TSTRING) keys.emplace_back(lua_tostring(State, -2));
      lua_pop(State, 1);
    }
  }
  lua_pop(State, 1);
}

// Every tag's entries go, not only the type's: an object pushed under an earlier script class
// (an element whose tag changed) must not leave fields for a new object at its address.
void CLuaSystem::RemoveMate(const void* object, const char* typeName) {
  if (!object) return;
  if (gCloneState) ForgetClone(object);
  if (State) ForgetScriptObject(State, object);
}
