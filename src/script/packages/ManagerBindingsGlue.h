// What the generated objects package calls for the object and template managers, the free-space
// map and the two distance functions. Included by the generated code only.
//
// The wrappers add what is theirs: copies of a whole map or aiming record on assignment, the
// list heads, the template slots read directly (nil outside the used slots), the map's points
// taken from script vectors, and a refusal of nil where a distance has nothing to measure.
#pragma once

#include <string>

#include "navigation/FreeSpaceMap.h"
#include "script/GeneratedBinding.h"
#include "world/objects/BaseObject.h"
#include "world/math/BoundingBox.h"
#include "world/manager/ObjectManager.h"
#include "world/math/OctBox.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"
#include "world/templates/TemplatePlug.h"

// ---- CObjectManager ----

// The manager's map: its own, or the one handed down; nil while it has none.
#define TOLUA_DISABLE_tolua_get_CObjectManager_fsmap
// With the TOLUA_DISABLE macro above defined, the generated code leaves out its own function and
// registers this one by name, so the name and signature have to stay as tolua spells them. The
// same goes for the other such pairs below.
static int tolua_get_CObjectManager_fsmap(lua_State* tolua_S) {
  auto* self = static_cast<CObjectManager*>(tolua_tousertype(tolua_S, 1, 0));
  if (!self) tolua_error(tolua_S, "invalid 'self' in accessing variable 'fsmap'", NULL);
  // The pointer itself goes to the script, not a copy, so what a script does to the value is done
  // to the manager's current map.
  tolua_pushusertype(tolua_S, self->FreeSpaceMap, "CFreeSpaceMap");
  return 1;
}
// A record variable's assignment: the manager and the source record, or the variable's error.
template <class T>
const T* ScriptAssignedRecord(lua_State* L, const char* variable, const char* type,
                              CObjectManager** manager) {
  *manager = static_cast<CObjectManager*>(tolua_tousertype(L, 1, 0));
  tolua_Error err;
  // tolua_error leaves by a Lua error and does not return, so past this test the manager is set
  // and the setters use it unchecked. The same holds for the source record after the error below.
  if (!*manager) {
    const std::string text = std::string("invalid 'self' in accessing variable '") + variable + "'";
    tolua_error(L, text.c_str(), NULL);
  }
  const T* source = nullptr;
  // Nil is refused first, because the user type test would accept it as an object pointer without
  // an object. Only a value that passes both tests is read, so source stays null for nil and for a
  // foreign type.
  if (!tolua_isvaluenil(L, 2, &err) && ScriptIsUserType(L, 2, type, 0, &err))
    source = static_cast<const T*>(tolua_tousertype(L, 2, 0));
  if (!source) tolua_error(L, "#vinvalid type in variable assignment.", &err);
  return source;
}

// Assigning copies the whole map into the manager's; a map assigned to itself stays.
#define TOLUA_DISABLE_tolua_set_CObjectManager_fsmap
static int tolua_set_CObjectManager_fsmap(lua_State* tolua_S) {
  CObjectManager* self = nullptr;
  // A refused value raises here, before the code below allocates a map or changes a pointer, so a
  // failed assignment leaves the manager as it was.
  const auto* source =
      ScriptAssignedRecord<CFreeSpaceMap>(tolua_S, "fsmap", "CFreeSpaceMap", &self);
  // The copy needs a map to land in. With no current map the manager's own becomes current, and it
  // is allocated only if there is none yet. If a map is already current, even one handed down, the
  // copy overwrites that map in place and its other users see the change.
  if (!self->FreeSpaceMap) {
    if (!self->OwnFreeSpaceMap) self->OwnFreeSpaceMap = new CFreeSpaceMap;
    self->FreeSpaceMap = self->OwnFreeSpaceMap;
  }
  *self->FreeSpaceMap = *source;
  return 0;
}

