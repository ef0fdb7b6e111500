// The player's pointing: the aim ray and the accuracy it builds up, the automatic selection of the
// target and the object to use, and the cursor pick with its highlight.
//
// Objects held from one frame to the next (the selections, the hovered object) may have been
// deleted by a script meanwhile: they are asked of the registry before they are read.
#include <algorithm>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/CameraController.h"
#include "render/RenderPass.h"
#include "script/LuaSystem.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/BaseTemplate.h"
#include "world/EffectHooks.h"
#include "world/ObjectManager.h"
#include "world/Scene.h"
#include "characters/WeaponTemplate.h"

namespace {

// The aim ray's free-space-map flags: bullets against targetables, or, precisely, against the
// characters' and targetables' own triangles.
constexpr int kAimFlags = INTERSECT_TARGETABLE | INTERSECT_AS_BULLET;
constexpr int kPreciseAimFlags =
    kAimFlags | INTERSECT_PRECISE_CHARACTERS | 0x80000;  // 0x80000: targetables' own triangles
constexpr int kSightFlags = INTERSECT_AS_BULLET;
constexpr float kPickLength = 1000.0f;
constexpr float kPickSnapDistance = 5.0f;  // static geometry picks the nearest object this close
constexpr float kMarkerLift = 0.1f;        // the aim marker floats this far off the surface
constexpr double kEndlessSeconds = 2147483648.0;
constexpr int kCloseCombat = 1;  // weapon mode

// The pickup variants the selection tells apart.
constexpr int kPickupOnTouch = 1;
constexpr int kPickupEnemyForbidsUse = 3;
constexpr int kPickupOnTouchB = 4;
constexpr int kPickupOnTouchC = 5;

// The camera controller keeps its own copy of the targeting system, which scripts may change.
int TargettingSystem() {
  if (const CCameraController* control = CObjectManager::GameControl)
    return control->Settings.TargettingSystem;
  return CurrentGlobalFeel().Targetting_system;
}

const CWeaponTemplate* WeaponTemplateOf(const CBaseObject* weapon) {
  return weapon ? dynamic_cast<const CWeaponTemplate*>(weapon->Template) : nullptr;
}

float WeaponRange(const CBaseObject* weapon) {
  const CWeaponTemplate* t = WeaponTemplateOf(weapon);
  return t ? t->Range : 0.0f;
}

bool IsCarriedItem(const CBaseObject* o) {
  if (!(o->kind & OBJ_ITEM)) return false;
  const auto* item = dynamic_cast<const CItemObject*>(o);
  return item && (item->flags & 2);
}

bool IsDeadCharacter(const CBaseObject* o) {
  const auto* c =
      (o->kind & OBJ_CHARACTER) ? dynamic_cast<const CBaseCharacterObject*>(o) : nullptr;
  return c && c->Dead;
}

bool ManualTargettingOnly(const CBaseObject* o) {
  return o->Template && o->Template->Manual_targetting_only;
}

float PickupDistance(const CBaseObject* o) {
  return o->Template ? o->Template->Pickup_distance : 0;
}

// Below the object's own pickup distance when it has one, else below the default.
bool WithinPickup(const CBaseObject* o, float d, float fallback) {
  const float own = PickupDistance(o);
  return own > 0 ? d < own : d < fallback;
}

// The player's front sector: its template's front quarter, 90 degrees without one.
float FrontAngle(const CBaseCharacterObject& player) {
  const auto* t = player.CharacterTemplate();
  return t ? t->Front_quarter_angle : 90.0f;
}

// The weapon's aim times of the targeting system (all 0 for a weapon without its template).
struct sAimTimes {
  float base = 0, perUnit = 0, maximum = 0;
  float manualBase = 0;  // the manual base time, by which a decaying aim is wound back
  float decrease = 0;
  float minimalAccuracy = 0;
};

sAimTimes AimTimesOf(const CWeaponTemplate* t, bool manual) {
  sAimTimes times;
  if (!t) return times;
  times.base = manual ? t->Manual_time_to_aim : t->Time_to_aim;
  times.perUnit = manual ? t->Manual_time_to_aim_increase_per_distance_unit
                         : t->Time_to_aim_increase_per_distance_unit;
  times.maximum = manual ? t->Manual_max_time_to_aim : t->Max_time_to_aim;
  times.manualBase = t->Manual_time_to_aim;
  times.decrease = t->Manual_aim_decrease_time;
  times.minimalAccuracy = t->Minimal_accuracy;
  return times;
}

// Times come from template files and saved games: the conversions saturate rather than
// overflow.
int64_t SecondsToTicks(double seconds) {
  const double ticks = seconds * CGlobalTimer::GetFrequency();
  constexpr double kLimit = 4.0e18;
  if (!(ticks > -kLimit)) return int64_t(-kLimit);
  if (!(ticks < kLimit)) return int64_t(kLimit);
  return int64_t(ticks);
}

double SecondsBetween(int64_t later, int64_t earlier) {
  return (double(later) - double(earlier)) / CGlobalTimer::GetFrequency();
}

// A placement at the origin whose third axis is the given unit direction; the other two complete
// a right-handed frame, the first lying level where it can.
Matrix FrameAlong(const CVector3& origin, const CVector3& axis) {
  const CVector3 up = std::fabs(axis.y) < 0.99f ? CVector3(0, 1, 0) : CVector3(1, 0, 0);
  const CVector3 x = up.cross(axis).normalized();
  const CVector3 y = axis.cross(x);
  return Matrix(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, axis.x, axis.y, axis.z, 0, origin.x, origin.y,
                origin.z, 1);
}

// The candidate tests of the selection that decide whether the player may take an object as
// target: drawn in the game view, inside the front sector within the angle limit (the angle to
// *angle), and in sight.
struct sSelectionTests {
  CBaseCharacterObject& player;
  const CFreeSpaceMap* map;
  float frontAngle;

