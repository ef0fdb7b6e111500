/*
 * Runs an item through its states of lying, carried and withheld, which the flags word and
 * CarryPlace hold between them. Status 0 copies the template's values, status 1 creates the effect
 * players and hands the item to its holder or sets it down, and PostInit then starts or stops the
 * floating effect to match. Taking and dropping go through OnPickedUp, which reads the carried
 * bit, so the bit must be set or cleared before the call. Script calls can delete the item, so the
 * code checks for that before it touches a member again.
 */
#include "world/objects/ItemObject.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "core/ChunkFile.h"
#include "core/GlobalTimer.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/DescribedClassRow.h"
#include "properties/GlobalFeel.h"
#include "script/LuaSystem.h"
#include "world/manager/EffectHooks.h"
#include "world/templates/ItemTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

void CopyTable(Dynarray<float>& to, const Dynarray<float>& from) {
  to.Clear();
  // Grow must come before the copy loop, which writes straight into data; an empty source just
  // leaves the target cleared.
  if (from.count > 0) to.Grow(from.count, true);
  for (int i = 0; i < from.count; ++i) to.data[i] = from.data[i];
}

}  // namespace

CItemObject::CItemObject() { kind |= OBJ_ITEM; }

CItemObject::~CItemObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromItemsList(this);
}

bool CItemObject::IsCharacter(const CBaseObject* object) {
  return object && (object->kind & OBJ_CHARACTER);
}

const CItemTemplate* CItemObject::GetItemTemplate() const {
  // Null both without a template and with one of another kind; the callers then fall back to 0 or
  // a null class name.
  return dynamic_cast<const CItemTemplate*>(Template);
}

bool CItemObject::canBeUsedBy(const CBaseObject* character) const {
  if (!character) return false;
  const CItemTemplate* t = GetItemTemplate();
  return character->TestClass(t ? t->Usable_by_character_class.c_str() : nullptr);
}

float CItemObject::InventoryPriority() const {
  const CItemTemplate* t = GetItemTemplate();
  return t ? t->Item_inventory_priority : 0;
}

int CItemObject::GetGroupValue() const {
  const CItemTemplate* t = GetItemTemplate();
  return t ? t->Item_groupable : 0;
}

void CItemObject::GoToHand() {
  // Changes only the place word, but that also changes what is seen: a carried item shows in the
  // hand (2) and not in the backpack (1).
  if (IsCharacter(belongsTo)) CarryPlace = PLACE_HAND;
}

void CItemObject::GoToBackpack() {
  if (IsCharacter(belongsTo)) CarryPlace = PLACE_BACKPACK;
}

// ---- visibility ----

bool CItemObject::IsShownWhereCarried() const {
  // Withheld is tested first and wins over any place: flags 3 with CarryPlace 2 stays hidden,
  // flags 2 with CarryPlace 2 shows, and flags 0 shows whatever CarryPlace says.
  if (flags & FLAG_WITHHELD) return false;
  if (!(flags & FLAG_CARRIED)) return true;
  return CarryPlace == 2 || CarryPlace == 3 || CarryPlace == 5 || CarryPlace == 6;
}

bool CItemObject::IsVisible(int pass, int options) {
  return IsShownWhereCarried() && CMeshObject::IsVisible(pass, options);
}

bool CItemObject::IsVisibleIn(const Matrix& view) {
  return IsShownWhereCarried() && CMeshObject::IsVisibleIn(view);
}

bool CItemObject::IsInHiddenBranch() const {
  return !IsShownWhereCarried() || CMeshObject::IsInHiddenBranch();
}

// ---- effects ----

namespace {

// StartCommon's indexes and the life of an effect that runs until stopped.
constexpr int kItemFloater = 0;
constexpr int kItemTaken = 1;
constexpr int kItemDrop = 2;
constexpr double kEndlessSeconds = 2147483648.0;

}  // namespace

