// The character's inventory: the items among its children, taken (stacked, or split off a stack
// someone else holds), dropped and used, the weapon in hand and the automatic choice of weapon
// and worn items.
//
// Item scripts run from here ("OnPickedUp", "OnUse", "OnEnable" ...) and may delete items, the
// character included: what is touched after a script call is held with its life stamp.
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "core/ThreadMessage.h"
#include "properties/GlobalFeel.h"
#include "script/LuaSystem.h"
#include "world/templates/ItemTemplate.h"
#include "world/manager/ObjectManager.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"

namespace {

constexpr int kPlaceBackpack = 1;
constexpr int kPlaceHand = 2;
// The plain item's kind: an item and nothing more (no weapon, no module).
constexpr uint32_t kPlainItemKind = OBJ_ITEM | OBJ_MESH;

// An object the registry never knew (stamp 0) cannot be followed: it counts as alive.
bool IsAlive(const CBaseObject* object, uint64_t stamp) {
  CObjectManager* manager = gObjectManager;
  return !manager || !stamp || manager->Registry.IsAlive(object, stamp);
}

uint64_t StampOf(const CBaseObject* object) {
  CObjectManager* manager = gObjectManager;
  return manager ? manager->Registry.GetStamp(object) : 0;
}

void RaiseScriptEvent(CBaseObject* object, const char* event) {
  CObjectManager* manager = gObjectManager;
  if (manager && manager->ScriptHost) manager->ScriptHost->CallMethod(object, event);
}

// The script method on the object and on each of its descendants, in list order; a descendant
// that an earlier call deleted is passed over.
void CallOnSubtree(CBaseObject* object, const char* event) {
  Dynarray<CBaseObject*> list;
  object->ListMeAndChildren(list, false);
  Dynarray<uint64_t> stamps;
  for (CBaseObject* o : list) stamps.Add(StampOf(o), true);
  for (int i = 0; i < list.count; ++i)
    if (IsAlive(list[i], stamps[i])) RaiseScriptEvent(list[i], event);
}

const CItemTemplate* ItemTemplateOf(const CBaseObject* object) {
  return object ? dynamic_cast<const CItemTemplate*>(object->Template) : nullptr;
}

// A stack the taken item merges into: same item name (both unset or equal), same countable
// template.
bool Stacks(const CItemObject& stack, const CItemObject& item) {
  if (&stack == &item || stack.Template != item.Template) return false;
  const CItemTemplate* t = item.GetItemTemplate();
  return t && t->Item_countable && stack.InitializerResult == item.InitializerResult;
}

// The split's deferred duplicate: the copy carries the count to the character named in the
// request. A character deleted before the request runs is not touched; the copy then stays
// where the duplication put it.
void CompleteSplit(CBaseObject* object, sThreadMessage& message) {
  CBaseObject* named = nullptr;
  message.GetObject(named);
  const float count = message.GetFloat();
  auto callback = reinterpret_cast<ItemTakenCallback>(message.GetPointer());
  auto* item = dynamic_cast<CItemObject*>(object);
  if (!item) return;
  item->Item_count = count;
  auto* character = dynamic_cast<CBaseCharacterObject*>(named);
  if (!character) return;
  item->CarryPlace = kPlaceBackpack;
  item->flags |= CItemObject::FLAG_CARRIED;
  character->LastTakenItem = item;
  if (callback) {
    callback(item, message);
  } else {
    item->ChangeParent(character);
  }
}

}  // namespace

bool CBaseCharacterObject::TakeItem(CItemObject* item, bool noMerge, float count,
                                    ItemTakenCallback callback) {
  if (!item) return false;
  if (item->belongsTo == this && !noMerge) return false;
  // Anything that is not a real part of the item counts as all of it.
  if (std::isnan(count) || (count < 0 && count != -1)) count = -1;
  sThreadMessage none;
  CItemObject* result = item;

  CItemObject* stack = nullptr;
  if (!noMerge) {
    for (CBaseObject* child = objfirst; child && !stack; child = child->next) {
      auto* candidate = (child->kind & OBJ_ITEM) ? dynamic_cast<CItemObject*>(child) : nullptr;
      if (candidate && Stacks(*candidate, *item)) stack = candidate;
    }
  }
  if (stack) {
    if (count == -1 || item->Item_count - count <= 0) {
      stack->Item_count += item->Item_count;
      if (CObjectManager* manager = gObjectManager) {
        manager->DeleteObject(item);
      } else {
        item->DeleteChildrenAndDetach();
        delete item;
      }
    } else {
      const float moved = std::fmin(count, item->Item_count);
      item->Item_count -= moved;
      stack->Item_count += moved;
    }
    // The taken item may be gone: the pick-up is the stack's.
    const uint64_t stamp = StampOf(stack);
    if (callback) callback(stack, none);
    if (!IsAlive(stack, stamp)) return false;
    LastTakenItem = stack;
    result = stack;
  } else if (!noMerge && count != -1 && item->belongsTo && !(item->belongsTo->kind & OBJ_SCENE) &&
             item->Item_count > count) {
    sThreadMessage request;
    request.PutObject(this);
    request.PutFloat(count);
    request.PutPointer(reinterpret_cast<const void*>(callback));
    if (CObjectManager* manager = gObjectManager)
      manager->QueueDuplicateObject(item, CompleteSplit, &request);
    item->Item_count -= count;
  } else {
    // Leaving another holder's hand runs its scripts, which may delete the item.
    const uint64_t stamp = StampOf(item);
    item->ChangeParent(this);
    if (!IsAlive(item, stamp)) return false;
    LastTakenItem = item;
    item->flags |= CItemObject::FLAG_CARRIED;
    item->CarryPlace = kPlaceBackpack;
    if (callback) callback(item, none);
    if (!IsAlive(item, stamp)) return false;
  }
  result->OnPickedUp(this, noMerge);
  return true;
}

