// The terrain's block slots: which slots list an object or a light, moving between them, the
// slot lists and boxes, and what the game passes visit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "render/DynamicLight.h"
#include "render/LightBlocks.h"
#include "terrain/Terrain.h"
#include "visuals/Efx3dLight.h"
#include "visuals/Efx3dVisElement.h"
#include "world/objects/LightObject.h"
#include "world/WorldFixture.h"

namespace {

// NaN compares false with everything, itself included, so a range check written the wrong way
// round would let it through. The tests below use it as a box edge, a light position and a camera
// coordinate.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An object whose world box the test sets.
class CBoxObject : public CBaseObject {
 public:
  void Draw(int) override {}
  // The terrain files an object by this box, so a test moves the object by changing World alone.
  // Place must run first, since it sets the corners.
  void GetGlobalBB(CBoundingBox& box) const override { box = World; }
  bool IsVisible(int, int) override { return true; }
  // Sets the x and z extents only. The box is always 0 to 10 high, as blocks are found by x and z.
  void Place(float x0, float x1, float z0, float z1) {
    World.min = Vector(x0, 0, z0, 1);
    World.max = Vector(x1, 10, z1, 1);
  }
  CBoundingBox World;
};

// A light object whose box lies inside block (1, 1), which spans 160 to 320 on both axes. Its
// light can reach further than that, so the two can be listed in different slots.
class CLampObject : public CLightObject {
 public:
  void GetGlobalBB(CBoundingBox& box) const override {
    box.min = Vector(170, 0, 170, 1);
    box.max = Vector(300, 0, 300, 1);
  }
};

// Scans the 64 by 64 grid, x outermost, so the pairs come out sorted by x and then z, and expected
// lists must be written in that order. The extra slot is not scanned. The item's address is only
// compared, never followed, so a pointer to a deleted light may be passed.
template <typename T>
std::vector<std::pair<int, int>> SlotsListing(const CTerrain& terrain, const T* item) {
  std::vector<std::pair<int, int>> found;
  for (int x = 0; x < 64; ++x) {
    for (int z = 0; z < 64; ++z) {
      const sTerrainBlockSlot& slot = *terrain.GetBlockSlot(x, z);
      int copies = 0;
      // Lights and objects are kept in separate lists of a slot. The choice is made at compile
      // time because a CDynamicLight pointer cannot be compared with a CBaseObject pointer.
      if constexpr (std::is_same<T, CDynamicLight>::value) {
        for (const CDynamicLight* l : slot.Lights) copies += l == item;
      } else {
        for (const CBaseObject* o : slot.Objects) copies += o == item;
      }
      // Each call also checks that no slot names the item twice, so every test using this helper
      // covers duplicates as well.
      EXPECT_LE(copies, 1) << x << "," << z;
      if (copies) found.push_back({x, z});
    }
  }
  return found;
}

using Slots = std::vector<std::pair<int, int>>;

class TerrainSlots : public testing::Test {
 protected:
  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
};

TEST_F(TerrainSlots, AnObjectMovesIntoTheSlotsItEntersAndLeavesTheOthers) {
  CBoxObject object;
  // 481 / 160 is just over 3 and 900 / 160 is 5.6, so the box covers columns 3 to 5. In z it stays
  // within row 7.
  object.Place(481, 900, 7 * 160 + 1, 7 * 160 + 100);
  Terrain->AddObjectToBlocks(&object);
  EXPECT_EQ(SlotsListing(*Terrain, &object), (Slots{{3, 7}, {4, 7}, {5, 7}}));

  object.Place(481 + 160, 900 + 160, 7 * 160 + 1, 7 * 160 + 100);
  // One block further along x: column 3 is left, column 6 is entered, and 4 and 5 are kept.
  Terrain->UpdateObjectBlocks(&object, object.World);
  EXPECT_EQ(SlotsListing(*Terrain, &object), (Slots{{4, 7}, {5, 7}, {6, 7}}));
  // The first two entries of BlockRange are the first and last column the object is filed under.
  // An entry of -1 in the first place means it is not filed.
  EXPECT_EQ(object.BlockRange[0], 4);
  EXPECT_EQ(object.BlockRange[1], 6);

  Terrain->RemoveObjectFromBlocks(&object);
  EXPECT_TRUE(SlotsListing(*Terrain, &object).empty());
  EXPECT_EQ(object.BlockRange[0], -1);
}

TEST_F(TerrainSlots, BoxesOffTheGridTruncateTowardZero) {
  struct Case {
    float x0, x1;
    Slots expected;
  } cases[] = {
      {-150, -10, {{0, 0}}},  // less than a block short of 0 still touches column 0
      {-400, -200, {}},
      {10230, 10400, {{63, 0}}},
      {10240, 10400, {}},
      {-std::numeric_limits<float>::infinity(), 5, {{0, 0}}},
      {kNaN, 5, {}},  // a broken coordinate is off the grid, never an integer conversion
      {5, kNaN, {}},
  };
  // An edge becomes a column by dividing by 160 and dropping the fraction, then the range is cut
  // to the grid. So -150 gives -0.94 and column 0, while -400 to -200 gives -2 to -1 and no
  // column. 10230 gives 63, and 10240 gives 64, one past the last.
  for (const Case& c : cases) {
    CBoxObject object;
    object.Place(c.x0, c.x1, 1, 2);
    Terrain->AddObjectToBlocks(&object);
    EXPECT_EQ(SlotsListing(*Terrain, &object), c.expected) << c.x0 << ".." << c.x1;
    EXPECT_NE(object.BlockRange[0], -1);  // filed, even where in no slot
    Terrain->RemoveObjectFromBlocks(&object);
    EXPECT_TRUE(SlotsListing(*Terrain, &object).empty());
  }
}

TEST_F(TerrainSlots, AddingAgainNeverListsTwice) {
  CBoxObject object;
  // An always visible object is listed in the extra slot besides the grid slots its box covers, so
  // both places must be kept free of duplicates.
  object.Always_visible = 1;
  object.Place(10, 20, 10, 20);
  for (int i = 0; i < 3; ++i) Terrain->AddObjectToBlocks(&object);
  const sTerrainBlockSlot& extra = *Terrain->GetExtraSlot();
  EXPECT_EQ(extra.Objects.count, 1);
  EXPECT_EQ(SlotsListing(*Terrain, &object), (Slots{{0, 0}}));
  // Emptied slots and a range left behind: filing again lists it once.
  Terrain->ClearBlockSlots();
  Terrain->AddObjectToBlocks(&object);
  EXPECT_EQ(SlotsListing(*Terrain, &object), (Slots{{0, 0}}));
  Terrain->RemoveObjectFromBlocks(&object);
  // One removal clears the extra slot as well as the grid slots.
  EXPECT_EQ(extra.Objects.count, 0);
  EXPECT_TRUE(SlotsListing(*Terrain, &object).empty());
}

TEST_F(TerrainSlots, RemovingALightObjectTakesItsLightAlong) {
  CLampObject lamp;
  CDynamicLight& light = lamp.DynamicLight;
  light.SetRange(0, 10);  // reach 169 around (240, 240): blocks 0..2
  light.position = Vector(240, 0, 240, 1);
  Terrain->AddObjectToBlocks(&lamp);  // blocks 1..1
  Terrain->AddLightToBlocks(&light);
  EXPECT_EQ(SlotsListing(*Terrain, &light).size(), 9u);
  // The light is taken only out of the slots the object itself was in, here (1, 1). The other 8 of
  // its 9 slots still list it.
  Terrain->RemoveObjectFromBlocks(&lamp);
  EXPECT_TRUE(SlotsListing(*Terrain, &lamp).empty());
  EXPECT_EQ(SlotsListing(*Terrain, &light).size(), 8u);
  EXPECT_FALSE(Terrain->GetBlockSlot(1, 1)->HasLight(&light));
  // The lamp is a local and dies before the fixture's terrain, which writes to the lights it still
  // lists when it is destroyed. The light therefore has to leave the slots first.
  Terrain->RemoveLightFromBlocks(&light);
}

TEST_F(TerrainSlots, ALightAddedTwiceIsListedOnceAndGoesWhenDeleted) {
  auto light = std::make_unique<CDynamicLight>();
  light->SetRange(0, 10);
  light->position = Vector(80, 0, 80, 1);  // reach 169: blocks 0..1
  Terrain->AddLightToBlocks(light.get());
  Terrain->AddLightToBlocks(light.get());  // the start of a game adds every light again
  EXPECT_EQ(SlotsListing(*Terrain, light.get()).size(), 4u);
  // Moving: only the difference changes.
  light->position = Vector(80 + 160, 0, 80, 1);
  // The reach now runs from 71 to 409 in x, columns 0 to 2, and from -89 to 249 in z, rows 0 to 1.
  // That keeps the four old slots and adds (2, 0) and (2, 1).
  Terrain->UpdateLightBlocks(light.get());
  EXPECT_EQ(SlotsListing(*Terrain, light.get()), (Slots{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  // Kept only as an address to search for once the light is deleted.
  const CDynamicLight* gone = light.get();
  Terrain->RemoveLightFromBlocks(light.get());
  light.reset();
  EXPECT_TRUE(SlotsListing(*Terrain, gone).empty());
}

TEST_F(TerrainSlots, AnUnboundedReachLightsTheWholeGridAndANaNPositionNone) {
  CDynamicLight unbounded;  // quadratic 0: infinite reach
  CDynamicLight directional;
  directional.SetRange(0, 10);
  // A w of 0 marks a directional light, which has no place. It fills the grid although its range
  // is as short as the others'.
  directional.position.w = 0;
  CDynamicLight broken;
  broken.SetRange(0, 10);
  broken.position.x = kNaN;
  for (CDynamicLight* light : {&unbounded, &directional}) {
    Terrain->UpdateLightBlocks(light);
    // 64 * 64 slots, each listing the light once.
    EXPECT_EQ(SlotsListing(*Terrain, light).size(), 4096u);
  }
  Terrain->UpdateLightBlocks(&broken);
  EXPECT_TRUE(SlotsListing(*Terrain, &broken).empty());
  for (CDynamicLight* light : {&unbounded, &directional, &broken})
    Terrain->RemoveLightFromBlocks(light);
}

TEST_F(TerrainSlots, ADyingTerrainUnsetsTheLightRanges) {
  CDynamicLight light;
  light.SetRange(0, 10);
  // Updating a light that was never added files it, so no separate add is needed here.
  Terrain->UpdateLightBlocks(&light);
  testing::internal::CaptureStderr();
  // The terrain goes while the light lives on. Its range must return to -1, or the light would
  // still count as filed in slots that no longer exist.
  Terrain.reset();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(light.blockRange[0], -1);
  for (const char* line : {"removing terrain shaders = ", "removing terrain objects = "}) {
    // Each label must be followed somewhere later by a time in seconds. The figure itself varies
    // from run to run and is not checked.
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(" sec.", at), std::string::npos) << log;
  }
}

TEST(TerrainSlotList, GrowsByDoublingBeforeItIsFull) {
  // An empty list has no storage and its first item makes room for 2. A list of 4 takes its fourth
  // item and grows on the fifth, but a list of 16 already grows on the sixteenth, which would
  // still have fitted.
  struct Case {
    int appended, capacityBefore, capacityAfter;
  } cases[] = {{0, 0, 2}, {4, 4, 8}, {15, 16, 32}};
  for (const Case& c : cases) {
    sTerrainBlockSlot slot;
    // Sized once, with one more object for the append that makes the list grow. The slot stores
    // pointers to these, so the vector must not be resized.
    std::vector<CBoxObject> objects(c.appended + 1);
    for (int i = 0; i < c.appended; ++i) slot.AddObject(&objects[i]);
    EXPECT_EQ(slot.Objects.capacity, c.capacityBefore) << c.appended;
    slot.AddObject(&objects[c.appended]);
    EXPECT_EQ(slot.Objects.capacity, c.capacityAfter) << c.appended;
  }
}

TEST(TerrainSlotBounds, BoxesStartEmptyInYAndObjectBoxesStayInTheBlock) {
  auto terrain = std::make_unique<CTerrain>();
  // Slot (3, 5) spans x 480 to 640 and z 800 to 960, and the box adds 10 on each side. Its y
  // starts upside down, 10240 down to -10240, so that the first height taken in replaces both
  // limits.
  const CBoundingBox& h = terrain->GetBlockSlot(3, 5)->HeightBox;
  EXPECT_EQ(h.min.x, 470);
  EXPECT_EQ(h.min.y, 10240);
  EXPECT_EQ(h.min.z, 790);
  EXPECT_EQ(h.max.x, 650);
  EXPECT_EQ(h.max.y, -10240);
  EXPECT_EQ(h.max.z, 970);
  const CBoundingBox& e = terrain->GetExtraSlot()->HeightBox;
  // The extra slot's box is the whole grid, 64 * 160 = 10240, with the same margin of 10.
  EXPECT_EQ(e.min.x, -10);
  EXPECT_EQ(e.max.x, 10250);
  EXPECT_EQ(e.max.z, 10250);
  terrain->UpdateBlockHeightBounds(3, 5);  // no block there
  EXPECT_EQ(h.min.y, 10240);
  EXPECT_EQ(h.max.y, -10240);

  // A block: heights and water widen y, x and z keep the constructor's values.
  ASSERT_TRUE(terrain->CreateBlock(3, 5));
  // Creation fails where a block already stands and for an index outside 0 to 63.
  EXPECT_FALSE(terrain->CreateBlock(3, 5));
  EXPECT_FALSE(terrain->CreateBlock(64, 0));
  CTerrainBlock& block = *terrain->GetBlock(3, 5);
  // A cell has four lattice steps to a side, so vertex (4, 8) is a corner of cell (1, 2) and
  // counts even without subdivision.
  block.Height(4, 8) = -3;
  block.Height(1, 1) = 99;  // not a stored vertex of a subdivision-0 cell
  block.Cell(2, 2).SecondTexture = 1;
  block.Cell(2, 2).WaterLevel = 400;  // 10 world units
  terrain->UpdateBlockHeightBounds(3, 5);
  // The lowest point comes from the vertex at -3 and the highest from the water, 400 / 40 = 10.
  // The 99 between the stored vertices is left out.
  EXPECT_EQ(h.min.y, -3);
  EXPECT_EQ(h.max.y, 10);
  EXPECT_EQ(h.min.x, 470);

  CBoxObject wide;
  // The box starts in the neighbouring blocks, at x 400 and z 700. The slot's object box is cut at
  // this block's near edges, 480 and 800, and ends where the object does, at 500 and 900.
  wide.Place(400, 500, 700, 900);
  terrain->AddObjectToBlocks(&wide);
  terrain->UpdateSlotObjectBounds(3, 5);
  const CBoundingBox& o = terrain->GetBlockSlot(3, 5)->ObjectBox;
  EXPECT_EQ(o.min.x, 480);
  EXPECT_EQ(o.max.x, 500);
  EXPECT_EQ(o.min.z, 800);
  EXPECT_EQ(o.max.z, 900);
  terrain->RemoveObjectFromBlocks(&wide);
  EXPECT_TRUE(terrain->DeleteBlock(3, 5));
  EXPECT_EQ(terrain->GetBlock(3, 5), nullptr);
}

TEST(TerrainSlotMarks, MarksAreFoundAndCleared) {
  auto terrain = std::make_unique<CTerrain>();
  EXPECT_FALSE(terrain->IsAnyBlockMarked());
  // The last slot of the grid, so a search that stops early would miss it.
  terrain->GetBlockSlot(63, 63)->Mark = true;
  EXPECT_TRUE(terrain->IsAnyBlockMarked());
  terrain->ClearLightmapMarks();
  EXPECT_FALSE(terrain->IsAnyBlockMarked());
}

// The game passes: a terrain that records the slots it was asked about, with a fixed camera.
class CWatchedTerrain : public CTerrain {
 public:
  bool IsSlotInView(const sTerrainBlockSlot& slot) const override {
    // The slot's index is its distance from the start of the slot array, so this holds only for
    // grid slots. Returning true keeps the view test from dropping any slot, which leaves the
    // distance to the camera as the only filter.
    Visited.push_back(int(&slot - Slots));
    return true;
  }
  bool GetCameraPosition(Vector& position) const override {
    position = Camera;
    return true;
  }
  // Mutable because the overridden query is const.
  mutable std::vector<int> Visited;
  Vector Camera{5, 0, 5, 1};
};

class TerrainPasses : public test_support::WorldFixture {};

TEST_F(TerrainPasses, GamePassesVisitTheBlocksAroundTheCameraAndTheExtraSlot) {
  gObjectManager = Manager;
  // One block each way from the camera's block (0, 0). Cut to the grid that is columns and rows 0
  // to 1, the indices 0, 1, 64 and 65 expected below.
  Settings.Visible_terrain_size = 1;
  auto terrain = std::make_unique<CWatchedTerrain>();
  CBoxObject near, far, everywhere;
  near.Place(300, 310, 10, 20);   // block (1, 0)
  far.Place(330, 340, 10, 20);    // block (2, 0)
  // It shares its place with far, outside the visited blocks, so only its entry in the extra slot
  // can bring it into view.
  everywhere.Place(330, 340, 10, 20);
  everywhere.Always_visible = 1;
  for (CBoxObject* o : {&near, &far, &everywhere}) terrain->AddObjectToBlocks(o);

  terrain->CollectVisibleObjects(10, 0);
  EXPECT_EQ(terrain->Visited, (std::vector<int>{0, 1, 64, 65}));
  EXPECT_TRUE(Manager->IsOnVisibleList(&near));
  EXPECT_FALSE(Manager->IsOnVisibleList(&far));
  EXPECT_TRUE(Manager->IsOnVisibleList(&everywhere));
  // Listed once, however many slots or passes name it.
  terrain->CollectVisibleObjects(11, 0);
  Manager->ClearVisibleList();

  // A camera off the grid, or a broken one, sees only the extra slot.
  for (float x : {-1000.0f, kNaN}) {
    terrain->Visited.clear();
    terrain->Camera = Vector(x, 0, 5, 1);
    terrain->CollectVisibleObjects(10, 0);
    // The extra slot is used without asking whether it is in view, so nothing is recorded.
    EXPECT_TRUE(terrain->Visited.empty());
    EXPECT_TRUE(Manager->IsOnVisibleList(&everywhere));
    EXPECT_FALSE(Manager->IsOnVisibleList(&near));
    Manager->ClearVisibleList();
  }
  // The boxes were declared after the terrain and die before it, so they are taken out while both
  // still exist.
  for (CBoxObject* o : {&near, &far, &everywhere}) terrain->RemoveObjectFromBlocks(o);
}

TEST(TerrainWaves, TheTableFollowsTheSceneSettings) {
  CSceneMainFeel scene;
  scene.Water_animation_speed = 2;
  scene.Wave_x_period = 3;
  scene.Wave_z_period = 0.5f;
  scene.Water_amplitude = 1.5f;
  CSceneMainFeel* saved = gSceneMainFeel;
  gSceneMainFeel = &scene;
  auto terrain = std::make_unique<CTerrain>();
  // The table is all zero until the first update.
  EXPECT_EQ(terrain->WaveTable[7][9], 0);
  terrain->UpdateWaveTable(1.25f);
  // An eighth of pi per step, so the 16 entries along an axis make one full turn when the period
  // is 1.
  const float k = float(M_PI) * 0.125f;
  for (int i : {0, 5, 15}) {
    for (int j : {0, 9, 15}) {
      const float p = 1.25f * 2;
      // One wave along x and one along z are added, then scaled. At entry (0, 0) both sines are of
      // 1.25 * 2 = 2.5, giving 2 * 0.598 * 1.5, about 1.8.
      const float expected = (std::sin(p + 3 * k * i) + std::sin(p + 0.5f * k * j)) * 1.5f;
      EXPECT_FLOAT_EQ(terrain->WaveTable[i][j], expected) << i << "," << j;
    }
  }
  // The scene is a local, so the global must stop pointing at it before the test returns.
  gSceneMainFeel = saved;
  // Both values fit 40 + 20 * done / total: 3 of 4 gives 55 and 0 of 4 gives 40.
  EXPECT_FLOAT_EQ(CTerrain::ClientProgressPercent(3, 4), 55);
  EXPECT_FLOAT_EQ(CTerrain::ClientProgressPercent(0, 4), 40);
}

}  // namespace

namespace {

class CWalker : public CBaseCharacterObject {
 public:
  explicit CWalker(uint32_t number) { id = number; }
  void Draw(int) override {}
};

// Reads the list forwards by the Next links and again backwards by the Previous links, and expects
// the same order. A change that mends only one direction, or leaves the first or last pointer
// stale, shows up here.
std::vector<uint32_t> Order(const sTerrainBlockSlot& slot) {
  std::vector<uint32_t> ids;
  for (CBaseCharacterObject* c = slot.FirstCharacter; c; c = c->TerrainSlotLink.Next)
    ids.push_back(c->id);
  std::vector<uint32_t> backwards;
  for (CBaseCharacterObject* c = slot.LastCharacter; c; c = c->TerrainSlotLink.Previous)
    backwards.insert(backwards.begin(), c->id);
  EXPECT_EQ(ids, backwards);
  return ids;
}

TEST(TerrainSlotCharacters, TheListKeepsItsOrderBothWays) {
  sTerrainBlockSlot slot;
  CWalker a(1), b(2), c(3);
  for (CWalker* w : {&a, &b, &c, &a}) slot.AddCharacter(w);  // the flag stops a second entry
  EXPECT_EQ(Order(slot), (std::vector<uint32_t>{1, 2, 3}));
  // HasCharacter is static: it reads the character's own flag and cannot tell which slot lists it.
  EXPECT_TRUE(sTerrainBlockSlot::HasCharacter(&b));
  EXPECT_EQ(slot.FindCharacterById(3), &c);
  EXPECT_EQ(slot.FindCharacterById(9), nullptr);
  slot.MoveCharacterToFront(&c);
  EXPECT_EQ(Order(slot), (std::vector<uint32_t>{3, 1, 2}));
  // From 3, 1, 2 the front one goes behind 2, which also makes it the new last entry.
  slot.MoveCharacterAfter(&c, &b);
  EXPECT_EQ(Order(slot), (std::vector<uint32_t>{1, 2, 3}));
  slot.RemoveCharacter(&b);
  EXPECT_FALSE(sTerrainBlockSlot::HasCharacter(&b));
  EXPECT_EQ(Order(slot), (std::vector<uint32_t>{1, 3}));
  slot.RemoveCharacter(&b);  // not listed: nothing
  slot.ClearCharacters();
  EXPECT_EQ(Order(slot), (std::vector<uint32_t>{}));
  // This works only because clearing the list also resets each character's flag. With the flag
  // left set, the add would be ignored.
  slot.AddCharacter(&a);
  slot.MoveCharacterToFront(&a);  // the only one stays
  EXPECT_EQ(Order(slot), (std::vector<uint32_t>{1}));
  slot.ClearCharacters();
}

// The lights of two playing visualisations are filed in the terrain's slots of their ranges, and
// none is left once their elements go.
TEST_F(TerrainSlots, PlayedVisualisationLightsFileInTheSlotsOfTheirRangesUntilTheyGo) {
  // The source is a plain function pointer, so its lambda cannot capture anything. A static is
  // what lets it reach this test's terrain.
  static CTerrain* grid = nullptr;
  grid = Terrain.get();
  CLightBlocks* (*saved)() = GetLightBlocksSource();
  SetLightBlocksSource([]() -> CLightBlocks* { return grid; });
  // The addresses outlive the lights and are only compared after the elements are gone.
  const CDynamicLight* lights[2] = {};
  {
    // The inner scope destroys both elements while the terrain still stands, so the slots can be
    // searched afterwards.
    CEfx3dVisElement first, second;
    auto* point = static_cast<CEfx3dLight*>(first.AddPrimitive(EFX3D_LIGHT));
    auto* spot = static_cast<CEfx3dSpotLight*>(second.AddPrimitive(EFX3D_SPOT_LIGHT));
    const float xs[2] = {150, 480};  // near a block edge, and two blocks on
    CEfx3dLightBase* both[2] = {point, spot};
    for (int i = 0; i < 2; ++i) {
      both[i]->StartFalloff.value = both[i]->StartFalloff.constant = 10;
      both[i]->EndFalloff.value = both[i]->EndFalloff.constant = 0;  // swapped: the same range
      // No rotation, and the last row is the move: the lights go to x 150 and x 480, both at z 80.
      const Matrix parent(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, xs[i], 0, 80, 1);
      both[i]->EvaluateParameters(CGameTime(0), CGameTime(0));
      both[i]->Update(parent);
      lights[i] = &both[i]->light;
    }
    // The slots the light's reach covers round its place, 160 to a block.
    for (const CDynamicLight* light : lights) {
      const float reach = light->GetReach();
      // The reach must be finite before the sums below, as an infinite or NaN value cannot be
      // converted to an int.
      ASSERT_TRUE(reach > 0 && reach < 1000) << reach;
      // Rounds down and keeps the result on the grid. With a reach of 169, for instance, the light
      // at 150 spans -19 to 319, columns 0 to 1, and the one at 480 spans 311 to 649, columns 1 to
      // 4.
      const auto block = [](float v) { return std::clamp(int(std::floor(v / 160)), 0, 63); };
      Slots covered;
      for (int x = block(light->position.x - reach); x <= block(light->position.x + reach); ++x)
        for (int z = block(light->position.z - reach); z <= block(light->position.z + reach); ++z)
          covered.push_back({x, z});
      EXPECT_EQ(SlotsListing(*Terrain, light), covered) << "reach " << reach;
    }
    // The two lights must differ in their slots, or a light filed under the other's range would go
    // unnoticed.
    EXPECT_NE(SlotsListing(*Terrain, lights[0]), SlotsListing(*Terrain, lights[1]));
  }
  for (const CDynamicLight* light : lights) EXPECT_TRUE(SlotsListing(*Terrain, light).empty());
  // The source is global, so it is put back for the tests that follow, before the static pointer
  // is cleared.
  SetLightBlocksSource(saved);
  grid = nullptr;
}

}  // namespace