void CItemObject::CreateEffectPlayers() {
  // Without the hook both players become null, and playing or stopping them does nothing. A
  // repeated call deletes the earlier players before new ones take over.
  CCombatEffect* (*create)() = gEffectHooks.CreateSpecialEffect;
  FloatingEffect.reset(create ? create() : nullptr);
  TakeDropEffect.reset(create ? create() : nullptr);
}

void CItemObject::PlayFloating() {
  if (FloatingEffect && gEffectHooks.StartCommon)
    gEffectHooks.StartCommon(FloatingEffect.get(), this, kItemFloater, kEndlessSeconds, 0);
}

void CItemObject::StopFloating() {
  if (FloatingEffect && gEffectHooks.StopSpecialEffect)
    gEffectHooks.StopSpecialEffect(FloatingEffect.get());
}

void CItemObject::OnPickedUp(CBaseObject* character, bool quiet) {
  // Read once, before the script runs, so the effect, the event and the floating state all follow
  // the same answer even if the script changes the flags.
  const bool taken = flags & FLAG_CARRIED;
  if (!quiet) {
    if (TakeDropEffect && gEffectHooks.StartCommon)
      gEffectHooks.StartCommon(TakeDropEffect.get(), this, taken ? kItemTaken : kItemDrop,
                               kEndlessSeconds, 0);
    if (CObjectManager* manager = gObjectManager) {
      if (manager->ScriptHost) {
        // The script may delete the item: it is touched again only while it lives.
        const uint64_t stamp = manager->Registry.GetStamp(this);
        manager->ScriptHost->CallMethodObject(this, taken ? "OnPickedUp" : "OnDropped",
                                              character);
        if (stamp && !manager->Registry.IsAlive(this, stamp)) return;
      }
    }
  }
  if (taken)
    StopFloating();
  else
    PlayFloating();
}

// ---- placement ----

void CItemObject::TeleportV(const Vector& position, const Vector& rotation, int flag) {
  // Stopped before the move and started again at the end, so the effect begins anew at the final,
  // floated position.
  StopFloating();
  CMeshObject::TeleportV(position, rotation, flag);
  Vector world = Position;
  // Position is relative to the parent, so under a parent other than the scene it is taken to
  // world space for the ground query.
  if (belongsTo && !(belongsTo->kind & OBJ_SCENE)) world = belongsTo->renderMatrix * Position;
  world.w = 1;
  const CFreeSpaceMap* map = gObjectManager ? gObjectManager->FreeSpaceMap : nullptr;
  if (map) {
    const float ground = map->GetHeightAt(Vector(world.x, world.y + 1, world.z, 1), nullptr, 0,
                                          nullptr);
    // Over no ground the map answers -FLT_MAX: the item stays at the height it was given.
    if (ground > -FLT_MAX) {
      // The height given by the caller is replaced, not added to: over ground at 50, without
      // global settings, the item ends at 60 whatever its y was.
      world.y = ground + (gGlobalFeel ? gGlobalFeel->Item_floating_height : 10.0f);
      // The height was worked out in world space and has to go back to the parent's space before
      // it is stored.
      SetPosition(WorldToParentSpace(world));
    }
  }
  PlayFloating();
}

// ---- lifecycle ----

void CItemObject::BindTemplate(CBaseTemplate* t) {
  CMeshObject::BindTemplate(t);
  if (gObjectManager) gObjectManager->AddObjectToItemsList(this);
  if (auto* item = dynamic_cast<CItemTemplate*>(t)) item->LoadItemIcons();
}

