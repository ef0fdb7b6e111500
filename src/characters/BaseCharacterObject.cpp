#include "characters/BaseCharacterObject.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "characters/WeaponObject.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "world/BaseCharacterTemplate.h"
#include "world/ObjectManager.h"
#include "world/WeaponModuleObject.h"
#include "world/WeaponTemplate.h"

char gMovementDebugText[128] = "";

CBaseCharacterObject::~CBaseCharacterObject() {
  // The path finder's thread must have let go before the character's memory does.
  if (PathRequestPending.load() != 0 && PathCalculator) {
    PathCalculator->CancelRequest(this);
    while (PathRequestPending.load() != 0 && PathCalculator->MayTouchCharacters())
      std::this_thread::yield();
  }
  delete Pathfinder;
  if (CObjectManager* manager = gObjectManager) {
    manager->RemoveObjectFromCharactersList(this);
    manager->RemoveObjectFromPlayerCharactersList(this);
  }
}

void CBaseCharacterObject::ClearReferencesTo(const CBaseObject* object) {
  if (CurrentMovementModeObject == object) CurrentMovementModeObject = nullptr;
  if (static_cast<const CBaseObject*>(CurrentActionModeWeapon) == object)
    CurrentActionModeWeapon = nullptr;
  if (CarriedCharacter == object) CarriedCharacter = nullptr;
  if (Carrier == object) Carrier = nullptr;
  // The character's weapons let go of a module that is gone.
  for (CBaseObject* child = objfirst; child; child = child->next) {
    auto* weapon = dynamic_cast<CWeaponObject*>(child);
    if (weapon && static_cast<const CBaseObject*>(weapon->CurrentAmmo) == object)
      weapon->CurrentAmmo = nullptr;
  }
}

int CBaseCharacterObject::ResolveAnimationUniid(int uniid) const {
  if (uniid != -1) return uniid;
  const auto* weapon = dynamic_cast<const CWeaponObject*>(CurrentWeapon);
  const auto* weaponTemplate =
      weapon ? dynamic_cast<const CWeaponTemplate*>(weapon->Template) : nullptr;
  return weaponTemplate ? static_cast<int>(weaponTemplate->Category) : 0;
}

void CBaseCharacterObject::SetPlayerCharacter(bool isPlayer) {
  CObjectManager* manager = gObjectManager;
  if (isPlayer) {
    if (manager) manager->AddObjectToPlayerCharactersList(this);
    ModifyClass("+#PC;-NPC");
  } else {
    if (manager) manager->RemoveObjectFromPlayerCharactersList(this);
    ModifyClass("-#PC;+NPC");
  }
}

void CBaseCharacterObject::UpdateTileBox() {
  CMeshObject::UpdateTileBox();
  const auto* t = dynamic_cast<const CBaseCharacterTemplate*>(Template);
  if (!t) {
    // Without a character template there is no size in cells: the cells of its tile form.
    TileBox = tileBox;
    return;
  }
  const int n = int(t->XZ_tiles);
  const int height = Dead ? 1 : int(t->Y_tiles);
  auto cells = [](float c) { return c * 0.2f; };
  auto cell = [](float c, int bias) {
    const float v = std::floor(c) + float(bias);
    return int(v > 2048 ? 2048 : v < 0 ? 0 : v);  // NaN reads as 0
  };
  // Around the centre cell k on each side; an odd width gives its extra cell to the side the
  // position leans towards.
  auto span = [&](float c, int& lo, int& hi) {
    const int centre = cell(cells(c), 0), k = n / 2;
    lo = centre - k;
    hi = centre + k;
    if (n % 2 == 1) {
      const float within = cells(c) - std::floor(cells(c));
      (within > 0.5f ? hi : lo) += (within > 0.5f ? 1 : -1);
    }
  };
  int x0, x1, z0, z1;
  span(Position.x, x0, x1);
  span(Position.z, z0, z1);
  const int y0 = cell(cells(Position.y), 1024);
  TileBox = COctBox(COctElement(x0, y0, z0), COctElement(x1, y0 + std::max(height, 1) - 1, z1));
}

float CBaseCharacterObject::GetActionRange(int which) const {
  const auto* t = dynamic_cast<const CBaseCharacterTemplate*>(Template);
  if (!t) return 0;
  if (which == 0) return t->Action_range_0;
  if (which == 1) return t->Action_range_1;
  return 0;
}

void CBaseCharacterObject::OverrideIdleAnimation(const char* name, int value) {
  IdleAnimationOverride = name ? name : "";
  IdleAnimationOverrideValue = value;
}

void CBaseCharacterObject::OverrideAttackAnimation(const char* name, int value) {
  AttackAnimationOverride = name ? name : "";
  AttackAnimationOverrideValue = value;
}

void CBaseCharacterObject::OverrideDeathAnimation(const char* name) {
  DeathAnimationOverride = name ? name : "";
}

void CBaseCharacterObject::SetCarriedCharacter(CBaseCharacterObject* carried, int value,
                                               const CVector3& first, const CVector3& second) {
  if (CarriedCharacter) {
    CarriedCharacter->Carrier = nullptr;
    CarriedCharacter->AttackFlags &= ~kFlyingAttackFlag;
  }
  CarriedCharacter = carried;
  CarriedValue = value;
  CarriedOffset = first;
  CarriedRotation = second;
  if (carried) {
    carried->AttackFlags |= kFlyingAttackFlag;
    carried->Carrier = this;
  }
}

void CBaseCharacterObject::SetAttackFlag(int mask, bool on) {
  if (mask == 0) return;
  if (on) {
    AttackFlags |= mask;
  } else {
    AttackFlags &= ~mask;
  }
}

void CBaseCharacterObject::ClearAttention() {
  for (sStimulusRecord& record : StimulusRecords) {
    record.HeardTime = CGameTime();
    record.NotifiedTime = CGameTime();
    record.Source = nullptr;
  }
}

bool CBaseCharacterObject::GetLastTimeHeard(int kind, CGameTime*& time, CVector3*& position,
                                            int& chosen, CBaseObject*& source, float& value) {
  if (kind < 0 || kind >= kStimulusKinds) return false;
  if (kind == kNoiseLatest) {
    // Strictly later replaces, so ties keep the lower kind; nothing later than the null time
    // leaves the unknown kind.
    chosen = 0;
    CGameTime latest;
    for (int k = kNoiseFirstHeard; k < kStimulusKinds; ++k) {
      if (StimulusRecords[k].HeardTime.Value > latest.Value) {
        latest = StimulusRecords[k].HeardTime;
        chosen = k;
      }
    }
  } else {
    chosen = kind;
  }
  sStimulusRecord& record = StimulusRecords[chosen];
  time = &record.HeardTime;
  position = &record.Position;
  source = record.Source;
  value = record.Value;
  return true;
}

CBoundingBox CBaseCharacterObject::GetTileFormV(const CVector3& at) const {
  CBoundingBox box = TileForm;
  const float dx = at.x - Position.x, dy = at.y - Position.y, dz = at.z - Position.z;
  box.min.x += dx;
  box.min.y += dy;
  box.min.z += dz;
  box.max.x += dx;
  box.max.y += dy;
  box.max.z += dz;
  return box;
}

COctBox CBaseCharacterObject::GetTileBoxV(const CVector3& at) const {
  COctBox box = TileBox;
  const COctElement shift(int(std::floor((at.x - Position.x) * 0.2f)),
                          int(std::floor((at.y - Position.y) * 0.2f)),
                          int(std::floor((at.z - Position.z) * 0.2f)));
  box.min = box.min + shift;
  box.max = box.max + shift;
  return box;
}
