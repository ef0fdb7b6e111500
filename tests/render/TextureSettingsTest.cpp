// The settings that act on the texture manager's slots: the Globals section's fixed effect
// textures and a material taken off the textures that carry it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextReader.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/FeelManager.h"
#include "render/TextureManager.h"
#include "support/FeelSandbox.h"

namespace {

using SettingsSectionsTest = test_support::FeelSandbox;

TEST_F(SettingsSectionsTest, GlobalsPointTheFixedEffectSlotsOnceTexturesExist) {
  const std::string block = "settings\nName Globals\n Frozen_effect_texture sfx\\frozen.tga\n"
                            " Frozen_effect_ice_texture sfx\\ice.tga\nend-variables\n";
  WriteFile(Program() / "globals.feel", block);
  ASSERT_EQ(gTextureManager, nullptr);
  // Loading the section without a texture manager must succeed and simply skip the slots.
  ASSERT_TRUE(gFeelManager->LoadSettings("globals.feel", nullptr));  // nothing to point yet

  CTextureManager textures;
  // Fourteen slots make the indices 10 to 13 valid; slot 9 is there to show that its neighbour
  // stays untouched.
  textures.Slots.resize(14);
  gTextureManager = &textures;
  ASSERT_TRUE(gFeelManager->LoadSettings("globals.feel", nullptr));
  // The manager is local to the test, so the global must not outlive it.
  gTextureManager = nullptr;
  EXPECT_EQ(textures.Slots[10].FileName, "sfx\\frozen.tga");
  EXPECT_EQ(textures.Slots[11].FileName, "sfx\\ice.tga");
  // The block does not mention these two textures, so their names come from elsewhere than the
  // file.
  EXPECT_EQ(textures.Slots[12].FileName, "env_map\\ls.tga");
  EXPECT_EQ(textures.Slots[13].FileName, "sfx\\glow2.tga");
  EXPECT_EQ(textures.Slots[9].FileName, "");
}

void ReadText(CEnvironmentMaterialManager& list, const std::string& text) {
  CTextReader reader(text);
  list.Read(reader);
}

TEST(EnvironmentMaterialManagerText, UnassignClearsTheMaterialOffItsTextures) {
  CTextureManager textures;
  textures.Slots.resize(4);
  // Slots 0 and 2 carry material 1, and -1 means no material.
  const int materials[] = {1, 2, 1, -1};
  for (int i = 0; i < 4; i++) textures.Slots[i].Material = materials[i];
  CTextureManager* saved = gTextureManager;
  gTextureManager = &textures;

  CEnvironmentMaterialManager list;
  ReadText(list, "2\n0 Stone\n1 Wood\n*end\n");
  // Lava is not in the list, so no slot is touched and MaterialsChanged stays false.
  list.UnassignMaterial("Lava");
  EXPECT_TRUE(list.Changed);  // even when nothing else happens
  EXPECT_FALSE(textures.MaterialsChanged);
  list.UnassignMaterial("WOOD");
  gTextureManager = saved;
  std::vector<int> after;
  for (const CTextureSlot& slot : textures.Slots) after.push_back(slot.Material);
  // WOOD matches Wood despite the case, and its number 1 is cleared from slots 0 and 2. Slot 1
  // keeps its 2.
  EXPECT_EQ(after, (std::vector<int>{-1, 2, -1, -1}));
  EXPECT_TRUE(textures.MaterialsChanged);
  EXPECT_EQ(list.Records.count, 2);  // the record stays
}

}  // namespace