  bool InFront(const CBaseObject* o, float* angle) const {
    float a = 0;
    const bool front = player.Get2ndObjectPosition(o, frontAngle, &a) == 0;
    *angle = std::fabs(a);
    return front;
  }
  bool Sees(const CBaseObject* o, int flags) const {
    return !map || map->IsLineOfSight(&player, o, flags, nullptr);
  }
  bool Targetable(CBaseObject* o, float limit, float* angle) const {
    return o->IsVisible(RENDER_PASS_GAME, 2) && InFront(o, angle) && *angle < limit &&
           Sees(o, kSightFlags);
  }
  bool Usable(CBaseObject* o) const {
    float angle = 0;
    return o->IsVisible(RENDER_PASS_GAME, 2) && InFront(o, &angle) && Sees(o, 0);
  }
};

}  // namespace

float CObjectManager::CellDistance(const CBaseObject* a, const CBaseObject* b) {
  return CBaseObject::combatDistance(a, b);
}

float CObjectManager::BoxDistance(const CBaseObject* a, const CBaseObject* b) {
  CBoundingBox boxA, boxB;
  a->GetGlobalBB(boxA);
  b->GetGlobalBB(boxB);
  return boxA.MaxDistance(boxB);
}

void CObjectManager::UpdateTarget() {
  if (Targetter.aimFrame == int32_t(FrameCounter)) return;
  Targetter.aimFrame = int32_t(FrameCounter);

  CBaseCharacterObject* player = PlayerCharacters.first;
  CWeaponObject* weapon = player ? dynamic_cast<CWeaponObject*>(player->CurrentWeapon) : nullptr;
  const CWeaponTemplate* weaponTemplate = WeaponTemplateOf(weapon);
  const bool dialog = DialogCameraMode && *DialogCameraMode != 0;
  const bool active = player && !dialog && weapon && weapon->HasAmmo(player);
  const bool manual = TargettingSystem() == TS_MANUAL;
  Targetter.CurrentAccuracy = Targetter.MinAccuracy = Targetter.MaxAccuracy = 0;
  Targetter.IsVisible = active && manual;

  if (manual) {
    Targetter.validTarget = 0;
    auto* camera = dynamic_cast<GameCamera*>(gMainCamera);
    if (weapon && camera && FreeSpaceMap) {
      const CVector3 direction(camera->GetDirection());
      Targetter.ray = direction;
      const CVector3 start(camera->GetPosition());
      const float limit = gSceneMainFeel ? gSceneMainFeel->Aiming_limit : 1000.0f;
      const CVector3 end = start + direction * limit;
      int flags = CurrentGlobalFeel().Precise_targetting ? kPreciseAimFlags : kAimFlags;
      if (Targetter.IntersectDead) flags |= INTERSECT_DEAD;
      float t = 1;
      Vector plane(0, 0, 0, 0);
      const int code = FreeSpaceMap->IntersectLine(Vector(start), Vector(end), &t, &plane, flags,
                                                   nullptr, player, player, nullptr);
      Targetter.info = code;
      const CVector3 aim = start + (end - start) * t;
      if (code != CI_NONE && player->Get2ndObjectPositionV(Vector(aim), 180, nullptr) == 0) {
        CBaseObject* hit = FreeSpaceMap->GetIntersectingObject();
        const float distance =
            hit ? CellDistance(player, hit) : (CVector3(player->Position) - aim).length();
        if (distance <= (weaponTemplate ? weaponTemplate->Range : 0.0f)) {
          Targetter.validTarget = 1;
          Targetter.plane = plane;
          Targetter.aimPoint = aim;
          const CVector3 normal(plane.x, plane.y, plane.z);
          const CVector3 origin = aim + normal * kMarkerLift;
          Targetter.matrix = FrameAlong(origin, (-direction).normalized());
          Targetter.tmatrix = FrameAlong(origin, normal.normalized());
          // Scripts that kept the previous triangle let go of it: the record now tells of another.
          if (ScriptHost) ScriptHost->RemoveMate(&Targetter.triangle, "sRayShootTriangleInfo");
          Targetter.triangle = FreeSpaceMap->Context().TriangleInfo;
          Targetter.target = Targetter.mTarget = nullptr;
          if (code == CI_CHARACTER || code == CI_TARGETABLE) {
            Targetter.target = Targetter.mTarget = hit;
          } else if (code == CI_DCMESH) {
            Targetter.mTarget = hit;
          }
        }
      }
    }
  }

  const CGameTime now = gGlobalTimer.GetTime();
  auto restart = [&] {
    AimStart = now;
    AimObject = nullptr;
    AimProgress = 0;
    LastAimUpdate = CGlobalTimer::GetFrequencyTicks();
  };
  if (!active) {
    restart();
    return;
  }
  const sAimTimes w = AimTimesOf(weaponTemplate, manual);
  CBaseObject* aimed =
      manual ? (Targetter.validTarget ? Targetter.target : nullptr) : SelectedObject;
  if (aimed && aimed != AimObject) {
    AimStart = now;
    AimProgress = 0;
    AimObject = aimed;
  }
  if (!aimed) {
    // Manual aim lost: the progress decays for a while, so that finding the object again soon
    // continues from where it stood.
    const float decrease = manual ? w.decrease : 0.0f;
    if (AimObject && decrease > 0 && SecondsBetween(now.Value, LastAimUpdate) < decrease) {
      const float step = FrameElapsed ? *FrameElapsed : 0.0f;
      AimProgress = std::max(0.0f, AimProgress - std::min(1.0f, step / decrease));
      AimStart = now - CGameTime(SecondsToTicks(double(AimProgress) * w.manualBase));
      return;
    }
    restart();
    return;
  }

  const float d = CBaseObject::distance(player, aimed);
  float timeToAim = w.base;
  if (w.perUnit != 0) timeToAim += d * w.perUnit;
  if (w.maximum != 0) timeToAim = std::min(timeToAim, w.maximum);
  float progress = 1;
  if (timeToAim > 0)
    progress = std::clamp(float(SecondsBetween(now.Value, AimStart.Value) / timeToAim), 0.0f, 1.0f);
  progress = std::min(1.0f, std::max(progress, CurrentGlobalFeel().Min_targetter_accuracy / 100));
  AimProgress = progress;
  LastAimUpdate = now.Value;

  Targetter.MinAccuracy = w.minimalAccuracy;
  Targetter.MaxAccuracy = weapon->GetAccuracy(d);
  Targetter.CurrentAccuracy =
      Targetter.MaxAccuracy * progress + (1 - progress) * Targetter.MinAccuracy;
}