void CItemObject::OnStatus(int64_t time, int status, int transferred) {
  CMeshObject::OnStatus(time, status, transferred);
  if (status == 0) {
    auto* t = dynamic_cast<CItemTemplate*>(Template);
    if (t) {
      CurrentBaseValue = float(t->Autoselect_value);
      CopyTable(Armor_modifiers_time, t->Armor_modifiers_time);
      CopyTable(Armor_multipliers_time, t->Armor_multipliers_time);
      CopyTable(Armor_modifiers_value, t->Armor_modifiers_value);
      CopyTable(Armor_multipliers_value, t->Armor_multipliers_value);
      // False means a script run by the initializer deleted this item, so the function must leave
      // without touching another member.
      if (!t->ApplyItemInitializer(this)) return;
    }
    if (transferred && gObjectManager) gObjectManager->AddObjectToItemsList(this);
    return;
  }
  if (status != 1) return;
  // Loaded items need the players too, so this stands before the transferred test; the return
  // after it keeps such an item from being taken or placed a second time.
  CreateEffectPlayers();
  if (transferred) return;
  if (IsCharacter(belongsTo)) {
    const float seconds = float(CGameTime(time).TimeDifference(CGameTime::ZERO));
    belongsTo->TakeItem(this, true, seconds, nullptr);
  } else {
    // No character holds the item, so the carried bit is cleared before placing; otherwise it
    // would still count as carried and could be hidden.
    flags &= ~uint32_t(FLAG_CARRIED);
    PlaceItem();
  }
}

void CItemObject::PostInit(int64_t time) {
  CMeshObject::PostInit(time);
  // Quiet, so neither the take or drop effect nor a script event is raised for a state the item
  // merely starts in.
  OnPickedUp(IsCharacter(belongsTo) ? belongsTo : nullptr, true);
}

void CItemObject::RemoveFromScene() {
  // With the players gone, later calls to play or stop floating do nothing until
  // CreateEffectPlayers runs again.
  FloatingEffect.reset();
  TakeDropEffect.reset();
  if (gObjectManager) gObjectManager->RemoveObjectFromItemsList(this);
  CMeshObject::RemoveFromScene();
}

void CItemObject::ResetForActivation() {
  CMeshObject::ResetForActivation();
  if (gObjectManager) gObjectManager->AddObjectToItemsList(this);
}

void CItemObject::Serialize(CChunkFile& file) {
  CMeshObject::Serialize(file);
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;

  // The string passes through a heap buffer that this function frees at the end, whether it was
  // allocated here for writing or handed back by the read. An empty result is passed as null when
  // writing.
  char* result = nullptr;
  if (!reading && !InitializerResult.empty()) {
    result = new char[InitializerResult.size() + 1];
    std::copy(InitializerResult.c_str(), InitializerResult.c_str() + InitializerResult.size() + 1,
              result);
  }
  file.ItemOwnedString("iNam", &result);
  // If the file has no such item, the present result is kept.
  if (reading && file.ItemFound()) InitializerResult = result ? result : "";
  delete[] result;

  // The marker, Item_count, flags, CurrentBaseValue and the carry place as their raw words.
  uint8_t block[20] = {};
  uint8_t* at = block;
  const auto put = [&at](const void* word) {
    std::memcpy(at, word, 4);
    at += 4;
  };
  // The order of these calls fixes the saved layout: five words of 4 bytes at offsets 0, 4, 8, 12
  // and 16. The reading side below uses the same offsets, so a change to one needs the same change
  // in the other and in the block size.
  put(&s_itemobject_blk1_begin);
  put(&Item_count);
  put(&flags);
  put(&CurrentBaseValue);
  put(&CarryPlace);
  file.Item("io_1", block, int(sizeof block));
  if (reading && file.ItemFound()) {
    std::memcpy(&s_itemobject_blk1_begin, block, 4);
    std::memcpy(&Item_count, block + 4, 4);
    std::memcpy(&flags, block + 8, 4);
    std::memcpy(&CurrentBaseValue, block + 12, 4);
    std::memcpy(&CarryPlace, block + 16, 4);
  }
  // The effect players are not part of the saved data, so a loaded item gets new ones here.
  if (reading) CreateEffectPlayers();
}

void DescribeItemObject(CSchemaBuilder<CItemObject>& fields) {
  using I = CItemObject;
  // The flags, CurrentBaseValue and CarryPlace are not described as fields here; Serialize carries
  // them in its raw block.
  fields.String<&I::Forced_initializer>("Forced_initializer");
  fields.Int<&I::s_itemobject_blk1_begin>("s_itemobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Float<&I::Item_count>("Item_count");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CItemObject, CMeshObject, DescribeItemObject> kItemObjectRow("CItemObject",
                                                                                      46);

}  // namespace
