// The characters' side of the terrain slots' character lists (terrain/TerrainSlotObject.h).
#include "characters/BaseCharacterObject.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainSlotObject.h"

namespace {

sTerrainSlotLink& Link(CBaseCharacterObject* character) { return character->TerrainSlotLink; }

uint32_t CharacterId(const CBaseCharacterObject* character) { return character->id; }

const bool kInstalled = [] {
  sTerrainSlotObject::Link = Link;
  sTerrainSlotObject::CharacterId = CharacterId;
  return true;
}();

}  // namespace
