// What the generated user-interface package calls beside the interface's own classes. Included
// by the generated code only.
#pragma once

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