void CBaseCharacterObject::DropItem(CItemObject* item, float, float forward, float left) {
  if (!item || item->belongsTo != this) return;
  const uint64_t stamp = StampOf(item);
  item->ChangeParent(nullptr);
  if (!IsAlive(item, stamp)) return;
  const float floating = gGlobalFeel ? gGlobalFeel->Item_floating_height : 10.0f;
  const Vector& at = renderMatrix[3];
  const Vector ahead = GetGlobalDirVector();
  const Vector aside = GetGlobalLeftVector();
  const Vector world(at.x + forward * ahead.x + left * aside.x,
                     at.y + forward * ahead.y + left * aside.y + floating,
                     at.z + forward * ahead.z + left * aside.z, 1);
  item->SetPosition(item->WorldToParentSpace(world));
  item->SetRotation(Vector(0, 0, 0, 1));
  item->flags &= ~uint32_t(CItemObject::FLAG_CARRIED);
  item->OnPickedUp(this, false);
}

void CBaseCharacterObject::UseItem(CItemObject* item) {
  if (!item || !item->canBeUsedBy(this)) return;
  if (item->kind & OBJ_WEAPON_MODULE) {
    auto* weapon = dynamic_cast<CWeaponObject*>(CurrentWeapon);
    const auto* moduleTemplate = dynamic_cast<const CWeaponModuleTemplate*>(item->Template);
    if (!weapon || !moduleTemplate || !weapon->UsesAmmo()) return;
    auto* kind = const_cast<CWeaponModuleTemplate*>(moduleTemplate);
    if (!weapon->ReloadAmmo(kind->Ammo_type, kind, true, false)) return;
    if (!CanChangeAction(AM_RELOAD)) return;
    weapon->NeedReloadingOfType = kind;
    weapon->CurrentAmmo = nullptr;
    CurrentActionModePhase = 0;
    StartAction(AM_RELOAD);
    return;
  }
  const uint64_t stamp = StampOf(item);
  if (auto* weapon = dynamic_cast<CWeaponObject*>(item)) {
    if (!CanChangeAction(AM_HIDE_WEAPON)) return;
    CurrentActionModePhase = 1;
    CurrentActionModeWeapon = weapon;
    StartAction(AM_HIDE_WEAPON);
    if (!IsAlive(item, stamp)) return;
  }
  RaiseScriptEvent(item, "OnUse");
}

void CBaseCharacterObject::SetCurrentWeapon(CBaseObject* weapon) {
  if (weapon == CurrentWeapon) return;
  CConsole::print("%s: performing weapon change", Name);
  const uint64_t ownStamp = StampOf(this);
  if (CBaseObject* old = CurrentWeapon) {
    if (auto* item = dynamic_cast<CItemObject*>(old))
      if (item->CarryPlace == kPlaceHand) item->CarryPlace = kPlaceBackpack;
    CurrentWeapon = nullptr;
    CallOnSubtree(old, "OnDisable");
    if (!IsAlive(this, ownStamp)) return;
  }
  const uint64_t stamp = StampOf(weapon);
  CurrentWeapon = weapon;
  if (weapon) {
    if (auto* item = dynamic_cast<CItemObject*>(weapon))
      if (item->CarryPlace == kPlaceBackpack) item->CarryPlace = kPlaceHand;
    auto* held = dynamic_cast<CWeaponObject*>(weapon);
    const CWeaponTemplate* t = held ? held->GetWeaponTemplate() : nullptr;
    if (t && held->UsesAmmo() && !held->HasAmmo(this)) {
      held->CurrentAmmo = nullptr;
      held->ReloadAmmo(t->Ammo_types, nullptr, false, false);
    }
    CallOnSubtree(weapon, "OnEnable");
    if (!IsAlive(this, ownStamp)) return;
    // A script may have put it away or deleted it meanwhile.
    if (!IsAlive(weapon, stamp) && CurrentWeapon == weapon) CurrentWeapon = nullptr;
  }
  if (gObjectManager && gObjectManager->IsOnPlayerCharactersList(this)) ResolveSeeForAll();
  AtRest = false;
  CConsole::print("(%s) Current weapon set to %s", Name,
                  CurrentWeapon ? CurrentWeapon->Name : "NULL");
}

