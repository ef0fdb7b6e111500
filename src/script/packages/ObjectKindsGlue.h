// What the generated objects package calls for the characters, the other object kinds, the scene
// and the scene iterator. Included by the generated code only.
//
// The wrappers add what is theirs: the character's centre, the five results of the stimulus
// query as views into the character, the animation-set default, the range checks of the two
// indexed members, and the views a writable variable hands out, tied to the life of its object.
#pragma once

#include <cstdint>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "mesh/animation/EventNames.h"
#include "visuals/ParticleSystemObject.h"
#include "world/objects/CameraObject.h"
#include "world/objects/FlagObject.h"
#include "world/objects/ItemObject.h"
#include "world/objects/LightObject.h"
#include "world/objects/PathObject.h"
#include "world/scene/Scene.h"
#include "world/scene/SceneIterator.h"
#include "world/objects/TestBoxObject.h"
#include "characters/WeaponModuleObject.h"

// A writable variable of a value type hands out the object's own field under the plain type, so
// changes through it change the object; the view reads as null once the object is gone.
#define SCRIPT_FIELD_VIEW_GETTER(Class, field, type)                                        \
  static int tolua_get_##Class##_##field(lua_State* tolua_S) {                              \
    auto* self = static_cast<Class*>(static_cast<CBaseObject*>(tolua_tousertype(tolua_S, 1, 0))); \
    if (!self) tolua_error(tolua_S, "invalid 'self' in accessing variable '" #field "'", NULL); \
    PushObjectView(tolua_S, &self->field, type, self);                                      \
    return 1;                                                                               \
  }
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_CurrentMovementModePhaseTime
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, CurrentMovementModePhaseTime, "CGameTime")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_CurrentMovementModeStartDir
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, CurrentMovementModeStartDir, "CVector3")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_CurrentMovementModeEndDir
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, CurrentMovementModeEndDir, "CVector3")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_CurrentVelocity
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, CurrentVelocity, "CVector3")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_CurrentAcceleration
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, CurrentAcceleration, "CVector3")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_AdditionalVelocity
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, AdditionalVelocity, "CVector3")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_LastTimeSeenPlayer
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, LastTimeSeenPlayer, "CGameTime")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_LastTimeNotificated
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, LastTimeNotificated, "CGameTime")
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_MapColor
SCRIPT_FIELD_VIEW_GETTER(CBaseCharacterObject, MapColor, "Vector")
#define TOLUA_DISABLE_tolua_get_CScene_BackgroundColor
SCRIPT_FIELD_VIEW_GETTER(CScene, BackgroundColor, "Vector")