// The aiming record is copied whole; a record assigned to itself stays.
inline void ScriptCopyTargetter(CTargetter& to, const CTargetter& from) {
  if (&to == &from) return;
  // The members are listed one by one, so a member added to CTargetter has to be added here as
  // well; otherwise an assignment from a script keeps the manager's old value of it without any
  // error.
  to.validTarget = from.validTarget;
  to.plane = from.plane;
  to.aimPoint = from.aimPoint;
  to.target = from.target;
  to.mTarget = from.mTarget;
  to.ray = from.ray;
  to.matrix = from.matrix;
  to.tmatrix = from.tmatrix;
  to.triangle = from.triangle;
  to.aimFrame = from.aimFrame;
  to.info = from.info;
  to.IntersectDead = from.IntersectDead;
  to.IsVisible = from.IsVisible;
  to.PosX = from.PosX;
  to.PosY = from.PosY;
  to.CurrentAccuracy = from.CurrentAccuracy;
  to.MinAccuracy = from.MinAccuracy;
  to.MaxAccuracy = from.MaxAccuracy;
  to.CriticalHitMode = from.CriticalHitMode;
  to.SilentAttackMode = from.SilentAttackMode;
}
#define TOLUA_DISABLE_tolua_set_CObjectManager_Targetter
static int tolua_set_CObjectManager_Targetter(lua_State* tolua_S) {
  CObjectManager* self = nullptr;
  const auto* source = ScriptAssignedRecord<CTargetter>(tolua_S, "Targetter", "CTargetter", &self);
  ScriptCopyTargetter(self->Targetter, *source);
  return 0;
}

// The scene root is a CScene to scripts, whatever script class its template names.
#define TOLUA_DISABLE_tolua_ObjectsPackage_CObjectManager_GetScene00
static int tolua_ObjectsPackage_CObjectManager_GetScene00(lua_State* tolua_S) {
  tolua_Error tolua_err;
  // The 0 makes the first argument required, and tolua_isnoobj fails as soon as a second one
  // exists, even an explicit nil. So manager:GetScene() passes and manager:GetScene(nil) raises
  // the error.
  if (!tolua_isusertype(tolua_S, 1, "CObjectManager", 0, &tolua_err) ||
      !tolua_isnoobj(tolua_S, 2, &tolua_err))
    tolua_error(tolua_S, "#ferror in function 'GetScene'.", &tolua_err);
  auto* self = static_cast<CObjectManager*>(tolua_tousertype(tolua_S, 1, 0));
  // The type test above lets a nil through, so the pointer needs this test of its own before it is
  // used.
  if (!self) tolua_error(tolua_S, "invalid 'self' in function 'GetScene'", NULL);
  PushGameObject(tolua_S, self->GetScene(), "CScene");
  return 1;
}

// The object joins at the head of the list, once.
inline void ScriptAddObjectToNoticeableList(CObjectManager* m, CBaseObject* object) {
  // An object already on the list keeps its place, since this returns before the move: with A, B,
  // C listed, adding B changes nothing, while adding D gives D, A, B, C. Nil is ignored without an
  // error.
  if (!object || m->IsOnNoticeableList(object)) return;
  m->AddObjectToNoticeableList(object);
  // The object has to be on the list before it can be moved; the move puts it at the head
  // whichever end the add uses.
  m->MoveNoticeableListObjectToFront(object);
}
inline void ScriptRemoveObjectFromNoticeableList(CObjectManager* m, CBaseObject* object) {
  if (object) m->RemoveObjectFromNoticeableList(object);
}

// The heads and tails of the manager's lists; each object goes under its own script class.
#define SCRIPT_MANAGER_LIST_END(list, end)                                                   \
  static int tolua_get_CObjectManager_##list##_##end##_ptr(lua_State* tolua_S) {           \
    auto* self = static_cast<CObjectManager*>(tolua_tousertype(tolua_S, 1, 0));            \
    if (!self)                                                                             \
      tolua_error(tolua_S, "invalid 'self' in accessing variable '" #list "_" #end "'", NULL); \
    tolua_pushusertype(tolua_S, static_cast<CBaseObject*>(self->list.end), "CBaseObject"); \
    return 1;                                                                              \
  }
// Makes the getters for both ends of one list. A macro cannot contain a #define, so the two
// TOLUA_DISABLE lines have to be written out before each use, and a new list needs all three
// lines.
#define SCRIPT_MANAGER_LIST(list)      \
  SCRIPT_MANAGER_LIST_END(list, first) \
  SCRIPT_MANAGER_LIST_END(list, last)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Usable_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Usable_last_ptr
