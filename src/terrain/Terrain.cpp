/*
 * Files objects, lights and characters into the slots of a block grid, and uses those slots to
 * cull, draw and prepare the scene. Blocks and slots share the index x * kGrid + z. Each object
 * and light carries the inclusive block range it was last filed under: adding writes it, updating
 * touches the slots that differ between it and the new range, and removing resets it to -1. That
 * range must agree with the slot lists, or later updates skip slots. Characters are chained
 * instead through links of their own, and slot boxes follow the object lists.
 */
#include "terrain/Terrain.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/ProgressScheme.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/Frame.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/TextureTransform.h"
#include "render/WaveFunction.h"
#include "terrain/TerrainLightmap.h"
#include "terrain/TerrainSlotObject.h"

namespace {

constexpr int kGrid = CTerrain::kGridSize;
constexpr float kBlock = float(kTerrainBlockSize);

// A negative first value marks a range that was never filed, so nothing lies in it.
bool InRange(const int32_t (&range)[4], int x, int z) {
  return range[0] >= 0 && x >= range[0] && x <= range[1] && z >= range[2] && z <= range[3];
}

bool InGrid(int x, int z) { return x >= 0 && x < kGrid && z >= 0 && z < kGrid; }

// Visits every slot of the bounding range of two ranges, telling whether each lies in either.
template <typename F>
void VisitRangeDifference(const int32_t (&old)[4], const int32_t (&now)[4], F&& visit) {
  // Old may be all -1 (not filed) or reversed (a box off the grid). Either counts as unset, since
  // its limits would otherwise stretch the area walked below.
  const bool oldSet = old[0] >= 0 && old[0] <= old[1] && old[2] <= old[3];
  const bool nowSet = now[0] <= now[1] && now[2] <= now[3];
  if (!oldSet && !nowSet) return;
  // The limits start reversed, so the first range that is set replaces them.
  int x0 = kGrid, x1 = -1, z0 = kGrid, z1 = -1;
  for (const int32_t* r : {oldSet ? old : nullptr, nowSet ? now : nullptr}) {
    if (!r) continue;
    x0 = std::min(x0, int(r[0]));
    x1 = std::max(x1, int(r[1]));
    z0 = std::min(z0, int(r[2]));
    z1 = std::max(z1, int(r[3]));
  }
  for (int x = x0; x <= x1; ++x) {
    for (int z = z0; z <= z1; ++z) {
      const bool inOld = oldSet && InRange(old, x, z);
      const bool inNew = nowSet && x >= now[0] && x <= now[1] && z >= now[2] && z <= now[3];
      // Slots in both ranges or in neither are skipped. With old x 2 to 3, new x 3 to 4 and z 5 in
      // both, the walk covers x 2 to 4 and visits (2, 5) as left and (4, 5) as entered.
      if (inOld != inNew) visit(x, z, inNew);
    }
  }
}

// Takes out the first match and closes the gap, so the order of the rest is kept. A second copy
// would stay listed, which is why the filing code avoids duplicates.
template <typename T>
bool RemoveItem(Dynarray<T*>& list, const T* item) {
  for (int i = 0; i < list.count; ++i) {
    if (list.data[i] != item) continue;
    // The target starts before the source, so this forward copy is valid although the two overlap.
    std::copy(list.data + i + 1, list.data + list.count, list.data + i);
    --list.count;
    return true;
  }
  return false;
}

template <typename T>
bool Contains(const Dynarray<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void SetBox(CBoundingBox& box, float x0, float y0, float z0, float x1, float y1, float z1) {
  box.min = Vector(x0, y0, z0, 1);
  box.max = Vector(x1, y1, z1, 1);
}

double SecondsSince(CGameTime start) {
  return gGlobalTimer.GetUniversalTime().TimeDifference(start);
}

void TimingLine(const char* name, CGameTime start) {
  CConsole::print("%s = %f sec.", name, SecondsSince(start));
}

sTerrainSlotLink& Link(CBaseCharacterObject* character) {
  return sTerrainSlotObject::Link(character);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Slots

sTerrainBlockSlot::sTerrainBlockSlot() = default;

void sTerrainBlockSlot::RemoveObject(CBaseObject* object) { RemoveItem(Objects, object); }

bool sTerrainBlockSlot::HasObject(const CBaseObject* object) const {
  return Contains(Objects, object);
}

void sTerrainBlockSlot::AddLight(CDynamicLight* light) {
  if (!Contains(Lights, light)) Lights.Add(light, true);
}

void sTerrainBlockSlot::RemoveLight(CDynamicLight* light) { RemoveItem(Lights, light); }

bool sTerrainBlockSlot::HasLight(const CDynamicLight* light) const {
  return Contains(Lights, light);
}

// InList tells that the character stands in some slot, not which one. A character changing slots
// must therefore be removed from the old one first, or this call does nothing.
void sTerrainBlockSlot::AddCharacter(CBaseCharacterObject* character) {
  sTerrainSlotLink& link = Link(character);
  if (link.InList) return;
  link.InList = true;
  link.Previous = LastCharacter;
  link.Next = nullptr;
  if (LastCharacter) {
    Link(LastCharacter).Next = character;
  } else {
    FirstCharacter = character;
  }
  LastCharacter = character;
}

// Must be called on the slot that lists the character, because the end pointers corrected here are
// this slot's.
void sTerrainBlockSlot::RemoveCharacter(CBaseCharacterObject* character) {
  sTerrainSlotLink& link = Link(character);
  if (!link.InList) return;
  if (link.Previous) {
    Link(link.Previous).Next = link.Next;
  } else if (FirstCharacter == character) {
    FirstCharacter = link.Next;
  }
  if (link.Next) {
    Link(link.Next).Previous = link.Previous;
  } else if (LastCharacter == character) {
    LastCharacter = link.Previous;
  }
  // Comes last: link is a reference to the character's own links, and the steps above still read
  // both neighbours from it. The reset also lets the character be added again.
  link = sTerrainSlotLink();
}

// Each removal moves FirstCharacter on to the next in the chain, which is what ends the loop.
void sTerrainBlockSlot::ClearCharacters() {
  while (FirstCharacter) RemoveCharacter(FirstCharacter);
}

CBaseCharacterObject* sTerrainBlockSlot::FindCharacterById(uint32_t id) const {
  for (CBaseCharacterObject* c = FirstCharacter; c; c = Link(c).Next) {
    if (sTerrainSlotObject::CharacterId(c) == id) return c;
  }
  return nullptr;
}

// Answers for the lists of all slots together, since the link does not name its slot. The cast
// serves Link's signature; nothing is written.
bool sTerrainBlockSlot::HasCharacter(const CBaseCharacterObject* character) {
  return Link(const_cast<CBaseCharacterObject*>(character)).InList;
}

void sTerrainBlockSlot::MoveCharacterAfter(CBaseCharacterObject* character,
                                           CBaseCharacterObject* other) {
  // Moving a character after itself would unlink it and then make it its own neighbour.
  if (character == other || !Link(other).InList) return;
  RemoveCharacter(character);
  sTerrainSlotLink& link = Link(character);
  link.InList = true;
  link.Previous = other;
  // Read after the removal, because character may have been next to other. In A, B, C, moving C
  // after A first leaves A, B; C then takes B as its next, B points back to C, and A.Next becomes
  // C, giving A, C, B.
  link.Next = Link(other).Next;
  if (link.Next) {
    Link(link.Next).Previous = character;
  } else {
    LastCharacter = character;
  }
  Link(other).Next = character;
}

// A character in no list is simply put at the front, as the removal then does nothing.
void sTerrainBlockSlot::MoveCharacterToFront(CBaseCharacterObject* character) {
  if (FirstCharacter == character) return;
  RemoveCharacter(character);
  sTerrainSlotLink& link = Link(character);
  link.InList = true;
  link.Previous = nullptr;
  link.Next = FirstCharacter;
  if (FirstCharacter) {
    Link(FirstCharacter).Previous = character;
  } else {
    // The list was empty, so the character is its last as well as its first.
    LastCharacter = character;
  }
  FirstCharacter = character;
}

void sTerrainBlockSlot::Clear() {
  Spare.Clear();
  Objects.Clear();
  Lights.Clear();
  // The hook stays null until navigation installs it, so both it and the sector are tested.
  if (Sector && ClearSectorMarks) ClearSectorMarks(Sector);
}

// ---------------------------------------------------------------------------------------------
// The terrain

CTerrain::CTerrain() {
  // Both transforms belong to the terrain, whose destructor deletes them.
  WaterTransformA =
      new CTextureTranslation(new CLinearValue(0, 0.06f), new CLinearValue(0, -0.1f));
  WaterTransformB =
      new CTextureTranslation(new CLinearValue(0, -0.1f), new CLinearValue(0, -0.3f));
  for (int x = 0; x < kGrid; ++x) {
    for (int z = 0; z < kGrid; ++z) {
      // On x and z the box reaches 10 units past the block: x = 2 gives 310 to 490. On y it starts
      // reversed, minimum above maximum, until UpdateBlockHeightBounds finds real heights.
      SetBox(Slots[x * kGrid + z].HeightBox, kBlock * x - 10, kTerrainExtent, kBlock * z - 10,
             kBlock * (x + 1) + 10, -kTerrainExtent, kBlock * (z + 1) + 10);
    }
  }
  SetBox(ExtraSlot.HeightBox, -10, kTerrainExtent, -10, kTerrainExtent + 10, -kTerrainExtent,
         kTerrainExtent + 10);
}

CTerrain::~CTerrain() {
  CGameTime start = gGlobalTimer.GetUniversalTime();
  delete WaterTransformA;
  delete WaterTransformB;
  WaterTransformA = WaterTransformB = nullptr;
  TimingLine("removing terrain shaders", start);
  start = gGlobalTimer.GetUniversalTime();
  for (CTerrainBlock*& block : Blocks) {
    delete block;
    // Cleared at once, so a lookup while a later block is being deleted finds null and not freed
    // memory.
    block = nullptr;
  }
  TimingLine("removing terrain objects", start);
  // Lights outlive the terrain (their owners die later); a range naming slots that no longer
  // exist would make the next terrain skip them.
  for (sTerrainBlockSlot& slot : Slots) {
    for (CDynamicLight* light : slot.Lights) std::fill_n(light->blockRange, 4, -1);
  }
}

// Null means either off the grid or no block standing there; callers need just one test.
CTerrainBlock* CTerrain::GetBlock(int x, int z) const {
  return InGrid(x, z) ? Blocks[x * kGrid + z] : nullptr;
}

sTerrainBlockSlot* CTerrain::GetBlockSlot(int x, int z) {
  return InGrid(x, z) ? &Slots[x * kGrid + z] : nullptr;
}

sTerrainBlockSlot* CTerrain::GetBlockSlotAt(const Vector& position) {
  return GetBlockSlot(BlockIndex(position.x), BlockIndex(position.z));
}

// An occupied position is refused and its block kept, so a caller that wants to replace one must
// delete it first.
bool CTerrain::CreateBlock(int x, int z) {
  if (!InGrid(x, z) || Blocks[x * kGrid + z]) return false;
  Blocks[x * kGrid + z] = new CTerrainBlock(this, x, z);
  return true;
}

// True for every position on the grid, even one that held no block.
bool CTerrain::DeleteBlock(int x, int z) {
  if (!InGrid(x, z)) return false;
  delete Blocks[x * kGrid + z];
  Blocks[x * kGrid + z] = nullptr;
  return true;
}

bool CTerrain::IsSameBlock(const Vector& a, const Vector& b) {
  return BlockIndex(a.x) == BlockIndex(b.x) && BlockIndex(a.z) == BlockIndex(b.z);
}

// Works from the object's present box and not from its stored range, so the answer can differ from
// what the slots list until the object is filed again.
bool CTerrain::IsObjectInBlock(CBaseObject* object, int x, int z) const {
  CBoundingBox box;
  sTerrainSlotObject::GetGlobalBB(object, box);
  int32_t range[4];
  GetBlockRange(box, range);
  return x >= range[0] && x <= range[1] && z >= range[2] && z <= range[3];
}

int CTerrain::BlockIndex(float coordinate) {
  // Saturated before the conversion: a far or non-finite coordinate never reaches the int.
  const float q = coordinate / kBlock;
  if (!(q > float(INT32_MIN))) return INT32_MIN;  // NaN too
  // The limit is 2 to the power 31, which a float holds exactly; INT32_MAX itself would be
  // rounded. Every float below it fits the conversion.
  if (q >= 2147483648.0f) return INT32_MAX;
  // 350 / 160 = 2.19 gives block 2. Truncation also makes -100 block 0, so positions less than one
  // block below the low edge count as the first block.
  return int(q);
}

void CTerrain::GetBlockRange(const CBoundingBox& box, int32_t (&range)[4]) {
  const float corners[4] = {box.min.x, box.max.x, box.min.z, box.max.z};
  for (float c : corners) {
    // A NaN anywhere empties the range on both axes. The first value is 0 and not -1, so the
    // result still differs from the mark of an object never filed.
    if (std::isnan(c)) {
      range[0] = range[2] = 0;
      range[1] = range[3] = -1;
      return;
    }
  }
  // Each limit is clamped on one side only, which leaves a box off the grid reversed: blocks 70 to
  // 71 become 70 to 63, and loops over them do nothing.
  range[0] = std::max(BlockIndex(box.min.x), 0);
  range[1] = std::min(BlockIndex(box.max.x), kGrid - 1);
  range[2] = std::max(BlockIndex(box.min.z), 0);
  range[3] = std::min(BlockIndex(box.max.z), kGrid - 1);
}

// ---------------------------------------------------------------------------------------------
// Membership

namespace {

bool RefileTestBox(CBaseObject* object) { return sTerrainSlotObject::RefileTestBox(object); }

sTerrainSlotObject::Range& BlockRangeOf(CBaseObject* object) {
  return sTerrainSlotObject::BlockRange(object);
}

}  // namespace

void CTerrain::AddObjectToBlocks(CBaseObject* object) {
  // A true result ends the filing here, before the extra slot or any grid slot is touched.
  if (RefileTestBox(object)) return;
  // AddObject does not look for duplicates, so the test is made here.
  if (sTerrainSlotObject::IsAlwaysVisible(object) && !ExtraSlot.HasObject(object))
    ExtraSlot.AddObject(object);
  int32_t* stored = BlockRangeOf(object);
  // A range left from an earlier filing (the slots emptied since, or a caller that did not
  // remove first) is taken out first, so that no slot lists the object twice.
  if (stored[0] >= 0) {
    for (int x = stored[0]; x <= stored[1]; ++x) {
      for (int z = stored[2]; z <= stored[3]; ++z) Slots[x * kGrid + z].RemoveObject(object);
    }
  }
  CBoundingBox box;
  sTerrainSlotObject::GetGlobalBB(object, box);
  int32_t range[4];
  GetBlockRange(box, range);
  for (int x = range[0]; x <= range[1]; ++x) {
    for (int z = range[2]; z <= range[3]; ++z) Slots[x * kGrid + z].AddObject(object);
  }
  // An empty range is stored too. Its first value is 0 or more, so the object counts as filed and
  // later updates compare against it.
  std::copy_n(range, 4, stored);
}

void CTerrain::UpdateObjectBlocks(CBaseObject* object, const CBoundingBox& newWorldBox) {
  // While filing is held the stored range stays as it was, so the next update after that still
  // sees the whole move.
  if (sTerrainSlotObject::IsFilingHeld()) return;
  if (RefileTestBox(object)) return;
  int32_t(&stored)[4] = BlockRangeOf(object);
  // The first filing takes the box from the object itself; newWorldBox is not used on this path.
  if (stored[0] == -1) {
    AddObjectToBlocks(object);
    return;
  }
  int32_t range[4];
  GetBlockRange(newWorldBox, range);
  const bool drawn = sTerrainSlotObject::IsDrawnInGame(object);
  VisitRangeDifference(stored, range, [&](int x, int z, bool entered) {
    sTerrainBlockSlot& slot = Slots[x * kGrid + z];
    if (entered) {
      slot.AddObject(object);
    } else {
      slot.RemoveObject(object);
    }
    // Runs after the list change above, because a recomputation reads the slot's list. Outside a
    // game each changed slot is recomputed. In a game an entered slot just grows, which avoids
    // walking its list, while a left slot must be recomputed to shrink; objects not drawn in the
    // game affect neither.
    if (!GameRunning) {
      UpdateSlotObjectBounds(x, z);
    } else if (drawn) {
      if (entered) {
        GrowSlotObjectBounds(x, z, newWorldBox);
      } else {
        UpdateSlotObjectBounds(x, z);
      }
    }
  });
  // Must follow the visit, which reads the old range through this same reference.
  std::copy_n(range, 4, stored);
}

void CTerrain::RemoveObjectFromBlocks(CBaseObject* object) {
  int32_t(&range)[4] = BlockRangeOf(object);
  if (range[0] == -1) return;
  CDynamicLight* light = sTerrainSlotObject::LightOf(object);
  for (int x = range[0]; x <= range[1]; ++x) {
    for (int z = range[2]; z <= range[3]; ++z) {
      Slots[x * kGrid + z].RemoveObject(object);
      if (light) Slots[x * kGrid + z].RemoveLight(light);
    }
  }
  if (sTerrainSlotObject::IsAlwaysVisible(object)) ExtraSlot.RemoveObject(object);
  // Marks the object as not filed: another removal returns at once, and the next update files it
  // from the start.
  std::fill_n(range, 4, -1);
}

namespace {

void LightRange(const CDynamicLight* light, int32_t (&range)[4]) {
  const float reach = light->GetReach();
  // An unbounded (or broken) reach lights every block.
  if (!std::isfinite(reach)) {
    range[0] = range[2] = 0;
    range[1] = range[3] = kGrid - 1;
    return;
  }
  CBoundingBox box;
  // GetBlockRange reads x and z only, so the heights are left at 0. A light at x = 400 with reach
  // 100 spans 300 to 500, which is blocks 1 to 3.
  SetBox(box, light->position.x - reach, 0, light->position.z - reach, light->position.x + reach,
         0, light->position.z + reach);
  CTerrain::GetBlockRange(box, range);
}

}  // namespace

// Earlier listings are not taken out here, so a filed light that has moved belongs in
// UpdateLightBlocks. Adding again to the same slots changes nothing, as AddLight skips repeats.
void CTerrain::AddLightToBlocks(CDynamicLight* light) {
  int32_t range[4];
  LightRange(light, range);
  for (int x = range[0]; x <= range[1]; ++x) {
    for (int z = range[2]; z <= range[3]; ++z) Slots[x * kGrid + z].AddLight(light);
  }
  std::copy_n(range, 4, light->blockRange);
}

void CTerrain::UpdateLightBlocks(CDynamicLight* light) {
  if (light->blockRange[0] == -1) {
    AddLightToBlocks(light);
    return;
  }
  int32_t range[4];
  LightRange(light, range);
  VisitRangeDifference(light->blockRange, range, [&](int x, int z, bool entered) {
    if (entered) {
      Slots[x * kGrid + z].AddLight(light);
    } else {
      Slots[x * kGrid + z].RemoveLight(light);
    }
  });
  // Written after the visit, which still compares against the old range.
  std::copy_n(range, 4, light->blockRange);
}

void CTerrain::RemoveLightFromBlocks(CDynamicLight* light) {
  int32_t(&range)[4] = light->blockRange;
  if (range[0] == -1) return;
  for (int x = range[0]; x <= range[1]; ++x) {
    for (int z = range[2]; z <= range[3]; ++z) Slots[x * kGrid + z].RemoveLight(light);
  }
  std::fill_n(range, 4, -1);
}

// ---------------------------------------------------------------------------------------------
// Bounds

namespace {

// Heights are left alone. A reversed box stays reversed, because each limit can only move inwards.
void ClampToBlock(CBoundingBox& box, int x, int z) {
  box.min.x = std::max(box.min.x, kBlock * x);
  box.min.z = std::max(box.min.z, kBlock * z);
  box.max.x = std::min(box.max.x, kBlock * (x + 1));
  box.max.z = std::min(box.max.z, kBlock * (z + 1));
}

}  // namespace

void CTerrain::UpdateSlotObjectBounds(int x, int z) {
  sTerrainBlockSlot* slot = GetBlockSlot(x, z);
  if (!slot) return;
  CBoundingBox& box = slot->ObjectBox;
  // Starts reversed, so the box encloses nothing until an object widens it, and stays that way for
  // a slot with nothing to count.
  SetBox(box, kTerrainExtent, kTerrainExtent, kTerrainExtent, -kTerrainExtent, -kTerrainExtent,
         -kTerrainExtent);
  for (CBaseObject* object : slot->Objects) {
    // In a game, objects that are not drawn must not keep a slot in view; outside a game every
    // listed object counts.
    if (GameRunning && !sTerrainSlotObject::IsDrawnInGame(object)) continue;
    CBoundingBox world;
    sTerrainSlotObject::GetGlobalBB(object, world);
    box.Expand(world);
  }
  ClampToBlock(box, x, z);
}

// Cheaper than a recomputation, as the slot's list is not walked, but the box can only get larger.
// UpdateSlotObjectBounds is what shrinks it.
void CTerrain::GrowSlotObjectBounds(int x, int z, const CBoundingBox& box) {
  sTerrainBlockSlot* slot = GetBlockSlot(x, z);
  if (!slot) return;
  slot->ObjectBox.Expand(box);
  ClampToBlock(slot->ObjectBox, x, z);
}

void CTerrain::UpdateBlockHeightBounds(int x, int z) {
  sTerrainBlockSlot* slot = GetBlockSlot(x, z);
  if (!slot) return;
  // Only the heights are reset; x and z keep the constructor's limits. Without a block the height
  // range stays reversed.
  slot->HeightBox.min.y = kTerrainExtent;
  slot->HeightBox.max.y = -kTerrainExtent;
  const CTerrainBlock* block = GetBlock(x, z);
  if (!block) return;
  float low = kTerrainExtent, high = -kTerrainExtent;
  auto widen = [&](float y) {
    low = std::min(low, y);
    high = std::max(high, y);
  };
  for (int i = 0; i < CTerrainBlock::kCells; ++i) {
    for (int j = 0; j < CTerrainBlock::kCells; ++j) {
      const sTerrainCell& cell = block->Cell(i, j);
      // Only vertices that hold heights are read: subdivision 0 gives step 4 (the corners), 1
      // gives 2, and 2 gives 1.
      const int step = 4 >> cell.GetSubdivision();
      // The far edge is included, so neighbouring cells read their shared vertices twice. For the
      // last cell, i = 15, lx runs from 60 to 64, the end of the lattice.
      for (int lx = 4 * i; lx <= 4 * i + 4; lx += step) {
        for (int lz = 4 * j; lz <= 4 * j + 4; lz += step) widen(block->Height(lx, lz));
      }
      // The water surface may lie above the ground, so it widens the range as well.
      if (cell.SecondTexture) widen(cell.GetWaterHeight());
    }
  }
  slot->HeightBox.min.y = low;
  slot->HeightBox.max.y = high;
}

// ---------------------------------------------------------------------------------------------
// Per frame

bool CTerrain::IsSlotInView(const sTerrainBlockSlot& slot) const {
  return slot.ObjectBox.IsInFrustum();
}

bool CTerrain::GetCameraPosition(Vector& position) const {
  if (!gMainCamera) return false;
  position = gMainCamera->GetPosition();
  return true;
}

int CTerrain::VisibleTerrainSize() const {
  return gSceneMainFeel ? gSceneMainFeel->Visible_terrain_size : 1;
}

bool CTerrain::VisibleBlockRange(int& x0, int& x1, int& z0, int& z1) const {
  Vector camera;
  if (!GetCameraPosition(camera)) return false;
  // In 64 bits: a saturated camera block plus the size must not overflow.
  const int64_t r = VisibleTerrainSize();
  const int64_t cx = BlockIndex(camera.x), cz = BlockIndex(camera.z);
  // The limits may clamp to just past the grid, so a camera far off it gives an empty range and
  // not the edge blocks. With size 2, camera block 5 gives 3 to 7, while block 70 gives 64 to 63.
  x0 = int(std::clamp<int64_t>(cx - r, 0, kGrid));
  x1 = int(std::clamp<int64_t>(cx + r, -1, kGrid - 1));
  z0 = int(std::clamp<int64_t>(cz - r, 0, kGrid));
  z1 = int(std::clamp<int64_t>(cz + r, -1, kGrid - 1));
  return true;
}

void CTerrain::CollectSlot(sTerrainBlockSlot& slot, int kind, int flags, bool drawnInGameOnly) {
  // Without the installed hook nothing is collected.
  if (sTerrainSlotObject::CollectVisible)
    sTerrainSlotObject::CollectVisible(slot.Objects, kind, flags, drawnInGameOnly);
}

void CTerrain::CollectVisibleObjects(int kind, int flags) {
  // Every pass but the game and tiles ones tests all grid slots, wherever the camera is, and
  // leaves the extra slot out.
  if (kind != RENDER_PASS_GAME && kind != RENDER_PASS_TILES) {
    for (sTerrainBlockSlot& slot : Slots) {
      if (IsSlotInView(slot)) CollectSlot(slot, kind, flags, false);
    }
    return;
  }
  // Collected without a view test and before the camera is asked for, so these objects are found
  // even when there is no camera.
  CollectSlot(ExtraSlot, kind, flags, true);
  int x0, x1, z0, z1;
  if (!VisibleBlockRange(x0, x1, z0, z1)) return;
  for (int x = x0; x <= x1; ++x) {
    for (int z = z0; z <= z1; ++z) {
      sTerrainBlockSlot& slot = Slots[x * kGrid + z];
      // The tiles pass shares the camera's range but also takes objects that are not drawn in the
      // game.
      if (IsSlotInView(slot)) CollectSlot(slot, kind, flags, kind == RENDER_PASS_GAME);
    }
  }
}

void CTerrain::DrawMarkOutline(int x, int z) const {
  const float x0 = kBlock * x, x1 = kBlock * (x + 1);
  const float z0 = kBlock * z, z1 = kBlock * (z + 1);
  GLColor3(0, 0.3f, 1);
  GLLineWidth(5);
  // The outline and the two diagonals below form a crossed square at height 0, whatever the
  // ground's height.
  DrawBlockSquare(x, z, true);
  GLBegin(GL_LINES);
  GLVertex3(x0, 0, z0);
  GLVertex3(x1, 0, z1);
  GLVertex3(x1, 0, z0);
  GLVertex3(x0, 0, z1);
  GLEnd();
  // The line width is put back to 1; the colour is not restored.
  GLLineWidth(1);
}

void CTerrain::DrawNearBlocks(bool arrays) {
  // Positions off the grid are skipped, so the loops never run past it: a huge size setting
  // costs no more than the grid.
  int x0, x1, z0, z1;
  if (!VisibleBlockRange(x0, x1, z0, z1)) return;
  for (int x = x0; x <= x1; ++x) {
    for (int z = z0; z <= z1; ++z) {
      CTerrainBlock* block = Blocks[x * kGrid + z];
      if (block && arrays) block->DrawPassArrays(RENDER_PASS_GAME);
      if (block && !arrays) block->DrawPass(RENDER_PASS_GAME);
    }
  }
}

void CTerrain::DrawBlocks(int kind) {
  if (kind == RENDER_PASS_GAME) {
    DrawNearBlocks(false);
    return;
  }
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) {
      // Marks belong to slots, so the outline appears even where no block stands.
      if (Slots[x * kGrid + z].Mark) DrawMarkOutline(x, z);
      // The free-space map pass draws the mark outlines but no ground.
      if (kind == RENDER_PASS_FREE_SPACE_MAP) continue;
      if (CTerrainBlock* block = Blocks[x * kGrid + z]) block->DrawPass(kind);
    }
  }
}

void CTerrain::UpdateWaveTable() {
  const CGameTime now = gGlobalTimer.GetTime();
  // Divided as a double, since a large tick count would lose its fractions of a second in a float.
  UpdateWaveTable(float(double(now.Value) / CGlobalTimer::GetFrequency()));
}

void CTerrain::UpdateWaveTable(float seconds) {
  // The scene's settings, or their defaults (1 each) without them: no section of settings is
  // made here, as one would join the settings manager, which deletes what it holds.
  const CSceneMainFeel* scene = gSceneMainFeel;
  const float speed = scene ? scene->Water_animation_speed : 1;
  const float xPeriod = scene ? scene->Wave_x_period : 1;
  const float zPeriod = scene ? scene->Wave_z_period : 1;
  const float amplitude = scene ? scene->Water_amplitude : 1;
  const float p = seconds * speed;
  // An eighth of pi per step makes 16 steps one full turn, so with whole-number periods the table
  // joins up with itself at its edges.
  const float k = float(M_PI) * 0.125f;
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      // Two sines are added, so values stay within twice the amplitude. At p = 0 with the default
      // settings, i = 4 and j = 0 give sin(pi / 2) + sin(0) = 1.
      WaveTable[i][j] =
          (std::sin(p + xPeriod * k * float(i)) + std::sin(p + zPeriod * k * float(j))) *
          amplitude;
    }
  }
}

