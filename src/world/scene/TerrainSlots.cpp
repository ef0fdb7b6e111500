// The world objects' side of the terrain's slots (terrain/TerrainSlotObject.h): their boxes, the
// block range each keeps, the lights of light objects, the trigger boxes' own filing and the
// object manager's visible list.
#include "terrain/Terrain.h"
#include "terrain/TerrainSlotObject.h"
#include "world/objects/BaseObject.h"
#include "world/objects/LightObject.h"
#include "world/manager/ObjectManager.h"

namespace {

void GetGlobalBB(const CBaseObject* object, CBoundingBox& box) { object->GetGlobalBB(box); }

sTerrainSlotObject::Range& BlockRange(CBaseObject* object) { return object->BlockRange; }

bool IsAlwaysVisible(const CBaseObject* object) { return object->Always_visible; }

bool IsDrawnInGame(const CBaseObject* object) { return object->IsDrawnInGame(); }

CDynamicLight* LightOf(CBaseObject* object) {
  if (!(object->GetType() & OBJ_LIGHT)) return nullptr;
  // A light object being destroyed is no longer one: its light has left the slots by then.
  auto* light = dynamic_cast<CLightObject*>(object);
  return light ? &light->DynamicLight : nullptr;
}

// A trigger box keeps a filing of its own (its extent clamped to the grid, none while moveable or
// before its start): the terrain only brings a filed box up to its present extent.
bool RefileTestBox(CBaseObject* object) {
  if (!(object->kind & OBJ_TEST_BOX)) return false;
  if (object->BlockRange[0] >= 0) static_cast<CTestBoxObject*>(object)->RegisterInBlocks();
  return true;
}

bool IsFilingHeld() { return gObjectManager && gObjectManager->BeginGameRunning; }

void CollectVisible(const Dynarray<CBaseObject*>& objects, int kind, int flags,
                    bool drawnInGameOnly) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  for (int i = 0; i < objects.count; ++i) {
    CBaseObject* object = objects.data[i];
    if (manager->IsOnVisibleList(object)) continue;
    if (drawnInGameOnly && !object->IsDrawnInGame()) continue;
    if (!object->IsVisible(kind, flags)) continue;
    manager->AddObjectToVisibleList(object);
  }
}

const bool kInstalled = [] {
  sTerrainSlotObject::GetGlobalBB = GetGlobalBB;
  sTerrainSlotObject::BlockRange = BlockRange;
  sTerrainSlotObject::IsAlwaysVisible = IsAlwaysVisible;
  sTerrainSlotObject::IsDrawnInGame = IsDrawnInGame;
  sTerrainSlotObject::LightOf = LightOf;
  sTerrainSlotObject::RefileTestBox = RefileTestBox;
  sTerrainSlotObject::IsFilingHeld = IsFilingHeld;
  sTerrainSlotObject::CollectVisible = CollectVisible;
  return true;
}();

}  // namespace
