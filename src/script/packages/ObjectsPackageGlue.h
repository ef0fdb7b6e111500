// What the generated objects package calls beside the engine's own classes. Included by the
// generated code only.
//
// The wrappers add what is theirs: the coordinate and matrix conversions by the render matrix M
// (the scene is its own world, so points pass it unchanged), the relative placement's two results,
// the list links and the texts read as nil when empty.
#pragma once

#include <cstring>

#include "world/manager/PreciseHitWrp.h"
#include "script/GeneratedBinding.h"
#include "script/LuaSystem.h"
#include "world/objects/BaseObject.h"
#include "world/templates/BaseTemplate.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"
#include "world/objects/MeshObject.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"
#include "world/templates/TemplateManager.h"

#define TOLUA_DISABLE_tolua_set_gObjectManager_ptr
// The define above makes the generated code leave out its own function of that name, so this one
// takes its place. The define and the function must keep the same spelling: a define without a
// matching function leaves the registration with nothing to point at.
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gObjectManager_ptr, "CObjectManager", gObjectManager)
#define TOLUA_DISABLE_tolua_set_gTemplateManager_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gTemplateManager_ptr, "CTemplateManager",
                                  gTemplateManager)

// The flag value Freeze takes: an integer held in a user value of its own.
typedef int BOOL;

// A hit record's own hit triangle may have been shown to scripts: it leaves the clone registry and
// its script table goes with the record.
inline void ReleaseRayShootInfoScriptRef(sRayShootTriangleInfo* info) {
  // Frees nothing itself. It has to run while the record still exists, because both calls are
  // given its address and that address means nothing once the record is gone.
  ForgetClone(info);
  gLua.RemoveMate(info, "sRayShootTriangleInfo");
}
// Replaces the general deletion for this one type. A specialisation has to be declared before the
// first use that would instantiate the general template for the same type, so it must stay ahead
// of the generated code that deletes such values.
template <>
inline void ScriptDeleteValue(lua_State* L, sPreciseHitWrp* value) {
  // Deleting a null value is accepted and leaves both registries untouched.
  if (!value) return;
  ForgetClone(value);
  // Both registries let go of the address before the memory is released. With delete first, they
  // would for a moment name a freed record, and a new record placed at the same address could be
  // taken for the old one.
  ForgetScriptObject(L, value);
  delete value;
}

// Tests one bit of kind, so an object that carries further kind bits beside OBJ_SCENE still counts
// as a scene. The two point conversions below depend on this test.
inline bool ScriptIsScene(const CBaseObject* o) { return (o->kind & OBJ_SCENE) != 0; }

// An object without a template answers 0, so a script cannot tell it from one whose template has a
// Type of 0.
inline unsigned int ScriptGetTemplateID(CBaseObject* o) {
  return o->Template ? uint32_t(o->Template->Type) : 0;
}
// The const is cast away because the engine's operation is not const. The parent comes back as a
// writable object even when the script held a constant one.
inline CBaseObject* ScriptGetTopParent(const CBaseObject* o) {
  return const_cast<CBaseObject*>(o)->GetTopParent();
}
// Returns a three-float copy, so a script that changes the result does not turn the object. The
// same holds for the left vector and the two line-of-sight points below.
inline CVector3 ScriptGetGlobalDirVector(const CBaseObject* o) {
  return CVector3(o->GetGlobalDirVector());
}
inline CVector3 ScriptGetGlobalLeftVector(const CBaseObject* o) {
  return CVector3(o->GetGlobalLeftVector());
}
// The engine writes the point into a four-float local, which is then narrowed to the three floats
// scripts get; w is dropped.
inline CVector3 ScriptGetLOSStart(const CBaseObject* o) {
  Vector point;
  o->GetLOSStart(point);
  return CVector3(point);
}
inline CVector3 ScriptGetLOSEnd(const CBaseObject* o) {
  Vector point;
  o->GetLOSEnd(point);
  return CVector3(point);
}
// The engine fills a box passed by reference, while scripts expect a result, so a local box is
// filled and returned by value. The two box readers below work the same way.
inline CBoundingBox ScriptGetGlobalBB(const CBaseObject* o) {
  CBoundingBox box;
  o->GetGlobalBB(box);
  return box;
}
inline CBoundingBox ScriptGetMyBoundingBox(const CBaseObject* o) {
  CBoundingBox box;
  o->GetMyBoundingBox(box);
  return box;
}
inline CBoundingBox ScriptGetTileForm(const CBaseObject* o) {
  CBoundingBox box;
  o->GetTileForm(box);
  return box;
}
inline void ScriptPlaceItem(CBaseObject* o) { o->PlaceItem(); }

