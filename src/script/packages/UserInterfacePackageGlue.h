// What the generated user-interface package calls beside the interface's own classes. Included
// by the generated code only.
#pragma once

#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "script/GeneratedBinding.h"
#include "script/LuaElement.h"
#include "ui/LEUIAction.h"
#include "ui/LEUIActionColor.h"
#include "ui/LEUIActionPosition.h"
#include "ui/LEUIActionProgress.h"
#include "ui/LEUIActionRotation.h"
#include "ui/LEUIActionScale.h"
#include "ui/LEUIActionShowHide.h"
#include "ui/LEUIActionSize.h"
#include "ui/LEUIUnicodeHelper.h"
#include "ui/LEUserInterfaceBioRadar.h"
#include "ui/LEUserInterfaceCharacterWindow.h"
#include "ui/LEUserInterfaceDialogPlayer.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceHWMapWindow.h"
#include "ui/LEUserInterfacePicture.h"
#include "ui/LEUserInterfaceProgressBar.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/LEUserInterfaceTextWindow.h"
#include "ui/LEUserInterfaceTimer.h"

// The tag names a script class: a number is not taken for a name. Nil clears it, as "" does.
#define TOLUA_DISABLE_tolua_UserInterfacePackage_CLuaElement_SetTag00
static int tolua_UserInterfacePackage_CLuaElement_SetTag00(lua_State* tolua_S) {
  tolua_Error err;
  if (!tolua_isusertype(tolua_S, 1, "CLuaElement", 0, &err)) {
    tolua_error(tolua_S, "#ferror in function 'SetTag'.", &err);
    return 0;
  }
  const int kind = lua_type(tolua_S, 2);
  if (kind != LUA_TSTRING && kind != LUA_TNIL) {
    err.index = 2;
    err.array = 0;
    err.type = "string";
    tolua_error(tolua_S, "#ferror in function 'SetTag'.", &err);
    return 0;
  }
  if (!tolua_isnoobj(tolua_S, 3, &err)) {
    tolua_error(tolua_S, "#ferror in function 'SetTag'.", &err);
    return 0;
  }
  auto* self = static_cast<CLuaElement*>(tolua_tousertype(tolua_S, 1, 0));
  if (!self) tolua_error(tolua_S, "invalid 'self' in function 'SetTag'", NULL);
  self->SetTag(lua_tostring(tolua_S, 2));
  return 0;
}

// A number for an integer argument, truncated toward zero; one outside the int range (or not a
// number at all) takes the nearest end, never an undefined conversion.
inline int ScriptTruncatedInt(lua_Number value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(value);
}

// A field of an interface object handed out by reference: the script sees the object's own
// memory, so the view goes with the object. Once the interface deletes it, the view reads as
// null ("invalid 'self'"), and while the view is held the object's script value stays too.
inline void PushInterfaceView(lua_State* L, const void* field, const char* type,
                              const void* owner) {
  PushScriptObject(L, const_cast<void*>(field), type);
  if (lua_isnil(L, -1)) return;
  PushWeakRegistryTable(L, "dunvarrow_view_owners");
  lua_pushvalue(L, -2);
  lua_pushvalue(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  RecordScriptView(L, -1, owner);
}

// The element's position and colour as the script reads them: the element's own fields.
inline CVector2& ScriptElementPosition(CLEUserInterfaceElement* self) { return self->Position; }
inline Vector& ScriptElementColor(CLEUserInterfaceElement* self) {
  static_assert(sizeof(Vector) == sizeof self->Color, "a colour is four floats");
  return *reinterpret_cast<Vector*>(self->Color);
}
inline void ScriptElementGlobalPosition(const CLEUserInterfaceElement* self, CVector2& out) {
  out = self->GetGlobalPosition();
}

// The radar's size on screen from two numbers, and its scale as the field holds it.
inline void ScriptRadarMapSize(CLEUserInterfaceBioRadar* self, float width, float height) {
  self->SetMapSize(CVector2(width, height));
}
inline float ScriptRadarScale(const CLEUserInterfaceBioRadar* self) { return self->Scale; }

