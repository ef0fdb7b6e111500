// The player's pointing as the object manager runs it: the aim ray and the accuracy it builds up
// with the weapon in hand, the automatic selection of the target and the object to use, the
// target marker's test, and the characters' extra drawing.
//
// Objects held from one frame to the next (the selections) may have been deleted by a script
// meanwhile: they are asked of the registry before they are read.
#include "characters/PlayerTargeting.h"

#include <algorithm>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/CameraController.h"
#include "render/RenderPass.h"
#include "script/LuaSystem.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

// The aim ray's free-space-map flags: bullets against targetables, or, precisely, against the
// characters' and targetables' own triangles.
constexpr int kAimFlags = INTERSECT_TARGETABLE | INTERSECT_AS_BULLET;
constexpr int kPreciseAimFlags =
    kAimFlags | INTERSECT_PRECISE_CHARACTERS | 0x80000;  // 0x80000: targetables' own triangles
constexpr int kSightFlags = INTERSECT_AS_BULLET;
constexpr float kMarkerLift = 0.1f;        // the aim marker floats this far off the surface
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

void UpdateTarget(CObjectManager& m) {
  CBaseCharacterObject* player = AsCharacter(m.PlayerCharacters.first);
  CWeaponObject* weapon = player ? dynamic_cast<CWeaponObject*>(player->CurrentWeapon) : nullptr;
  const CWeaponTemplate* weaponTemplate = WeaponTemplateOf(weapon);
  const bool dialog = m.DialogCameraMode && *m.DialogCameraMode != 0;
  const bool active = player && !dialog && weapon && weapon->HasAmmo(player);
  const bool manual = TargettingSystem() == TS_MANUAL;
  m.Targetter.CurrentAccuracy = m.Targetter.MinAccuracy = m.Targetter.MaxAccuracy = 0;
  m.Targetter.IsVisible = active && manual;

  if (manual) {
    m.Targetter.validTarget = 0;
    auto* camera = dynamic_cast<GameCamera*>(gMainCamera);
    if (weapon && camera && m.FreeSpaceMap) {
      const CVector3 direction(camera->GetDirection());
      m.Targetter.ray = direction;
      const CVector3 start(camera->GetPosition());
      const float limit = gSceneMainFeel ? gSceneMainFeel->Aiming_limit : 1000.0f;
      const CVector3 end = start + direction * limit;
      int flags = CurrentGlobalFeel().Precise_targetting ? kPreciseAimFlags : kAimFlags;
      if (m.Targetter.IntersectDead) flags |= INTERSECT_DEAD;
      float t = 1;
      Vector plane(0, 0, 0, 0);
      const int code = m.FreeSpaceMap->IntersectLine(Vector(start), Vector(end), &t, &plane, flags,
                                                   nullptr, player, player, nullptr);
      m.Targetter.info = code;
      const CVector3 aim = start + (end - start) * t;
      if (code != CI_NONE && player->Get2ndObjectPositionV(Vector(aim), 180, nullptr) == 0) {
        CBaseObject* hit = m.FreeSpaceMap->GetIntersectingObject();
        const float distance =
            hit ? m.CellDistance(player, hit) : (CVector3(player->Position) - aim).length();
        if (distance <= (weaponTemplate ? weaponTemplate->Range : 0.0f)) {
          m.Targetter.validTarget = 1;
          m.Targetter.plane = plane;
          m.Targetter.aimPoint = aim;
          const CVector3 normal(plane.x, plane.y, plane.z);
          const CVector3 origin = aim + normal * kMarkerLift;
          m.Targetter.matrix = FrameAlong(origin, (-direction).normalized());
          m.Targetter.tmatrix = FrameAlong(origin, normal.normalized());
          // Scripts that kept the previous triangle let go of it: the record now tells of another.
          if (m.ScriptHost) m.ScriptHost->RemoveMate(&m.Targetter.triangle, "sRayShootTriangleInfo");
          m.Targetter.triangle = m.FreeSpaceMap->Context().TriangleInfo;
          m.Targetter.target = m.Targetter.mTarget = nullptr;
          if (code == CI_CHARACTER || code == CI_TARGETABLE) {
            m.Targetter.target = m.Targetter.mTarget = hit;
          } else if (code == CI_DCMESH) {
            m.Targetter.mTarget = hit;
          }
        }
      }
    }
  }

  const CGameTime now = gGlobalTimer.GetTime();
  if (!active) {
    m.RestartAim();
    return;
  }
  const sAimTimes w = AimTimesOf(weaponTemplate, manual);
  CBaseObject* aimed =
      manual ? (m.Targetter.validTarget ? m.Targetter.target : nullptr) : m.SelectedObject;
  if (aimed && aimed != m.AimObject) {
    m.AimStart = now;
    m.AimProgress = 0;
    m.AimObject = aimed;
  }
  if (!aimed) {
    // Manual aim lost: the progress decays for a while, so that finding the object again soon
    // continues from where it stood.
    const float decrease = manual ? w.decrease : 0.0f;
    if (m.AimObject && decrease > 0 && SecondsBetween(now.Value, m.LastAimUpdate) < decrease) {
      const float step = m.FrameElapsed ? *m.FrameElapsed : 0.0f;
      m.AimProgress = std::max(0.0f, m.AimProgress - std::min(1.0f, step / decrease));
      m.AimStart = now - CGameTime(SecondsToTicks(double(m.AimProgress) * w.manualBase));
      return;
    }
    m.RestartAim();
    return;
  }

  const float d = CBaseObject::distance(player, aimed);
  float timeToAim = w.base;
  if (w.perUnit != 0) timeToAim += d * w.perUnit;
  if (w.maximum != 0) timeToAim = std::min(timeToAim, w.maximum);
  float progress = 1;
  if (timeToAim > 0)
    progress = std::clamp(float(SecondsBetween(now.Value, m.AimStart.Value) / timeToAim), 0.0f, 1.0f);
  progress = std::min(1.0f, std::max(progress, CurrentGlobalFeel().Min_targetter_accuracy / 100));
  m.AimProgress = progress;
  m.LastAimUpdate = now.Value;

  m.Targetter.MinAccuracy = w.minimalAccuracy;
  m.Targetter.MaxAccuracy = weapon->GetAccuracy(d);
  m.Targetter.CurrentAccuracy =
      m.Targetter.MaxAccuracy * progress + (1 - progress) * m.Targetter.MinAccuracy;
}