// The placement code, with the angle found written back as the second result.
inline int ScriptGet2ndObjectPosition(const CBaseObject* o, const CBaseObject* other,
                                      float frontAngle, float& angle) {
  // The angle travels both ways: the call hands over the address of the script's starting value,
  // and whatever the engine stores there becomes the second result. The int returned is the first.
  return o->Get2ndObjectPosition(other, frontAngle, &angle);
}
inline int ScriptGet2ndObjectPositionV(const CBaseObject* o, const CVector3& point,
                                       float frontAngle, float& angle) {
  return o->Get2ndObjectPositionV(Vector(point), frontAngle, &angle);
}
inline bool ScriptIsPositionValid(CBaseObject* o, int position, int requirement) {
  return o->IsPositionValid(position, requirement);
}
inline void ScriptTeleport(CBaseObject* o, CBaseObject* target, bool flag) {
  o->Teleport(target, flag);
}
inline void ScriptTeleportV(CBaseObject* o, const Vector& position, const Vector& rotation,
                            bool flag) {
  o->TeleportV(position, rotation, flag);
}
// Views: x, y and z lead the engine's four-float vectors and the matrix's translation column.
inline const CVector3& ScriptGetPosition(CBaseObject* o) {
  // A reference to the object's own field, not a copy, so it follows later moves and is valid only
  // as long as the object. Building a CVector3 from Position here instead would return a reference
  // to a temporary.
  return reinterpret_cast<const CVector3&>(o->Position);
}
inline const CVector3& ScriptGetRotation(CBaseObject* o) {
  return reinterpret_cast<const CVector3&>(o->Rotation);
}
inline const Vector& ScriptLocalToGlobalCoordinates(const CBaseObject* o) {
  // The translation part of the matrix is where the object's local origin lies in the world:
  // renderMatrix times (0, 0, 0, 1) gives the same vector without the shortcut. It is a reference
  // into the object, so it changes when the matrix does.
  return o->renderMatrix[3];
}
inline const CVector3& ScriptLocalToGlobalCoordinates3(const CBaseObject* o) {
  return reinterpret_cast<const CVector3&>(o->renderMatrix[3]);
}

// The point's w decides whether the translation counts. With a matrix that only moves by (10, 0,
// 0), the point (1, 2, 3, 1) becomes (11, 2, 3, 1), while (1, 2, 3, 0) stays as it is, which suits
// directions.
inline Vector ScriptLocalToGlobalCoordinatesV(const CBaseObject* o, const Vector& point) {
  return ScriptIsScene(o) ? point : o->renderMatrix * point;
}
// The way back from ScriptLocalToGlobalCoordinatesV. A point sent through both returns to itself,
// apart from rounding, as long as inverseRenderMatrix belongs to the present renderMatrix.
inline Vector ScriptGlobalToLocalCoordinates(const CBaseObject* o, const Vector& point) {
  return ScriptIsScene(o) ? point : o->inverseRenderMatrix * point;
}
// The object's own box is in local space, so its centre is taken first and then carried into the
// world. For a scene the conversion changes nothing and the local centre is the answer.
inline Vector ScriptGlobalCenter(const CBaseObject* o) {
  CBoundingBox box;
  o->GetMyBoundingBox(box);
  return ScriptLocalToGlobalCoordinatesV(o, Vector(box.GetCenter()));
}
inline void ScriptGetGlobalCenter(const CBaseObject* o, Vector& out) { out = ScriptGlobalCenter(o); }
// Same centre as the four-float form, with w dropped only after the matrix has been applied.
inline void ScriptGetGlobalCenter3(const CBaseObject* o, CVector3& out) {
  out = CVector3(ScriptGlobalCenter(o));
}
inline Matrix ScriptLocalToGlobalMatrix(const CBaseObject* o) { return o->renderMatrix; }
// The order of the product matters: m is applied first and the object's placement second, so m is
// read as a placement in the object's local space and the result is that placement in the world.
inline Matrix ScriptLocalToGlobalMatrixM(const CBaseObject* o, const Matrix& m) {
  return o->renderMatrix * m;
}
// Expresses a world placement relative to the object. Passing the object's own renderMatrix as m
// gives the identity, apart from rounding.
inline Matrix ScriptGlobalToLocalMatrix(const CBaseObject* o, const Matrix& m) {
  return o->inverseRenderMatrix * m;
}