void CTerrain::DrawBlocksArrays(int kind) {
  // The game pass returns before the refill below, so it leaves the wave table as last written.
  if (kind == RENDER_PASS_GAME) {
    DrawNearBlocks(true);
    return;
  }
  UpdateWaveTable();
  for (CTerrainBlock* block : Blocks) {
    if (block) block->DrawPassArrays(kind);
  }
}

// ---------------------------------------------------------------------------------------------
// Per game

void CTerrain::InitBlocksForClient() {
  int count = 0;
  // Counted beforehand so that the progress block's total matches the NextElement calls below, one
  // per existing block.
  for (CTerrainBlock* block : Blocks) count += block != nullptr;
  gProgress.StartBlock(PB_INIT_TERRAIN_CLIENT, count);
  int done = 0;
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) {
      CTerrainBlock* block = Blocks[x * kGrid + z];
      if (!block) continue;
      gProgress.NextElement();
      // Uses the number finished before this block: four blocks show 40, 45, 50 and 55 percent.
      // The division by count is reached only when a block exists, so count is never 0 here.
      if (gConsole) gConsole->ShowProgress(ClientProgressPercent(done, count));
      block->PrepareForClient();
      ++done;
    }
  }
}

void CTerrain::BeginGame() {
  // The total is grid positions, not blocks, so NextElement is called before the test for a block.
  gProgress.StartBlock(PB_TERRAIN_CBEGINGAME, kGrid * kGrid);
  HasWater = false;
  for (int i = 0; i < kGrid * kGrid; ++i) {
    gProgress.NextElement();
    if (CTerrainBlock* block = Blocks[i]) {
      block->BeginGame();
      // Read after the block's own BeginGame, in case that call changes it. One block with water
      // is enough for the whole terrain.
      HasWater = HasWater || block->HasWater;
    }
  }
}