// The neighbours on a list of the object manager, under their script class names.
#define SCRIPT_KIND_LIST_GETTERS(Class, list)                                               \
  SCRIPT_OBJECT_GETTER(tolua_get_##Class##_##list##_prev_ptr, #list "_prev",               \
                       tolua_pushusertype(tolua_S, static_cast<Class*>(self)->list##Node.prev, \
                                          #Class))                                         \
  SCRIPT_OBJECT_GETTER(tolua_get_##Class##_##list##_next_ptr, #list "_next",               \
                       tolua_pushusertype(tolua_S, static_cast<Class*>(self)->list##Node.next, \
                                          #Class))
#define SCRIPT_KIND_LIST_MEMBERSHIP(Class, list)                                            \
  SCRIPT_OBJECT_GETTER(tolua_get_##Class##_IsOn##list##List, "IsOn" #list "List",           \
                       tolua_pushboolean(tolua_S, static_cast<Class*>(self)->list##Node.member != 0))
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_Characters_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_Characters_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_IsOnCharactersList
SCRIPT_KIND_LIST_GETTERS(CBaseCharacterObject, Characters)
SCRIPT_KIND_LIST_MEMBERSHIP(CBaseCharacterObject, Characters)
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_PlayerCharacters_prev_ptr
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_PlayerCharacters_next_ptr
#define TOLUA_DISABLE_tolua_get_CBaseCharacterObject_IsOnPlayerCharactersList
SCRIPT_KIND_LIST_GETTERS(CBaseCharacterObject, PlayerCharacters)
SCRIPT_KIND_LIST_MEMBERSHIP(CBaseCharacterObject, PlayerCharacters)
#define TOLUA_DISABLE_tolua_get_CFlagObject_Flags_prev_ptr
#define TOLUA_DISABLE_tolua_get_CFlagObject_Flags_next_ptr
SCRIPT_KIND_LIST_GETTERS(CFlagObject, Flags)
#define TOLUA_DISABLE_tolua_get_CItemObject_Items_prev_ptr
#define TOLUA_DISABLE_tolua_get_CItemObject_Items_next_ptr
SCRIPT_KIND_LIST_GETTERS(CItemObject, Items)
#define TOLUA_DISABLE_tolua_get_CPathObject_Paths_prev_ptr
#define TOLUA_DISABLE_tolua_get_CPathObject_Paths_next_ptr
SCRIPT_KIND_LIST_GETTERS(CPathObject, Paths)
#define TOLUA_DISABLE_tolua_get_CTestBoxObject_TestBoxes_prev_ptr
#define TOLUA_DISABLE_tolua_get_CTestBoxObject_TestBoxes_next_ptr
SCRIPT_KIND_LIST_GETTERS(CTestBoxObject, TestBoxes)
#define TOLUA_DISABLE_tolua_get_CTestBoxObject_MoveableTestBoxes_prev_ptr
#define TOLUA_DISABLE_tolua_get_CTestBoxObject_MoveableTestBoxes_next_ptr
SCRIPT_KIND_LIST_GETTERS(CTestBoxObject, MoveableTestBoxes)

// The weapon an action mode uses is a mesh to scripts; only a weapon is taken, and nil clears it.
#define TOLUA_DISABLE_tolua_set_CBaseCharacterObject_CurrentActionModeWeapon_ptr
static int tolua_set_CBaseCharacterObject_CurrentActionModeWeapon_ptr(lua_State* tolua_S) {
  auto* self = static_cast<CBaseCharacterObject*>(
      static_cast<CBaseObject*>(tolua_tousertype(tolua_S, 1, 0)));
  tolua_Error tolua_err;
  if (!self)
    tolua_error(tolua_S, "invalid 'self' in accessing variable 'CurrentActionModeWeapon'", NULL);
  if (!tolua_isusertype(tolua_S, 2, "CMeshObject", 0, &tolua_err))
    tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
  auto* mesh = static_cast<CBaseObject*>(tolua_tousertype(tolua_S, 2, 0));
  auto* weapon = dynamic_cast<CWeaponObject*>(mesh);
  if (mesh && !weapon) {
    tolua_err.index = 2;
    tolua_err.array = 0;
    tolua_err.type = "CWeaponObject";
    tolua_error(tolua_S, "#vinvalid type in variable assignment.", &tolua_err);
  }
  self->CurrentActionModeWeapon = weapon;
  return 0;
}

// Characters. The weapon category comes as a number: the default 4294967295 is the all-ones
// integer, which the engine reads as -1, the weapon in hand's category.
inline float ScriptActivateAnimationByUniidIfDiff(CBaseCharacterObject* o, int mask, int uniid,
                                                  int flags, eventtype event, double category,
                                                  int step, int steps) {
  // A number no 32-bit category can hold stands for the default.
  const bool fits = category > -2147483649.0 && category < 4294967296.0;
  const int32_t id =
      fits ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(category))) : -1;
  return o->ActivateAnimationByUniidIfDiff(mask, uniid, flags, event, id, step, steps);
}
inline COctBox ScriptGetTileBoxV(const CBaseCharacterObject* o, const CVector3& at) {
  return o->GetTileBoxV(at);
}
inline CBoundingBox ScriptGetTileFormV(const CBaseCharacterObject* o, const CVector3& at) {
  return o->GetTileFormV(at);
}
// A dead character's centre is its mesh box's centre carried into the world by its location
// matrix; a living one's the centre of its collision box, already in the world.
inline CVector3 ScriptGetCharacterCenter(const CBaseCharacterObject* o) {
  CBoundingBox box;
  if (o->Dead) {
    o->GetMyBoundingBox(box);
    const CVector3 centre = box.GetCenter();
    return CVector3(o->locationMatrix * Vector(centre.x, centre.y, centre.z, 1));
  }
  o->GetTileForm(box);
  return box.GetCenter();
}
inline void ScriptStartMovement(CBaseCharacterObject* o, int mode, const CVector3& direction) {
  o->StartMovement(mode, Vector(direction));
}
inline void ScriptControlPlayerMovement(CBaseCharacterObject* o, const CVector3& point, float a,
                                        float b, int flags) {
  o->ControlPlayerMovement(Vector(point), a, b, flags);
}
inline CWeaponObject* ScriptGetCurrentWeapon(const CBaseCharacterObject* o) {
  return dynamic_cast<CWeaponObject*>(o->CurrentWeapon);
}
inline bool ScriptTakeItem(CBaseCharacterObject* o, CItemObject* item, bool separate,
                           float amount) {
  return o->TakeItem(item, separate, amount, nullptr);
}

// The modifier kinds are the eleven entries 0 to 10: another kind is an argument error, never
// an index past them.
#define TOLUA_DISABLE_tolua_ObjectsPackage_CBaseCharacterObject_StartDamageEffect00
static int tolua_ObjectsPackage_CBaseCharacterObject_StartDamageEffect00(lua_State* tolua_S) {
  tolua_Error tolua_err;
  if (!tolua_isusertype(tolua_S, 1, "CBaseCharacterObject", 0, &tolua_err) ||
      !tolua_isnumber(tolua_S, 2, 0, &tolua_err) || !tolua_isnumber(tolua_S, 3, 0, &tolua_err) ||
      !tolua_isnumber(tolua_S, 4, 0, &tolua_err) || !tolua_isnoobj(tolua_S, 5, &tolua_err))
    tolua_error(tolua_S, "#ferror in function 'StartDamageEffect'.", &tolua_err);
  auto* self = static_cast<CBaseCharacterObject*>(
      static_cast<CBaseObject*>(tolua_tousertype(tolua_S, 1, 0)));
  const int kind = static_cast<int>(tolua_tonumber(tolua_S, 2, 0));
  if (!self) tolua_error(tolua_S, "invalid 'self' in function 'StartDamageEffect'", NULL);
  if (kind < 0 || kind >= CBaseCharacterObject::kDamageModifiers)
    tolua_error(tolua_S, "#ferror in function 'StartDamageEffect'.", NULL);
  self->StartDamageEffect(kind, static_cast<float>(tolua_tonumber(tolua_S, 3, 0)),
                          static_cast<float>(tolua_tonumber(tolua_S, 4, 0)));
  return 0;
}

// Five results: the record's time and position as views into the character, the kind chosen,
// the source and the value. The values passed for the outputs are checked and not used; a kind
// without a record (outside 0 to 7) answers kind 0 and zero values.
#define TOLUA_DISABLE_tolua_ObjectsPackage_CBaseCharacterObject_GetLastTimeHeard00
static int tolua_ObjectsPackage_CBaseCharacterObject_GetLastTimeHeard00(lua_State* tolua_S) {
  tolua_Error tolua_err;
  if (!tolua_isusertype(tolua_S, 1, "CBaseCharacterObject", 0, &tolua_err) ||
      !tolua_isnumber(tolua_S, 2, 0, &tolua_err) ||
      !tolua_isusertype(tolua_S, 3, "CGameTime", 1, &tolua_err) ||
      !tolua_isusertype(tolua_S, 4, "CVector3", 1, &tolua_err) ||
      !tolua_isnumber(tolua_S, 5, 1, &tolua_err) ||
      !tolua_isusertype(tolua_S, 6, "CBaseObject", 1, &tolua_err) ||
      !tolua_isnumber(tolua_S, 7, 1, &tolua_err) || !tolua_isnoobj(tolua_S, 8, &tolua_err))
    tolua_error(tolua_S, "#ferror in function 'GetLastTimeHeard'.", &tolua_err);
  auto* self = static_cast<CBaseCharacterObject*>(
      static_cast<CBaseObject*>(tolua_tousertype(tolua_S, 1, 0)));
  const int kind = static_cast<int>(tolua_tonumber(tolua_S, 2, 0));
  if (!self) tolua_error(tolua_S, "invalid 'self' in function 'GetLastTimeHeard'", NULL);
  CGameTime* time = nullptr;
  CVector3* position = nullptr;
  int chosen = 0;
  CBaseObject* source = nullptr;
  float value = 0;
  self->GetLastTimeHeard(kind, time, position, chosen, source, value);
  PushObjectView(tolua_S, time, "CGameTime", self);
  PushObjectView(tolua_S, position, "CVector3", self);
  lua_pushnumber(tolua_S, chosen);
  tolua_pushusertype(tolua_S, source, "CBaseObject");
  lua_pushnumber(tolua_S, value);
  return 5;
}

// Trigger boxes: the scripts' points carry four floats, the shape test takes three.
inline bool ScriptIsInsideV(CTestBoxObject* o, const CVector3& point) {
  return o->IsInsideV(Vector(point));
}
inline bool ScriptIn(CTestBoxObject* o, const Vector& point) {
  return o->In(CVector3(point.x, point.y, point.z));
}
inline bool ScriptOut(CTestBoxObject* o, const Vector& point) {
  return o->Out(CVector3(point.x, point.y, point.z));
}

inline bool ScriptReloadAmmo(CWeaponObject* o, const char* ammunition) {
  return o->ReloadAmmo(ammunition, nullptr, false, false);
}
inline bool ScriptIsSpawning(CParticleSystemObject* o) { return o->particleSystem.Spawning; }

// Scripts read only the universal clock, while lights fade on the game clock: a start moves onto
// the game clock by the two clocks' present difference, so "now" stays now and a later start
// stays as much later.
inline CGameTime LightFadeStart(const CGameTime& universal) {
  return universal - gGlobalTimer.GetUniversalTime() + gGlobalTimer.GetTime();
}
inline void ScriptFadeV(CLightObject* o, const CGameTime& start, float duration,
                        const Vector& colour) {
  o->FadeV(LightFadeStart(start), duration, colour);
}
inline void ScriptFade(CLightObject* o, const CGameTime& start, float duration, float factor) {
  o->Fade(LightFadeStart(start), duration, factor);
}