// This makes tolua_get_CObjectManager_Usable_first_ptr and its _last_ptr twin, whose errors name
// 'Usable_first' and 'Usable_last'. The cast to CBaseObject* matters because tolua keeps only an
// untyped address: the conversion has to happen while the compiler still knows the pointer's type.
// A null end reaches the script as nil.
SCRIPT_MANAGER_LIST(Usable)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Targetable_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Targetable_last_ptr
SCRIPT_MANAGER_LIST(Targetable)
#define TOLUA_DISABLE_tolua_get_CObjectManager_PlayerCharacters_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_PlayerCharacters_last_ptr
SCRIPT_MANAGER_LIST(PlayerCharacters)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Fliers_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Fliers_last_ptr
SCRIPT_MANAGER_LIST(Fliers)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Noticeable_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Noticeable_last_ptr
SCRIPT_MANAGER_LIST(Noticeable)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Characters_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Characters_last_ptr
SCRIPT_MANAGER_LIST(Characters)
#define TOLUA_DISABLE_tolua_get_CObjectManager_TestBoxes_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_TestBoxes_last_ptr
SCRIPT_MANAGER_LIST(TestBoxes)
#define TOLUA_DISABLE_tolua_get_CObjectManager_MoveableTestBoxes_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_MoveableTestBoxes_last_ptr
SCRIPT_MANAGER_LIST(MoveableTestBoxes)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Flags_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Flags_last_ptr
SCRIPT_MANAGER_LIST(Flags)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Items_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Items_last_ptr
SCRIPT_MANAGER_LIST(Items)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Paths_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Paths_last_ptr
SCRIPT_MANAGER_LIST(Paths)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Temporary_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Temporary_last_ptr
SCRIPT_MANAGER_LIST(Temporary)
#define TOLUA_DISABLE_tolua_get_CObjectManager_DCMeshes_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_DCMeshes_last_ptr
SCRIPT_MANAGER_LIST(DCMeshes)
#define TOLUA_DISABLE_tolua_get_CObjectManager_Platforms_first_ptr
#define TOLUA_DISABLE_tolua_get_CObjectManager_Platforms_last_ptr
SCRIPT_MANAGER_LIST(Platforms)

// ---- CTemplateManager ----

inline void ScriptGetTemplate(CTemplateManager* m, int index) { m->GetTemplate(index); }

// The slot readers: a placeholder and a template keep the kind, the internal name and the file
// name alike. Outside the used slots there is nothing to read: nil.
#define SCRIPT_TEMPLATE_SLOT_READER(function, name, push)                                  \
  static int function(lua_State* tolua_S) {                                                \
    tolua_Error tolua_err;                                                                 \
    if (!tolua_isusertype(tolua_S, 1, "CTemplateManager", 0, &tolua_err) ||                \
        !tolua_isnumber(tolua_S, 2, 0, &tolua_err) || !tolua_isnoobj(tolua_S, 3, &tolua_err)) \
      tolua_error(tolua_S, "#ferror in function '" name "'.", &tolua_err);                 \
    auto* self = static_cast<CTemplateManager*>(tolua_tousertype(tolua_S, 1, 0));          \
    if (!self) tolua_error(tolua_S, "invalid 'self' in function '" name "'", NULL);        \
    const double index = tolua_tonumber(tolua_S, 2, 0);                                    \
    const CTemplatePlug* slot =                                                            \
        index >= 0 && index < self->GetCount() ? self->GetSlot(int(index)) : nullptr;      \
    if (!slot) {                                                                           \
      lua_pushnil(tolua_S);                                                                \
    } else {                                                                               \
      push;                                                                                \
    }                                                                                      \
    return 1;                                                                              \
  }
#define TOLUA_DISABLE_tolua_ObjectsPackage_CTemplateManager_GetTemplateType00
// The index stays a double until it has passed the range test, so a huge number or NaN never
// reaches the conversion to int. With ten slots in use, 9.5 reads slot 9, while 10, -0.5 and NaN
// give nil. The push argument is pasted into the branch where slot is set, so it may use slot
// unchecked. The cast to uint32_t keeps a kind with its top bit set positive in Lua: 0x80000000
// arrives as 2147483648.
SCRIPT_TEMPLATE_SLOT_READER(tolua_ObjectsPackage_CTemplateManager_GetTemplateType00,
                            "GetTemplateType",
                            tolua_pushnumber(tolua_S, lua_Number(uint32_t(slot->Type))))
