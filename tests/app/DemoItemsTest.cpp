// The chest's items in the running game: the sword, the crossbow, its bolts and the two potions
// lie by Riverside's chest, floating their height above the ground, and each potion's size drawn
// by its initializer is in the log.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "DemoGameFixture.h"
#include "characters/WeaponObject.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "terrain/Terrain.h"
#include "world/ItemObject.h"
#include "world/ObjectManager.h"
#include "world/WeaponModuleObject.h"

namespace {

class DemoItems : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-items"; }
};

TEST_F(DemoItems, TheChestsItemsFloatAboveTheGroundAndThePotionsDrewTheirSize) {
  ASSERT_NE(gObjectManager, nullptr);
  CObjectManager& world = *gObjectManager;
  auto* sword = dynamic_cast<CWeaponObject*>(world.FindObjectByName("chest_sword"));
  auto* crossbow = dynamic_cast<CWeaponObject*>(world.FindObjectByName("chest_crossbow"));
  auto* bolts = dynamic_cast<CWeaponModuleObject*>(world.FindObjectByName("chest_bolts"));
  ASSERT_NE(sword, nullptr);
  ASSERT_NE(crossbow, nullptr);
  ASSERT_NE(bolts, nullptr);
  EXPECT_EQ(bolts->CurrentBullets, 10) << "a full module";

  const float floating = gGlobalFeel ? gGlobalFeel->Item_floating_height : 10.0f;
  for (const char* name : {"chest_potion_1", "chest_potion_2", "chest_sword"}) {
    SCOPED_TRACE(name);
    auto* item = dynamic_cast<CItemObject*>(world.FindObjectByName(name));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(world.IsOnItemsList(item));
    EXPECT_FALSE(item->IsInHiddenBranch());
    // On the free-space map's ground where the map has one, else on the terrain.
    const Vector& at = item->renderMatrix[3];
    float ground = world.FreeSpaceMap->GetHeightAt(Vector(at.x, at.y, at.z, 1), nullptr, 0,
                                                   nullptr);
    if (!(ground > -FLT_MAX)) ground = world.Terrain->GetHeightAt(at.x, at.z);
    EXPECT_NEAR(at.y, ground + floating, 0.01f) << "floating above the ground";
  }
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
  for (const char* name : {"chest_potion_1", "chest_potion_2"}) {
    auto* potion = dynamic_cast<CItemObject*>(world.FindObjectByName(name));
    ASSERT_NE(potion, nullptr);
    EXPECT_TRUE(potion->InitializerResult == "small " || potion->InitializerResult == "large ")
        << potion->InitializerResult;
    const std::string line =
        std::string("Item ") + name + " initialised: " + potion->InitializerResult;
    EXPECT_EQ(CountConsoleLines(line.c_str()), 1) << line;
  }
}

}  // namespace
