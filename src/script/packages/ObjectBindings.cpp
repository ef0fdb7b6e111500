#include "script/packages/ObjectBindings.h"

#include <tolua++.h>

#include <cstdio>

#include "script/BindingRuntime.h"
#include "world/objects/BaseObject.h"
#include "world/templates/BaseTemplate.h"

int tolua_ObjectsPackage_open(lua_State* L);  // generated from ObjectsPackage.pkg

namespace {

// The package's user types in the order scripts have always seen them registered; the math
// types and CGameTime belong to other packages and are only named again.
const char* const kObjectUserTypes[] = {
    "CVector3",          "CTargetter",        "BOOL",
    "CItemObject",       "CVector2",          "CBaseObject",
    "Vector",            "sRayShootTriangleInfo", "COctBox",
    "CObjectManager",    "eventtype",         "CTestSphereObject",
    "CBaseCharacterObject", "ePlayerAction",  "CGameTime",
    "CSceneIterator",    "CCameraObject",     "Matrix",
    "CTemplateManager",  "sPreciseHitWrp",    "CLightObject",
    "CParticleSystemObject", "CMeshObject",   "Dynarray<CBaseObject*>",
    "CScene",            "CBoundingBox",      "CTestBoxObject",
    "COctElement",       "CWeaponObject",     "CFlagObject",
    "CPathObject",       "CFreeSpaceMap",     "CWeaponModuleObject",
};

// The template's name goes through a text buffer of the engine's size, bounded: a longer name is
// cut, never written past the buffer.
int GetTemplateNameWrapper(lua_State* L) {
  tolua_Error err;
  if (!ScriptIsUserType(L, 1, "const CBaseObject", 0, &err) || !tolua_isnoobj(L, 2, &err))
    ScriptError(L, "#ferror in function 'CBaseObject:GetTemplateName'.", &err);
  const auto* self = static_cast<const CBaseObject*>(ScriptToUserType(L, 1, nullptr));
  if (!self) ScriptError(L, "invalid 'self' in function 'CBaseObject:GetTemplateName'", nullptr);
  char text[1024] = "";
  if (self->Template)
    std::snprintf(text, sizeof text, "%s", self->Template->GetTemplateName().c_str());
  lua_pushstring(L, text);
  return 1;
}

}  // namespace

int OpenObjectBindings(lua_State* L) {
  BeginPackage(L, "objects");
  for (const char* name : kObjectUserTypes) ScriptUserType(L, name);
  tolua_ObjectsPackage_open(L);
  EndPackage(L);
  return 1;
}

void CloseObjectBindings(lua_State* L) { ClosePackage(L, "objects"); }

int RegisterObjectBindings(lua_State* L) {
  const int result = OpenObjectBindings(L);
  ScriptClassFunction(L, "CBaseObject", "GetTemplateName", GetTemplateNameWrapper);
  return result;
}