// BOOL is a plain int here, so any value other than 0 freezes. The flag is taken by reference
// because it arrives as a user value; it is read and not written.
inline void ScriptFreeze(CBaseObject* o, BOOL& flag) { o->Freeze(flag != 0); }
// The list belongs to the caller and is filled in place, so there is no result to return.
inline void ScriptListMeAndChildren(const CBaseObject* o, Dynarray<CBaseObject*>& list,
                                    bool checkDuplicates) {
  const_cast<CBaseObject*>(o)->ListMeAndChildren(list, checkDuplicates);
}

// The property readers do not change the object; the engine's own operations are not const.
inline const char* ScriptGetStringTemplateAttribute(const CBaseObject* o, const char* name) {
  // Hands on the engine's pointer without copying the text, so it must stay valid until the
  // binding has pushed it to the script.
  return const_cast<CBaseObject*>(o)->GetStringTemplateAttribute(name);
}
inline float ScriptGetFloatTemplateAttribute(const CBaseObject* o, const char* name) {
  return const_cast<CBaseObject*>(o)->GetFloatTemplateAttribute(name);
}
inline const char* ScriptGetStringObjectAttribute(const CBaseObject* o, const char* name) {
  return const_cast<CBaseObject*>(o)->GetStringObjectAttribute(name);
}
inline float ScriptGetFloatObjectAttribute(const CBaseObject* o, const char* name) {
  return const_cast<CBaseObject*>(o)->GetFloatObjectAttribute(name);
}
// Returns the engine's reference as it stands; no copy is made here.
inline const Vector& ScriptGetVectorObjectAttribute(const CBaseObject* o, const char* name) {
  return const_cast<CBaseObject*>(o)->GetVectorObjectAttribute(name);
}

// The value is cut toward zero on its way to the engine's int: 2.9 becomes 2 and -2.9 becomes -2.
inline void ScriptStartSpecialEffect(CBaseObject* o, const char* name, float value,
                                     sPreciseHitWrp* hit) {
  o->StartSpecialEffect(name, int(value), hit);
}
// Scripts give playId last and the engine takes it first. Passing the arguments through in script
// order would still compile, since floats and ints convert silently, but the volume would then
// select the sound. The two functions below reorder for the same reason.
inline void ScriptFadeWaves(CBaseObject* o, float volume, float time, int playId) {
  o->FadeWaves(playId, volume, time);
}
inline void ScriptRestoreWavesVolume(CBaseObject* o, float time, int playId) {
  o->RestoreWavesVolume(playId, time);
}
inline void ScriptSetWaveLoopingMode(CBaseObject* o, bool loop, int playId) {
  o->SetWaveLoopingMode(playId, loop);
}
// The second number has never had an effect; a range of 0 or less changes nothing.
inline void ScriptSetSoundRange(CBaseObject* o, float range, float) {
  // The comparison is also false for a value that is not a number, so that changes nothing either.
  if (range > 0) o->SetSoundRange(range);
}
// The noise starts at the translation of the render matrix, which is the object's place in the
// world, and not at its Position field. ScriptGenerateNoiseV takes the place from the script
// instead.
inline void ScriptGenerateNoise(CBaseObject* o, int kind, float range) {
  o->GenerateNoise(kind, CVector3(o->renderMatrix[3]), range);
}
inline void ScriptGenerateNoiseV(CBaseObject* o, int kind, const CVector3& position,
                                 float range) {
  o->GenerateNoise(kind, position, range);
}
inline bool ScriptTotalDisable(CBaseObject* o, bool disable, bool flag) {
  return o->TotalDisable(disable, flag);
}

// The variables the generator cannot read from a field of the same name.
#define SCRIPT_OBJECT_GETTER(function, variable, push)                                  \
  static int function(lua_State* tolua_S) {                                            \
    auto* self = static_cast<CBaseObject*>(tolua_tousertype(tolua_S, 1, 0));           \
    if (!self) tolua_error(tolua_S, "invalid 'self' in accessing variable '" variable "'", NULL); \
    push;                                                                              \
    return 1;                                                                          \
  }