bool CBaseCharacterObject::CanUseCurrentWeapon() const {
  const auto* weapon = dynamic_cast<const CItemObject*>(CurrentWeapon);
  return !weapon || weapon->canBeUsedBy(this);
}

CWeaponObject* CBaseCharacterObject::GetBestCarriedWeapon(CBaseObject* target) {
  CWeaponObject* best = nullptr;
  int bestRating = 1;
  for (CBaseObject* child = objfirst; child; child = child->next) {
    auto* weapon = (child->kind & OBJ_WEAPON) ? dynamic_cast<CWeaponObject*>(child) : nullptr;
    if (!weapon || !weapon->canBeUsedBy(this)) continue;
    const int rating = weapon->GetAutoselectRating(this, target);
    // Equal ratings: the later child.
    if (rating >= bestRating) {
      best = weapon;
      bestRating = rating;
    }
  }
  if (best) return best;
  auto* inHand = dynamic_cast<CWeaponObject*>(CurrentWeapon);
  const CItemTemplate* t = ItemTemplateOf(inHand);
  return t && t->Autoselect_value == 0 ? inHand : nullptr;
}

void CBaseCharacterObject::AutoselectItems(bool keepWeapon) {
  const bool player = gObjectManager && gObjectManager->IsOnPlayerCharactersList(this);
  if (!keepWeapon) {
    if (player) {
      const uint64_t stamp = StampOf(this);
      if (CWeaponObject* best = GetBestCarriedWeapon(this)) SetCurrentWeapon(best);
      if (!IsAlive(this, stamp)) return;
    } else {
      for (CBaseObject* child = objfirst; child; child = child->next) {
        const CItemTemplate* t = ItemTemplateOf(child);
        if (t && child->kind == kPlainItemKind && t->Item_usable_on == CItemTemplate::USABLE_HAND)
          static_cast<CItemObject*>(child)->CarryPlace = kPlaceHand;
      }
    }
  }
  CItemObject* torso = nullptr;
  for (CBaseObject* child = objfirst; child; child = child->next) {
    auto* item = (child->kind & OBJ_ITEM) ? dynamic_cast<CItemObject*>(child) : nullptr;
    const CItemTemplate* t = ItemTemplateOf(item);
    if (!t) continue;
    switch (t->Item_usable_on) {
      case CItemTemplate::USABLE_SPECIAL_1: item->CarryPlace = 3; break;
      case CItemTemplate::USABLE_FORCE_LEFT_HAND: item->CarryPlace = 5; break;
      case CItemTemplate::USABLE_FORCE_RIGHT_HAND: item->CarryPlace = 6; break;
      case CItemTemplate::USABLE_TORSO:
        if (item->canBeUsedBy(this) && item->CurrentBaseValue > 0 &&
            (!torso || item->CurrentBaseValue > torso->CurrentBaseValue))
          torso = item;
        break;
      default: break;
    }
  }
  if (torso) torso->CarryPlace = 4;
}

CWeaponObject* CBaseCharacterObject::FindCarriedWeapon(const CBaseTemplate* weaponTemplate) const {
  for (CBaseObject* child = objfirst; child; child = child->next) {
    if (!(child->kind & OBJ_WEAPON) || child->Template != weaponTemplate) continue;
    if (auto* weapon = dynamic_cast<CWeaponObject*>(child)) return weapon;
  }
  return nullptr;
}

int CBaseCharacterObject::GetCurrentWeaponMode() const {
  const auto* weapon = dynamic_cast<const CWeaponObject*>(CurrentWeapon);
  const CWeaponTemplate* t = weapon ? weapon->GetWeaponTemplate() : nullptr;
  return t ? int(t->Weapon_type) : 0;
}

int CBaseCharacterObject::GetCurrentWeaponSubMode() const {
  const auto* weapon = dynamic_cast<const CWeaponObject*>(CurrentWeapon);
  const CWeaponTemplate* t = weapon ? weapon->GetWeaponTemplate() : nullptr;
  return t ? int(t->Category) : 0;
}
