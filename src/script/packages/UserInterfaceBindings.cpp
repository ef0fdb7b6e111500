#include "script/packages/UserInterfaceBindings.h"

#include "script/BindingRuntime.h"

int tolua_UserInterfacePackage_open(lua_State* L);  // generated from UserInterfacePackage.pkg

namespace {

// The package's user types in the order scripts have always seen them registered; CBaseObject,
// Vector and CVector2 belong to other packages and are only named again.
const char* const kInterfaceUserTypes[] = {
    "CLEUserInterfacePicture",     "CLEUserInterfaceHWMapWindow", "CLEUserInterfaceTimer",
    "CLEUserInterfaceText",        "CBaseObject",                 "Vector",
    "CLEUserInterfaceBioRadar",    "CLEUIActionSize",             "CLEUIActionScale",
    "CLEUIAction",                 "CLEUserInterfaceScreen",      "CLEUserInterfaceProgressBar",
    "CLEUserInterfaceTextWindow",  "CLEUIActionRotation",         "CLEUserInterfaceElement",
    "CLEUserInterfaceCharacterWindow", "CLEUIActionShowHide",     "CLEUIUnicodeHelper",
    "CLEUIActionPosition",         "CLEUserInterfaceDialogPlayer", "CVector2",
    "CLEUIActionProgress",         "CLuaElement",                 "CLEUIActionColor",
};

}  // namespace

int OpenUserInterfaceBindings(lua_State* L) {
  BeginPackage(L, "ui");
  for (const char* name : kInterfaceUserTypes) ScriptUserType(L, name);
  tolua_UserInterfacePackage_open(L);
  EndPackage(L);
  return 1;
}

void CloseUserInterfaceBindings(lua_State* L) { ClosePackage(L, "ui"); }