void CObjectManager::UpdateAutoSelection(const CGameTime& time) {
  CBaseCharacterObject* player = PlayerCharacters.first;
  if (!player) return;
  const CGlobalFeel& g = CurrentGlobalFeel();
  if (g.Constant_targetting) UpdateTarget();

  float close = g.Min_pickup_distance, far = close, use = close;
  const float enemy = g.Max_pickup_enemy_distance;
  float angleLimit = g.Max_targetter_angle_for_player;
  if (player->CurrentWeapon) {
    const float range = WeaponRange(player->CurrentWeapon);
    if (player->GetCurrentWeaponMode() == kCloseCombat) {
      close = range;
      far = 0;
    } else {
      close = 0;
      far = range;
      angleLimit = 180;
    }
    if (g.Pickup_system == kPickupOnTouch) use = 0;
  }
  float bestUse = std::max(enemy, use);
  float bestTarget = std::max(close, far);

  // A selection deleted without its delete event is only forgotten, never read.
  if (SelectedObject && (!Registry.IsAlive(SelectedObject) || !SelectedObject->enabled ||
                         IsCarriedItem(SelectedObject) || IsDeadCharacter(SelectedObject)))
    SelectedObject = nullptr;
  if (SelectedItem &&
      (!Registry.IsAlive(SelectedItem) || !SelectedItem->enabled || IsCarriedItem(SelectedItem)))
    SelectedItem = nullptr;

  const sSelectionTests tests{*player, FreeSpaceMap, FrontAngle(*player)};
  if (close > 0 && SelectedObject) {
    CBaseObject* kept = SelectedObject;
    const bool usableMesh = IsOnUsableList(kept) && (kept->kind & OBJ_MESH);
    const float d = usableMesh ? BoxDistance(player, kept) : CellDistance(player, kept);
    float angle = 0;
    if (d <= close && tests.InFront(kept, &angle) && angle <= g.Max_targetter_angle_for_player &&
        kept->IsVisible(RENDER_PASS_GAME, 2) && tests.Sees(kept, kSightFlags))
      return;
  }
  SelectedObject = SelectedItem = nullptr;

  // Whether an object at distance d may become the target by the ranges left.
  auto targetCandidate = [&](const CBaseObject* o, float d, bool byUse) {
    return (byUse && use > 0 && d < bestTarget && WithinPickup(o, d, use)) ||
           (far > 0 && d < bestTarget && d < far) || (close > 0 && d < close);
  };
  CBaseObject* target = nullptr;
  auto consider = [&](CBaseObject* o, float d, bool byUse) {
    float angle = 0;
    if (!targetCandidate(o, d, byUse) || !tests.Targetable(o, angleLimit, &angle)) return;
    bestTarget = d;
    angleLimit = angle;
    target = o;
  };

  bool useForbidden = false;
  if (close > 0 || far > 0 || use > 0) {
    for (CBaseCharacterObject* c = Characters.first; c; c = c->CharactersNode.next) {
      if (c->Dead || !c->enabled || IsOnPlayerCharactersList(c) || ManualTargettingOnly(c))
        continue;
      const float d = CellDistance(player, c);
      if (g.Pickup_system == kPickupEnemyForbidsUse && d < enemy && tests.Sees(c, kSightFlags))
        useForbidden = true;
      consider(c, d, true);
    }
  }

  if (use > 0 && !useForbidden) {
    for (CBaseObject* o = Usable.first; o; o = o->UsableNode.next) {
      if (!o->enabled || !(o->kind & OBJ_MESH) || IsCarriedItem(o)) continue;
      const float d = BoxDistance(player, o);
      if (d < bestUse && WithinPickup(o, d, use) && tests.Usable(o)) {
        bestUse = d;
        SelectedItem = o;
      }
    }
  }
  if (useForbidden) use = 0;

  if (far > 0 || close > 0) {
    for (CBaseObject* o = Targetable.first; o; o = o->TargetableNode.next) {
      if (!o->enabled || !(o->kind & OBJ_MESH) || IsCarriedItem(o) || ManualTargettingOnly(o))
        continue;
      consider(o, BoxDistance(player, o), false);
    }
  }

  const int pickup = g.Pickup_system;
  if (use > 0 || pickup == kPickupOnTouch) {
    const bool onTouch =
        pickup == kPickupOnTouch || pickup == kPickupOnTouchB || pickup == kPickupOnTouchC;
    // Taking an item moves it out of the scene and may run scripts: the touched ones are
    // gathered first and taken after the walk, each while it still lives.
    Dynarray<sHeldObject> touched;
    for (CItemObject* item = Items.first; item; item = item->ItemsNode.next) {
      if (!item->enabled || item->belongsTo != Scene || IsCarriedItem(item)) continue;
      const float d = BoxDistance(player, item);
      if (onTouch) {
        if (d == 0) touched.Add(sHeldObject{item, Registry.GetStamp(item)}, true);
      } else if (d < bestUse && WithinPickup(item, d, use) && tests.Usable(item)) {
        bestUse = d;
        SelectedItem = item;
      }
    }
    const float seconds = float(time.TimeDifference(CGameTime::ZERO));
    const uint64_t playerStamp = Registry.GetStamp(player);
    for (const sHeldObject& held : touched) {
      if (!Registry.IsAlive(player, playerStamp)) return;
      if (Registry.IsAlive(held.object, held.stamp))
        player->TakeItem(static_cast<CItemObject*>(held.object), false, seconds, nullptr);
    }
  }

  if (far > 0 && !target) {
    for (CBaseCharacterObject* c = Characters.first; c; c = c->CharactersNode.next) {
      if (!c->Dead || !c->enabled || IsOnPlayerCharactersList(c)) continue;
      consider(c, CellDistance(player, c), true);
    }
  }
  SelectedObject = target;
}

