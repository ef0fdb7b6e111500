// The cloth's sheet and object, and the patch: the sheet's step against a step computed here, one
// step per frame whatever its length, one sheet per seed, coincident nodes, the texture slot and
// the saved items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "WorldFixture.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "world/objects/ClothObject.h"
#include "world/templates/ClothTemplate.h"
#include "world/objects/PatchObject.h"
#include "world/templates/PatchTemplate.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

using namespace test_support;

class ClothObjectTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Banner = new CClothTemplate(-1, "Banner", nullptr);
    Banner->SetDefaults();
    Banner->Loaded = 1;
    Templates.PutTemplate(Banner, -1);
    SavedSeed = gRandomSeeds[RANDOM_VISUAL];
  }
  void TearDown() override {
    gRandomSeeds[RANDOM_VISUAL] = SavedSeed;
    std::remove(Path().c_str());
    WorldFixture::TearDown();
  }
  CClothObject* MakeCloth() {
    auto* o = dynamic_cast<CClothObject*>(Make(*Banner));
    EXPECT_NE(o, nullptr);
    return o;
  }
  static std::string Path() {
    return Sys_GetUserFolder() + "/cloth-" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(getpid()) + ".chk";
  }
  // Writes the object's items into a file and reads them into the other object.
  void RoundTrip(CBaseObject& written, CBaseObject& read) {
    {
      CChunkFile out;
      out.References = &WorldChunkReferences();
      ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, Path().c_str()));
      out.BeginChunk("OBJ ");
      written.Serialize(out);
      out.EndChunk("OBJ ");
      ASSERT_TRUE(out.Close());
    }
    CChunkFile in;
    in.References = &WorldChunkReferences();
    ASSERT_TRUE(in.Open(CChunkFile::MODE_READ, Path().c_str()));
    in.BeginChunk("OBJ ");
    read.Serialize(in);
    in.EndChunk("OBJ ");
    in.Close();
    in.ClearReferences();
  }

  CClothTemplate* Banner = nullptr;
  uint32_t SavedSeed = 0;
};

bool SameSheet(const CClothGrid& a, const CClothGrid& b) {
  for (int n = 0; n < CClothGrid::kNodeCount; ++n) {
    const Vector& p = a.nodes[n].position;
    const Vector& q = b.nodes[n].position;
    if (p.x != q.x || p.y != q.y || p.z != q.z) return false;
  }
  return true;
}

// Without gusts and springs every free node falls alike: v' = v + 0.001 (g - |v| v D), computed
// here in double precision; the two corners it hangs from never move.
TEST_F(ClothObjectTest, WithoutGustsOrSpringsEveryFreeNodeFallsUnderGravityLessDrag) {
  Banner->Rand_gravity = 0;
  Banner->Stiffness = 0;
  Banner->Dumping = 0.2f;
  Banner->Gravity.Set(0.5f, -9.8f, 0, 1);
  CClothObject* cloth = MakeCloth();
  ASSERT_NE(cloth, nullptr);
  const CClothGrid start = cloth->grid;
  double v[3] = {0, 0, 0}, moved[3] = {0, 0, 0};
  const double g[3] = {0.5, -9.8, 0};
  for (int frame = 0; frame < 50; ++frame) {
    cloth->Animate(int64_t(frame) * 1000000, 0.016f, 0);
    const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) {
      v[k] += 0.001 * (g[k] - speed * v[k] * 0.2);
      moved[k] += v[k];
    }
  }
  for (int n = 0; n < CClothGrid::kNodeCount; ++n) {
    const sClothNode& node = cloth->grid.nodes[n];
    const Vector& was = start.nodes[n].position;
    if (n == CClothGrid::kFixedA || n == CClothGrid::kFixedB) {
      EXPECT_EQ(node.position.x, was.x) << n;
      EXPECT_EQ(node.position.y, was.y) << n;
      continue;
    }
    EXPECT_NEAR(node.velocity.x, v[0], 1e-6) << n;
    EXPECT_NEAR(node.velocity.y, v[1], 1e-6) << n;
    EXPECT_NEAR(node.position.y - was.y, moved[1], 1e-4) << n;
    EXPECT_NEAR(node.position.x - was.x, moved[0], 1e-5) << n;
  }
}

// A frame of 10 ms and one of 100 ms move the sheet alike, and one seed gives one sheet.
TEST_F(ClothObjectTest, EachFrameIsOneStepAndOneSeedGivesOneSheet) {
  CClothObject* shortFrames = MakeCloth();
  CClothObject* longFrames = MakeCloth();
  ASSERT_TRUE(shortFrames && longFrames);
  RandomSetSeed(RANDOM_VISUAL, 77);
  for (int frame = 1; frame <= 30; ++frame) shortFrames->Animate(frame * 10000000LL, 0.01f, 0);
  RandomSetSeed(RANDOM_VISUAL, 77);
  for (int frame = 1; frame <= 30; ++frame) longFrames->Animate(frame * 100000000LL, 0.1f, 0);
  EXPECT_TRUE(SameSheet(shortFrames->grid, longFrames->grid));
  EXPECT_EQ(longFrames->lastUpdateTime, 3000000000LL);

  CClothObject* otherSeed = MakeCloth();
  ASSERT_NE(otherSeed, nullptr);
  RandomSetSeed(RANDOM_VISUAL, 78);
  for (int frame = 1; frame <= 30; ++frame) otherSeed->Animate(frame * 10000000LL, 0.01f, 0);
  EXPECT_FALSE(SameSheet(shortFrames->grid, otherSeed->grid)) << "the gusts differ";
}