#define TOLUA_DISABLE_tolua_ObjectsPackage_CTemplateManager_GetTemplateFileName00
SCRIPT_TEMPLATE_SLOT_READER(tolua_ObjectsPackage_CTemplateManager_GetTemplateFileName00,
                            "GetTemplateFileName",
                            lua_pushstring(tolua_S, slot->FilePath.c_str()))
#define TOLUA_DISABLE_tolua_ObjectsPackage_CTemplateManager_GetTemplateName00
SCRIPT_TEMPLATE_SLOT_READER(tolua_ObjectsPackage_CTemplateManager_GetTemplateName00,
                            "GetTemplateName", lua_pushstring(tolua_S, slot->Name))

// ---- CFreeSpaceMap ----

inline Vector ScriptMapPoint(const CVector3& v) { return Vector(v.x, v.y, v.z, 1); }

// Neither this nor the map functions below test m, so the caller has to refuse a nil map first.
inline float ScriptGetHeightAt(const CFreeSpaceMap* m, const CVector3& point, Vector& hit,
                               int flags, CBaseCharacterObject* character) {
  // hit goes on by address, so whatever the map writes lands in the caller's vector. Nothing here
  // sets it beforehand: if the map leaves it alone, it keeps the value the caller passed in.
  return m->GetHeightAt(ScriptMapPoint(point), &hit, flags, character);
}
inline int ScriptIntersectLine(const CFreeSpaceMap* m, const CVector3& from, const CVector3& to,
                               float& fraction, Vector& hit, int flags, COctBox* cells,
                               CBaseCharacterObject* mover, CBaseObject* skip1,
                               CBaseObject* skip2) {
  return m->IntersectLine(ScriptMapPoint(from), ScriptMapPoint(to), &fraction, &hit, flags, cells,
                          mover, skip1, skip2);
}
// The script gives no point of its own: the target's aim point is used.
inline bool ScriptIsLineOfSight(const CFreeSpaceMap* m, CBaseCharacterObject* viewer,
                                CBaseObject* target, int flags) {
  return m->IsLineOfSight(viewer, target, flags, nullptr);
}
// The material comes back as the unsigned byte the map keeps.
inline int ScriptIntersectBox(const CFreeSpaceMap* m, const CVector3& from,
                              const CBoundingBox& box, const CVector3& to,
                              const CBoundingBox& endBox, float& fraction, Vector& hit,
                              int& material, int flags, CBaseCharacterObject* mover,
                              CBaseObject* skip1, CBaseObject* skip2) {
  // The map writes one byte, so it gets a byte of its own; the address of the int would let it
  // change only part of that value. The narrowing keeps the low eight bits: 300 goes in as 44 and
  // -1 as 255.
  uint8_t byte = uint8_t(material);
  const int result = m->IntersectBox(ScriptMapPoint(from), box, ScriptMapPoint(to), endBox,
                                     &fraction, &hit, &byte, flags, mover, skip1, skip2);
  // Stored whatever the result, so the caller's number ends up between 0 and 255 even when the map
  // leaves the byte alone.
  material = byte;
  return result;
}
inline bool ScriptFits(const CFreeSpaceMap* m, const CBoundingBox& box, int flags,
                       CBaseCharacterObject* mover, CBaseObject* skip1, CBaseObject* skip2) {
  return m->Fits(box, flags, mover, skip1, skip2);
}
inline int ScriptIntersectCharacterTileBox(const CFreeSpaceMap* m,
                                           const CBaseCharacterObject* character,
                                           const CVector3& from, const CVector3& to,
                                           CVector3& result, Vector& hit, int flags,
                                           CBaseObject* skip1, CBaseObject* skip2) {
  // The position starts from the caller's result, so if the map does not write it, the same
  // coordinates are copied back below rather than an unset vector.
  Vector position = ScriptMapPoint(result);
  const int kind = m->IntersectCharacterTileBox(character, ScriptMapPoint(from),
                                                ScriptMapPoint(to), &position, &hit, flags,
                                                skip1, skip2);
  // result is written only after the call, and from and to were converted to copies before it, so
  // a script can pass one vector as both the start and the result.
  result = CVector3(position);
  return kind;
}
inline bool ScriptFits_TileOnly(const CFreeSpaceMap* m, const COctBox& cells, int flags,
                                CBaseCharacterObject* mover, CBaseObject* skip1,
                                CBaseObject* skip2) {
  return m->Fits_TileOnly(cells, flags, mover, skip1, skip2);
}
inline bool ScriptGetValidTile(const CFreeSpaceMap* m, COctElement& cell, const COctBox& cells,
                               int count, int flags, CBaseCharacterObject* mover,
                               CBaseObject* skip1, CBaseObject* skip2) {
  // count stands before flags here, and the flying variant below has no count. Both are plain
  // ints, so swapping them would compile without complaint.
  return m->GetValidTile(&cell, cells, count, flags, mover, skip1, skip2);
}
inline bool ScriptGetValidTile_Flying(const CFreeSpaceMap* m, COctElement& cell,
                                      const COctBox& cells, int flags,
                                      CBaseCharacterObject* mover, CBaseObject* skip1,
                                      CBaseObject* skip2) {
  return m->GetValidTile_Flying(cell, cells, flags, mover, skip1, skip2);
}
inline bool ScriptIsFreeTileLine(const CFreeSpaceMap* m, const COctElement& from,
                                 const COctElement& to) {
  // The map's last argument is fixed at false, so a script cannot choose it through this function.
  return m->IsFreeTileLine(from, to, false);
}
inline bool ScriptFindNearestWall(const CFreeSpaceMap* m, const CVector3& point,
                                  CVector3& wall) {
  Vector found = ScriptMapPoint(wall);
  const bool any = m->FindNearestWall(ScriptMapPoint(point), &found);
  // The assignment does not depend on any, so a script has to go by the returned bool, not by
  // whether wall changed.
  wall = CVector3(found);
  return any;
}
inline void ScriptSetMark(CFreeSpaceMap* m, const CVector3& from, const CVector3& to, bool mark) {
  m->SetMark(ScriptMapPoint(from), ScriptMapPoint(to), mark);
}

