/*
 * Keeps the rounds of an ammunition module and makes sure no weapon of its carrier goes on
 * pointing at it. A weapon refers to its module by plain pointer, so both ways of leaving the
 * carrier, being dropped and being deleted, pass through UnloadFromWeaponsOf.
 */
#include "characters/WeaponModuleObject.h"

#include "characters/WeaponObject.h"
#include "core/ChunkFile.h"
#include "properties/DescribedClassRow.h"
#include "world/manager/ObjectManager.h"
#include "characters/WeaponModuleTemplate.h"

void CWeaponModuleObject::UnloadFromWeaponsOf(CBaseObject* character) {
  if (!IsCharacter(character)) return;
  for (CBaseObject* child = character->objfirst; child; child = child->next) {
    if (!(child->kind & OBJ_WEAPON)) continue;
    auto* weapon = dynamic_cast<CWeaponObject*>(child);
    if (weapon && weapon->CurrentAmmo == this) weapon->CurrentAmmo = nullptr;
  }
}

void CWeaponModuleObject::OnStatus(int64_t time, int status, int transferred) {
  CItemObject::OnStatus(time, status, transferred);
  // A transferred module keeps the count it arrived with; filling it here would give back spent
  // rounds.
  if (status != 0 || transferred) return;
  if (const auto* t = dynamic_cast<const CWeaponModuleTemplate*>(Template)) CurrentBullets = t->Size;
}

void CWeaponModuleObject::OnDelete() {
  // Done before the base step, while belongsTo still names the carrier.
  UnloadFromWeaponsOf(belongsTo);
  CItemObject::OnDelete();
}

void CWeaponModuleObject::OnPickedUp(CBaseObject* character, bool quiet) {
  // The script of the event may delete the module: the character is kept, the module is only
  // touched while it lives.
  CObjectManager* manager = gObjectManager;
  // The stamp is taken before the event, as it cannot be asked of a deleted module.
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  CItemObject::OnPickedUp(character, quiet);
  if (stamp && !manager->Registry.IsAlive(this, stamp)) return;
  // A cleared carried flag after the base step means a drop; the former carrier is taken from the
  // argument, not from belongsTo.
  if (!(flags & FLAG_CARRIED)) UnloadFromWeaponsOf(character);
}

void CWeaponModuleObject::Serialize(CChunkFile& file) {
  CItemObject::Serialize(file);
  file.ItemI32("CuBu", &CurrentBullets);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CWeaponModuleObject, CItemObject> kWeaponModuleObjectRow(
    "CWeaponModuleObject", 65);

}  // namespace