void UpdateAutoSelection(CObjectManager& m, const CGameTime& time) {
  CBaseCharacterObject* player = AsCharacter(m.PlayerCharacters.first);
  if (!player) return;
  const CGlobalFeel& g = CurrentGlobalFeel();
  if (g.Constant_targetting) m.UpdateTarget();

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
  if (m.SelectedObject && (!m.Registry.IsAlive(m.SelectedObject) || !m.SelectedObject->enabled ||
                         IsCarriedItem(m.SelectedObject) || IsDeadCharacter(m.SelectedObject)))
    m.SelectedObject = nullptr;
  if (m.SelectedItem &&
      (!m.Registry.IsAlive(m.SelectedItem) || !m.SelectedItem->enabled || IsCarriedItem(m.SelectedItem)))
    m.SelectedItem = nullptr;

  const sSelectionTests tests{*player, m.FreeSpaceMap, FrontAngle(*player)};
  if (close > 0 && m.SelectedObject) {
    CBaseObject* kept = m.SelectedObject;
    const bool usableMesh = m.IsOnUsableList(kept) && (kept->kind & OBJ_MESH);
    const float d = usableMesh ? m.BoxDistance(player, kept) : m.CellDistance(player, kept);
    float angle = 0;
    if (d <= close && tests.InFront(kept, &angle) && angle <= g.Max_targetter_angle_for_player &&
        kept->IsVisible(RENDER_PASS_GAME, 2) && tests.Sees(kept, kSightFlags))
      return;
  }
  m.SelectedObject = m.SelectedItem = nullptr;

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
    for (CBaseCharacterObject* c = AsCharacter(m.Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      if (c->Dead || !c->enabled || m.IsOnPlayerCharactersList(c) || ManualTargettingOnly(c))
        continue;
      const float d = m.CellDistance(player, c);
      if (g.Pickup_system == kPickupEnemyForbidsUse && d < enemy && tests.Sees(c, kSightFlags))
        useForbidden = true;
      consider(c, d, true);
    }
  }

  if (use > 0 && !useForbidden) {
    for (CBaseObject* o = m.Usable.first; o; o = o->UsableNode.next) {
      if (!o->enabled || !(o->kind & OBJ_MESH) || IsCarriedItem(o)) continue;
      const float d = m.BoxDistance(player, o);
      if (d < bestUse && WithinPickup(o, d, use) && tests.Usable(o)) {
        bestUse = d;
        m.SelectedItem = o;
      }
    }
  }
  if (useForbidden) use = 0;

  if (far > 0 || close > 0) {
    for (CBaseObject* o = m.Targetable.first; o; o = o->TargetableNode.next) {
      if (!o->enabled || !(o->kind & OBJ_MESH) || IsCarriedItem(o) || ManualTargettingOnly(o))
        continue;
      consider(o, m.BoxDistance(player, o), false);
    }
  }

  const int pickup = g.Pickup_system;
  if (use > 0 || pickup == kPickupOnTouch) {
    const bool onTouch =
        pickup == kPickupOnTouch || pickup == kPickupOnTouchB || pickup == kPickupOnTouchC;
    // Taking an item moves it out of the scene and may run scripts: the touched ones are
    // gathered first and taken after the walk, each while it still lives.
    Dynarray<sHeldObject> touched;
    for (CItemObject* item = m.Items.first; item; item = item->ItemsNode.next) {
      if (!item->enabled || item->belongsTo != m.GetScene() || IsCarriedItem(item)) continue;
      const float d = m.BoxDistance(player, item);
      if (onTouch) {
        if (d == 0) touched.Add(sHeldObject{item, m.Registry.GetStamp(item)}, true);
      } else if (d < bestUse && WithinPickup(item, d, use) && tests.Usable(item)) {
        bestUse = d;
        m.SelectedItem = item;
      }
    }
    const float seconds = float(time.TimeDifference(CGameTime::ZERO));
    const uint64_t playerStamp = m.Registry.GetStamp(player);
    for (const sHeldObject& held : touched) {
      if (!m.Registry.IsAlive(player, playerStamp)) return;
      if (m.Registry.IsAlive(held.object, held.stamp))
        player->TakeItem(static_cast<CItemObject*>(held.object), false, seconds, nullptr);
    }
  }

  if (far > 0 && !target) {
    for (CBaseCharacterObject* c = AsCharacter(m.Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      if (!c->Dead || !c->enabled || m.IsOnPlayerCharactersList(c)) continue;
      consider(c, m.CellDistance(player, c), true);
    }
  }
  m.SelectedObject = target;
}

bool IsMarkable(const CBaseObject& playerObject, CBaseObject& candidate) {
  constexpr int kAutomaticTargeting = 1;  // CCameraSettings::TargettingSystem
  const CCameraController* control = CObjectManager::GameControl;
  if (!control || control->Settings.TargettingSystem != kAutomaticTargeting) return false;
  const auto& player = static_cast<const CBaseCharacterObject&>(playerObject);
  const auto* weapon = dynamic_cast<const CWeaponObject*>(player.CurrentWeapon);
  if (!weapon || !weapon->HasAmmo(&player)) return false;
  const auto* character = dynamic_cast<const CBaseCharacterObject*>(&candidate);
  if ((candidate.kind & OBJ_CHARACTER) && character && !character->Dead) return true;
  const CBaseTemplate* t = candidate.GetTemplate();
  return t && t->Object_targetable;
}

void DrawCharacterExtras(CObjectManager& m, int stage) {
  for (CBaseCharacterObject* c = AsCharacter(m.Characters.first); c;) {
    CBaseCharacterObject* following = AsCharacter(c->CharactersNode.next);
    if (m.IsOnVisibleList(c)) c->DrawExtras(stage);
    c = following;
  }
}
