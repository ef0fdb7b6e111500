// What the settings ask of the texture slots through the hooks a texture manager installs: which
// slots the Globals section points at which files, which material a name takes off, and nothing at
// all while no hook is installed.
#include "properties/TextureSlotHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/TextReader.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/GlobalFeel.h"

namespace {

std::vector<std::pair<std::string, int>> gReplaced;
std::vector<int32_t> gUnassigned;

class TextureSlotHooksTest : public testing::Test {
 protected:
  void SetUp() override {
    gReplaced.clear();
    gUnassigned.clear();
  }
  void TearDown() override { gTextureSlotHooks = Saved; }
  static void Install() {
    gTextureSlotHooks.ReplaceTexture = [](const char* file, int slot) {
      gReplaced.emplace_back(file, slot);
    };
    gTextureSlotHooks.UnassignMaterial = [](int32_t material) { gUnassigned.push_back(material); };
  }
  const sTextureSlotHooks Saved = gTextureSlotHooks;
};

TEST_F(TextureSlotHooksTest, GlobalsPointTheFourEffectSlotsOnlyOnceHooked) {
  gTextureSlotHooks = {};
  CGlobalFeel globals;
  globals.UpdateProperties();
  EXPECT_TRUE(gReplaced.empty());

  Install();
  std::snprintf(globals.Glow_texture, sizeof globals.Glow_texture, "%s", "sfx\\bright.tga");
  globals.UpdateProperties();
  const std::vector<std::pair<std::string, int>> expected = {
      {globals.Frozen_effect_texture, 10},
      {globals.Frozen_effect_ice_texture, 11},
      {"env_map\\ls.tga", 12},
      {"sfx\\bright.tga", 13}};
  EXPECT_EQ(gReplaced, expected);
}

TEST_F(TextureSlotHooksTest, UnassignHandsOnTheIdOfAMaterialThatHasOne) {
  gTextureSlotHooks = {};
  CEnvironmentMaterialManager list;
  const std::string text = "3\n0 Stone\n4 Wood\n-1 Mud\n*end\n";
  CTextReader reader(text);
  list.Read(reader);
  list.UnassignMaterial("wood");
  EXPECT_TRUE(list.Changed);
  EXPECT_TRUE(gUnassigned.empty());

  Install();
  for (const char* name : {"Lava", "Mud", "WOOD", "stone"}) list.UnassignMaterial(name);
  EXPECT_EQ(gUnassigned, (std::vector<int32_t>{4, 0}));
  EXPECT_EQ(list.Records.count, 3);
}

}  // namespace