// Empties the Spare lists for kinds 0 and 2 alone; objects, lights and characters stay listed.
void CTerrain::FreeSlotArrays(int beginKind) {
  if (beginKind != 0 && beginKind != 2) return;
  for (sTerrainBlockSlot& slot : Slots) slot.Spare.Clear();
}

// Objects keep their stored ranges, which AddObjectToBlocks clears up when it files them again.
// The extra slot and the character lists are not touched.
void CTerrain::ClearBlockSlots() {
  for (sTerrainBlockSlot& slot : Slots) {
    // The lights outlive their listing: a range naming slots that no longer list them would
    // keep a later update from filing them there again.
    for (CDynamicLight* light : slot.Lights) std::fill_n(light->blockRange, 4, -1);
    slot.Clear();
  }
}

bool CTerrain::IsAnyBlockMarked() const {
  return std::any_of(std::begin(Slots), std::end(Slots),
                     [](const sTerrainBlockSlot& slot) { return slot.Mark; });
}

// ComputeLightmaps leaves the marks set, so clearing them is a separate call.
void CTerrain::ClearLightmapMarks() {
  for (sTerrainBlockSlot& slot : Slots) slot.Mark = false;
}

void CTerrain::ComputeLightmaps(bool markedOnly) {
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) {
      // Goes through the virtual GetBlock, so blocks supplied by a derived terrain are computed
      // too.
      CTerrainBlock* block = GetBlock(x, z);
      if (!block) continue;
      if (markedOnly) {
        if (!Slots[x * kGrid + z].Mark) continue;
        // Called for marked blocks only; a full computation reports none.
        if (MarkedLightmapComputed) MarkedLightmapComputed(x, z);
      }
      block->ComputeLightmap();
    }
  }
}