// Pushes one value on either path, which the getters rely on when they return 1. Lua copies the
// text, so the script's string outlives a later change of the field; the copy ends at the first
// zero byte.
inline void ScriptPushText(lua_State* L, const std::string& text) {
  if (text.empty()) {
    lua_pushnil(L);
  } else {
    lua_pushstring(L, text.c_str());
  }
}
#define TOLUA_DISABLE_tolua_get_CBaseObject_CurrentClass
// The push argument is pasted into the getter's body, so it can use the names self and tolua_S
// that the macro declares there. It runs after the null check on self.
SCRIPT_OBJECT_GETTER(tolua_get_CBaseObject_CurrentClass, "CurrentClass",
                     ScriptPushText(tolua_S, self->CurrentClass))
#define TOLUA_DISABLE_tolua_get_CBaseObject_OriginalSceneName
SCRIPT_OBJECT_GETTER(tolua_get_CBaseObject_OriginalSceneName, "OriginalSceneName",
                     ScriptPushText(tolua_S, self->OriginalSceneName))

#define SCRIPT_OBJECT_LIST_GETTERS(list)                                                 \
  SCRIPT_OBJECT_GETTER(tolua_get_CBaseObject_##list##_prev_ptr, #list "_prev",          \
                       tolua_pushusertype(tolua_S, self->list##Node.prev, "CBaseObject"))  \
  SCRIPT_OBJECT_GETTER(tolua_get_CBaseObject_##list##_next_ptr, #list "_next",          \
                       tolua_pushusertype(tolua_S, self->list##Node.next, "CBaseObject"))  \
  SCRIPT_OBJECT_GETTER(tolua_get_CBaseObject_IsOn##list##List, "IsOn" #list "List",     \
                       tolua_pushboolean(tolua_S, self->list##Node.member != 0))
#define TOLUA_DISABLE_tolua_get_CBaseObject_Usable_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_Usable_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_IsOnUsableList
SCRIPT_OBJECT_LIST_GETTERS(Usable)
#define TOLUA_DISABLE_tolua_get_CBaseObject_Targetable_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_Targetable_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_IsOnTargetableList
SCRIPT_OBJECT_LIST_GETTERS(Targetable)
#define TOLUA_DISABLE_tolua_get_CBaseObject_Update_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_Update_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_IsOnUpdateList
SCRIPT_OBJECT_LIST_GETTERS(Update)
#define TOLUA_DISABLE_tolua_get_CBaseObject_Animated_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_Animated_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_IsOnAnimatedList
SCRIPT_OBJECT_LIST_GETTERS(Animated)
#define TOLUA_DISABLE_tolua_get_CBaseObject_Temporary_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_Temporary_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_IsOnTemporaryList
SCRIPT_OBJECT_LIST_GETTERS(Temporary)
#define TOLUA_DISABLE_tolua_get_CBaseObject_Fliers_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_Fliers_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_IsOnFliersList
SCRIPT_OBJECT_LIST_GETTERS(Fliers)
#define TOLUA_DISABLE_tolua_get_CBaseObject_Noticeable_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_Noticeable_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseObject_IsOnNoticeableList
SCRIPT_OBJECT_LIST_GETTERS(Noticeable)

// Relative placement always answers two numbers: without a starting angle the call goes on with
// 0, and a call that fits neither form raises the member's argument error.
#define SCRIPT_PLACEMENT_WITHOUT_ANGLE(function, withAngle, pointCheck)                      \
  static int withAngle(lua_State* tolua_S);                                                 \
  static int function(lua_State* tolua_S) {                                                 \
    tolua_Error tolua_err;                                                                  \
    if (lua_gettop(tolua_S) == 3) {                                                         \
      lua_pushnumber(tolua_S, 0);                                                           \
      return withAngle(tolua_S);                                                            \
    }                                                                                       \
    if (!tolua_isusertype(tolua_S, 1, "const CBaseObject", 0, &tolua_err) || pointCheck ||  \
        !tolua_isnumber(tolua_S, 3, 0, &tolua_err) || !tolua_isnumber(tolua_S, 4, 0, &tolua_err) || \
        !tolua_isnoobj(tolua_S, 5, &tolua_err))                                             \
      tolua_error(tolua_S, "#ferror in function 'Get2ndObjectPosition'.", &tolua_err);      \
    return 0;                                                                               \
  }
#define TOLUA_DISABLE_tolua_ObjectsPackage_CBaseObject_Get2ndObjectPosition00
SCRIPT_PLACEMENT_WITHOUT_ANGLE(tolua_ObjectsPackage_CBaseObject_Get2ndObjectPosition00,
                               tolua_ObjectsPackage_CBaseObject_Get2ndObjectPosition01,
                               !tolua_isusertype(tolua_S, 2, "const CBaseObject", 0, &tolua_err))
#define TOLUA_DISABLE_tolua_ObjectsPackage_CBaseObject_Get2ndObjectPositionV00
SCRIPT_PLACEMENT_WITHOUT_ANGLE(
    tolua_ObjectsPackage_CBaseObject_Get2ndObjectPositionV00,
    tolua_ObjectsPackage_CBaseObject_Get2ndObjectPositionV01,
    (tolua_isvaluenil(tolua_S, 2, &tolua_err) ||
     !tolua_isusertype(tolua_S, 2, "const CVector3", 0, &tolua_err)))

// Mesh objects. A start of nil is the current game time; a nil shader or shadow template name
// names nothing, so nothing changes; a material past the mesh's count is none of its own.
inline int ScriptActivateAnimation(CMeshObject* o, const char* name, int flags,
                                   const char* secondName, const CGameTime* start) {
  // The start is a pointer because null has to mean "no start given"; the clock is then read at
  // the moment of the call.
  return o->ActivateAnimation(name, flags, secondName, start ? *start : gGlobalTimer.GetTime());
}
inline void ScriptUseShadow(CMeshObject* o, const char* templateFile) {
  // Only a null name is held back. An empty one is not null and goes on to the engine.
  if (templateFile) o->UseShadow(templateFile);
}
inline void ScriptSetShaderByRange(CMeshObject* o, const char* shader, int first, int last,
                                   bool flag) {
  // A reversed range such as 5 to 3 is dropped here, while equal bounds such as 3 to 3 are passed
  // on.
  if (shader && first <= last) o->SetShaderByRange(shader, first, last, flag);
}
inline void ScriptDisableMaterial(CMeshObject* o, int material, bool disable) {
  // Valid indices run from 0 to the count less one: a mesh with 3 materials takes 0, 1 and 2, and
  // one with none takes no index at all.
  if (material >= 0 && material < o->GetMaterialCount()) o->DisableMaterial(material, disable);
}

// The list name is pasted into the function names, the message text and the field: Platforms gives
// tolua_get_CMeshObject_Platforms_prev_ptr, "Platforms_prev" and PlatformsNode.prev. The outer
// macro reads self as a CBaseObject, so the cast to CMeshObject has to start from there. That cast
// checks nothing at run time, so these getters belong on CMeshObject and classes derived from it.
// A null neighbour reaches the script as nil.
#define SCRIPT_MESH_LIST_GETTERS(list)                                                   \
  SCRIPT_OBJECT_GETTER(tolua_get_CMeshObject_##list##_prev_ptr, #list "_prev",          \
                       tolua_pushusertype(tolua_S, static_cast<CMeshObject*>(self)->list##Node.prev, \
                                          "CMeshObject"))                                \
  SCRIPT_OBJECT_GETTER(tolua_get_CMeshObject_##list##_next_ptr, #list "_next",          \
                       tolua_pushusertype(tolua_S, static_cast<CMeshObject*>(self)->list##Node.next, \
                                          "CMeshObject"))                                \
  SCRIPT_OBJECT_GETTER(tolua_get_CMeshObject_IsOn##list##List, "IsOn" #list "List",     \
                       tolua_pushboolean(tolua_S,                                        \
                                         static_cast<CMeshObject*>(self)->list##Node.member != 0))
#define TOLUA_DISABLE_tolua_get_CMeshObject_DCMeshes_prev_ptr
#define TOLUA_DISABLE_tolua_get_CMeshObject_DCMeshes_next_ptr
#define TOLUA_DISABLE_tolua_get_CMeshObject_IsOnDCMeshesList
// Defines three functions, so a list added here needs all three defines above it; a missing one
// would leave two definitions of the same getter.
SCRIPT_MESH_LIST_GETTERS(DCMeshes)
#define TOLUA_DISABLE_tolua_get_CMeshObject_Platforms_prev_ptr
#define TOLUA_DISABLE_tolua_get_CMeshObject_Platforms_next_ptr
#define TOLUA_DISABLE_tolua_get_CMeshObject_IsOnPlatformsList
SCRIPT_MESH_LIST_GETTERS(Platforms)