// ---- distance and combatDistance ----

// A nil object passes the type test but gives nothing to measure: the argument error.
#define SCRIPT_OBJECT_DISTANCE(function, name, measure)                                    \
  static int function(lua_State* tolua_S) {                                                \
    tolua_Error tolua_err;                                                                 \
    if (!tolua_isusertype(tolua_S, 1, "CBaseObject", 0, &tolua_err) ||                     \
        !tolua_isusertype(tolua_S, 2, "CBaseObject", 0, &tolua_err) ||                     \
        !tolua_isnoobj(tolua_S, 3, &tolua_err))                                            \
      tolua_error(tolua_S, "#ferror in function '" name "'.", &tolua_err);                 \
    const auto* a = static_cast<const CBaseObject*>(tolua_tousertype(tolua_S, 1, 0));      \
    const auto* b = static_cast<const CBaseObject*>(tolua_tousertype(tolua_S, 2, 0));      \
    if (!a || !b) {                                                                        \
      tolua_err.index = a ? 2 : 1;                                                         \
      tolua_err.array = 0;                                                                 \
      tolua_err.type = "CBaseObject";                                                      \
      tolua_error(tolua_S, "#ferror in function '" name "'.", &tolua_err);                 \
    }                                                                                      \
    tolua_pushnumber(tolua_S, lua_Number(measure(a, b)));                                  \
    return 1;                                                                              \
  }
#define TOLUA_DISABLE_tolua_ObjectsPackage_distance00
// Both arguments can pass the type tests as nil, and then tolua_err names no failed argument, so
// the macro fills it in by hand: the #f message is built from its index, array and type.
// distance(obj, nil) reports argument 2; with both nil, argument 1 is reported, since a is looked
// at first. name has to be a string literal, because it is joined to the text around it.
SCRIPT_OBJECT_DISTANCE(tolua_ObjectsPackage_distance00, "distance", CBaseObject::distance)
#define TOLUA_DISABLE_tolua_ObjectsPackage_combatDistance00
SCRIPT_OBJECT_DISTANCE(tolua_ObjectsPackage_combatDistance00, "combatDistance",
                       CBaseObject::combatDistance)
