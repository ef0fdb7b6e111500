// The terrain's block light lists: which blocks a light's reach covers, moving and leaving them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "render/DynamicLight.h"
#include "terrain/Terrain.h"
#include "world/BaseObject.h"
#include "world/BoundingBox.h"

namespace {

// Counts how often a light stands in the terrain's 64 x 64 block lists, so a light filed twice in
// one block would push the count past the blocks it covers. The tests compare that count with the
// range the terrain writes into the light or object: first row, last row, first column, last
// column, with -1 in front when it is not filed. Filing again replaces the old range, and removal
// or the terrain's end unsets it.
int BlocksHolding(const CTerrain& terrain, const CDynamicLight* light) {
  int count = 0;
  for (int row = 0; row < CTerrain::kGridSize; ++row) {
    for (int column = 0; column < CTerrain::kGridSize; ++column) {
      for (const CDynamicLight* l : terrain.GetBlockLights(row, column)) count += l == light;
    }
  }
  return count;
}

TEST(TerrainLightBlocks, UnboundedReachStandsInEveryBlock) {
  CTerrain terrain;
  CDynamicLight point;  // quadratic 0: infinite reach
  CDynamicLight directional;
  directional.SetRange(0, 10);
  directional.position.w = 0;
  CDynamicLight broken;
  broken.SetRange(0, 10);
  broken.position.x = std::numeric_limits<float>::quiet_NaN();
  for (CDynamicLight* light : {&point, &directional}) {
    terrain.UpdateLightBlocks(light);
    EXPECT_EQ(BlocksHolding(terrain, light), 4096);
    EXPECT_EQ(light->blockRange[0], 0);
    EXPECT_EQ(light->blockRange[3], 63);
  }
  terrain.UpdateLightBlocks(&broken);
  EXPECT_GE(BlocksHolding(terrain, &broken), 1);
  // The lights are declared after the terrain and so die before it; removing them first leaves no
  // pointers to them in its lists.
  for (CDynamicLight* light : {&point, &directional, &broken}) terrain.RemoveLightFromBlocks(light);
}

TEST(TerrainLightBlocks, ReachCoversClampedBlocksAndMoves) {
  CTerrain terrain;
  CDynamicLight light;
  light.SetRange(0, 10);  // reach 169
  light.position = Vector(400, 0, 10000, 1);  // x 231..569: rows 1..3; z past the grid: 61..63
  terrain.UpdateLightBlocks(&light);
  const int32_t expected[4] = {1, 3, 61, 63};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(light.blockRange[i], expected[i]) << i;
  EXPECT_EQ(BlocksHolding(terrain, &light), 9);

  light.position = Vector(-1e30f, 0, 80, 1);
  // Row 0 is the clamp of a far negative x; z spans 80 - 169 to 80 + 169, which is columns 0 to
  // 249 / 160 = 1.
  terrain.UpdateLightBlocks(&light);
  EXPECT_EQ(light.blockRange[0], 0);
  EXPECT_EQ(light.blockRange[1], 0);
  EXPECT_EQ(BlocksHolding(terrain, &light), 2);  // row 0, columns 0..1
  EXPECT_TRUE(terrain.GetBlockLights(1, 61).empty());

  terrain.RemoveLightFromBlocks(&light);
  EXPECT_EQ(BlocksHolding(terrain, &light), 0);
  EXPECT_EQ(light.blockRange[0], -1);
  terrain.RemoveLightFromBlocks(&light);  // not registered: nothing
}

TEST(TerrainLightBlocks, ADyingTerrainUnsetsTheRanges) {
  // Declared outside the inner scope so that it outlives the terrain and its range can still be
  // read.
  CDynamicLight light;
  {
    CTerrain terrain;
    terrain.UpdateLightBlocks(&light);
  }
  EXPECT_EQ(light.blockRange[0], -1);
}

}  // namespace

namespace {

class CPlainObject : public CBaseObject {
 public:
  void Draw(int) override {}
};

TEST(TerrainLightBlocks, AFiledObjectKeepsTheBlocksItCovers) {
  CTerrain terrain;
  CPlainObject object;
  CBoundingBox box;
  box.min = Vector(150, 0, -50, 1);
  box.max = Vector(330, 10, 20000, 1);
  terrain.RefileObject(&object, box);
  // x gives 150 / 160 = 0 and 330 / 160 = 2; z from -50 to 20000 is clamped to 0 and 63.
  const int32_t expected[4] = {0, 2, 0, 63};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(object.BlockRange[i], expected[i]) << i;
  terrain.RemoveObject(&object);
  EXPECT_EQ(object.BlockRange[0], -1);
}

}  // namespace