CBaseObject* CObjectManager::FindNearestObject(const CVector3& point, float maxDistance,
                                               bool skipItems) const {
  const CBaseObject* player = PlayerCharacters.first;
  CBaseObject* nearest = nullptr;
  float best = maxDistance;
  for (CBaseObject* o = Scene ? Scene->objfirst : nullptr; o; o = NextObjectDowntree(o, Scene)) {
    if (o == player || (skipItems && (o->kind & OBJ_ITEM))) continue;
    const float d = (CVector3(o->renderMatrix[3]) - point).length();
    if (d < best || (!nearest && d == best)) {
      best = d;
      nearest = o;
    }
  }
  return nearest;
}

void CObjectManager::PickUnderCursor(sPickResult& result) {
  result.object = nullptr;
  result.point = CVector3(0, 0, 0);
  auto* camera = dynamic_cast<GameCamera*>(gMainCamera);
  if (!camera || !FreeSpaceMap) return;

  // The cursor's point on the near plane, in world space.
  const float far = gSceneMainFeel ? gSceneMainFeel->Visibility_end : 500.0f;
  const float zNear = camera->NearPlane(far);
  const float width = float(std::max(camera->width, 1));
  const float height = float(std::max(camera->height, 1));
  const float cx = CursorX ? float(*CursorX) : width / 2;
  const float cy = CursorY ? float(*CursorY) : height / 2;
  const float h = std::tan(camera->camFOV * 0.5f) * zNear;
  const float vx = (2 * cx / width - 1) * camera->aspect * h;
  const float vy = (1 - 2 * cy / height) * h;
  const Matrix inverse = camera->viewMatrix.InverseMatrix();
  const CVector3 nearPoint(inverse * Vector(vx, vy, -zNear, 1));
  const CVector3 eye(inverse[3]);
  const CVector3 direction = (nearPoint - eye).normalized();
  const CVector3 end = eye + direction * kPickLength;

  float t = 1;
  Vector plane(0, 0, 0, 0);
  const int code =
      FreeSpaceMap->IntersectLine(Vector(nearPoint), Vector(end), &t, &plane, 0, nullptr,
                                  PlayerCharacters.first, PlayerCharacters.first, nullptr);
  CBaseObject* object = nullptr;
  CVector3 point(0, 0, 0);
  if (code != CI_NONE) {
    point = nearPoint + (end - nearPoint) * t + CVector3(plane.x, plane.y, plane.z) * kMarkerLift;
    object = code == CI_WALL ? FindNearestObject(point, kPickSnapDistance, false)
                             : FreeSpaceMap->GetIntersectingObject();
  }
  // The debug lines tell of a change only: the pick runs every frame.
  if (code != LastPickCode || object != LastPickObject) {
    CConsole::print(2, "Myszka na %d CI_NONE==%d", code, CI_NONE);
    if (code != CI_NONE)
      CConsole::print(2, "Myszka: %d (%.2f, %.2f, %.2f)", code, point.x, point.y, point.z);
    LastPickCode = code;
    LastPickObject = object;
  }
  result.object = object;
  result.point = point;
}

void CObjectManager::UpdateHoverPick() {
  CBaseObject* previous = HoveredObject;
  if (previous && !Registry.IsAlive(previous, HoveredStamp)) previous = nullptr;
  sPickResult pick;
  PickUnderCursor(pick);
  HoveredObject = pick.object;
  HoveredStamp = pick.object ? Registry.GetStamp(pick.object) : 0;
  HoverPoint = pick.point;
  // A highlight left behind by a hovered object that died still goes when nothing is hovered.
  if (pick.object == previous && (previous || !HoverHighlight)) return;
  if (HoverHighlight) {
    HoverHighlight->StopAllElements();
    HoverHighlight = nullptr;
  }
  if (!pick.object) return;
  if (gEffectHooks.StartSpecialEffect)
    HoverHighlight = gEffectHooks.StartSpecialEffect(pick.object, "selection", kEndlessSeconds, 0,
                                                     false, gGlobalTimer.GetTime());
}