// Two nodes at one point would divide the spring by zero: such a pair adds no force, and the
// sheet stays finite.
TEST_F(ClothObjectTest, CoincidentNodesKeepTheSheetFinite) {
  Banner->Stiffness = 0.5f;
  CClothObject* cloth = MakeCloth();
  ASSERT_NE(cloth, nullptr);
  cloth->grid.nodes[5].position = cloth->grid.nodes[6].position;
  cloth->grid.nodes[0].position = cloth->grid.nodes[3].position;
  for (int frame = 0; frame < 200; ++frame) cloth->Animate(frame, 0, 0);
  for (const sClothNode& node : cloth->grid.nodes) {
    EXPECT_TRUE(std::isfinite(node.position.x) && std::isfinite(node.position.y) &&
                std::isfinite(node.position.z));
    EXPECT_TRUE(std::isfinite(node.velocity.x) && std::isfinite(node.velocity.y));
  }
}

// The sheet is built 15 by 15 in the x-y plane from (-10, -10); a template without a texture
// leaves slot 0; the object animates from its binding on.
TEST_F(ClothObjectTest, TheSheetStartsSquareAndWithoutATextureTheSlotIsNone) {
  CClothObject* cloth = MakeCloth();
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->grid.textureSlot, 0);
  EXPECT_TRUE(Manager->IsOnAnimatedList(cloth));
  EXPECT_FLOAT_EQ(cloth->grid.nodes[0].position.x, -10);
  EXPECT_FLOAT_EQ(cloth->grid.nodes[15].position.x, 5);
  EXPECT_FLOAT_EQ(cloth->grid.nodes[15].position.y, 5);
  EXPECT_FLOAT_EQ(cloth->grid.nodes[3].position.y, 5);
  EXPECT_EQ(cloth->lastUpdateTime, CGlobalTimer::GetFrequencyTicks()) << "one second";
  cloth->OnStatusSeconds(2.5, 0, 0);
  EXPECT_EQ(cloth->lastUpdateTime, 2500000000LL);
}

// "lUpT" and "CLTH" with "tex#" and "NODS" of sixteen "elem" come back.
TEST_F(ClothObjectTest, TheSheetsItemsRoundTrip) {
  CClothObject* written = MakeCloth();
  CClothObject* read = MakeCloth();
  ASSERT_TRUE(written && read);
  for (int frame = 1; frame <= 12; ++frame) written->Animate(frame * 40000000LL, 0.04f, 0);
  written->grid.nodes[9].velocity.Set(1, 2, 3, 4);
  RoundTrip(*written, *read);
  EXPECT_EQ(read->lastUpdateTime, written->lastUpdateTime);
  for (int n = 0; n < CClothGrid::kNodeCount; ++n) {
    EXPECT_EQ(read->grid.nodes[n].position.y, written->grid.nodes[n].position.y) << n;
    EXPECT_EQ(read->grid.nodes[n].velocity.z, written->grid.nodes[n].velocity.z) << n;
  }
  EXPECT_FLOAT_EQ(read->grid.nodes[9].velocity.w, 4);
}

// A "NODS" that counts other than sixteen nodes is not read: the sheet stays as it was.
TEST_F(ClothObjectTest, ANodeChunkOfAnotherCountLeavesTheSheet) {
  CClothObject* cloth = MakeCloth();
  ASSERT_NE(cloth, nullptr);
  for (uint32_t count : {15u, 17u, 0u}) {
    {
      CChunkFile out;
      ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, Path().c_str()));
      uint8_t slot[4] = {};
      out.Item("tex#", slot, 4);
      uint32_t written = count;
      out.BeginCountedChunk("NODS", &written);
      uint8_t moved[16] = {};
      StoreF32(moved, 99);
      for (uint32_t n = 0; n < count; ++n) {
        out.BeginChunk("elem");
        out.Item("posi", moved, 16);
        out.Item("velo", moved, 16);
        out.EndChunk("elem");
      }
      out.EndChunk("NODS");
      ASSERT_TRUE(out.Close());
    }
    CChunkFile in;
    ASSERT_TRUE(in.Open(CChunkFile::MODE_READ, Path().c_str()));
    cloth->grid.Serialize(in);
    in.Close();
    EXPECT_FLOAT_EQ(cloth->grid.nodes[0].position.x, -10) << count;
    EXPECT_FLOAT_EQ(cloth->grid.nodes[0].velocity.x, 0) << count;
  }
}

// The patch has no look, is always kept up to date and saves the base items only.
TEST_F(ClothObjectTest, ThePatchIsAPlaceholder) {
  auto* patchTemplate = new CPatchTemplate(-1, "Patch", nullptr);
  patchTemplate->SetDefaults();
  Templates.PutTemplate(patchTemplate, -1);
  CBaseObject* patch = Make(*patchTemplate);
  ASSERT_NE(dynamic_cast<CPatchObject*>(patch), nullptr);
  EXPECT_TRUE(patch->NeedsUpdate());
  EXPECT_EQ(patch->GetType() & OBJ_PATCH, uint32_t(OBJ_PATCH));
}

}  // namespace
