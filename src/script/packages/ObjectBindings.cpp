#include "script/packages/ObjectBindings.h"

#include "script/BindingRuntime.h"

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
  // CBaseObject's GetTemplateName joins here with the class's members.
  return OpenObjectBindings(L);
}
