// The chest's items in the running game: the sword, the crossbow, its bolts and the two potions
// lie by Riverside's chest, floating their height above the ground, and each potion's size drawn
// by its initializer is in the log.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdlib>
#include <string>

#include "DemoGameFixture.h"
#include "characters/WeaponObject.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "terrain/Terrain.h"
#include "world/objects/ItemObject.h"
#include "world/math/BoundingBox.h"
#include "world/manager/ObjectManager.h"
#include "characters/WeaponModuleObject.h"

namespace {

// One start for both cases: the first only reads the chest's items and the log, the second
// draws from a camera of its own and shows the potion again after withholding it.
class DemoItems : public test_support::SharedDemoGameFixture {
 protected:
  // Where the last frame's camera put a world point on the window.
  static std::array<float, 2> OnScreen(const Vector& world) {
    const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * world);
    return {(clip.x / clip.w * 0.5f + 0.5f) * float(gMainCamera->width),
            (clip.y / clip.w * 0.5f + 0.5f) * float(gMainCamera->height)};
  }
  static std::array<unsigned char, 3> PixelAt(const std::array<float, 2>& at) {
    std::array<unsigned char, 3> rgb{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(int(at[0]), int(at[1]), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  }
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
    // The level is built in metres: an item by the chest floats within a player's reach, not
    // over the roofs of the houses beside it.
    EXPECT_LT(at.y - ground, 1.0f) << "within reach";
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

// Seen from the side, a potion is drawn where it floats, and the ground under it lies well below
// it on the screen: withholding the potion changes what its middle shows.
TEST_F(DemoItems, APotionShowsOnTheScreenAboveTheGround) {
  auto* potion = dynamic_cast<CItemObject*>(gObjectManager->FindObjectByName("chest_potion_1"));
  ASSERT_NE(potion, nullptr);
  CBoundingBox box;
  potion->GetGlobalBB(box);
  const Vector middle((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2,
                      (box.min.z + box.max.z) / 2, 1);
  // As close as the near clip plane (10 m) lets the camera come, so that the small height it
  // floats at shows as pixels.
  gGame.Control->UseLockedCamera(CVector3(middle.x, middle.y, middle.z), CVector3(0, 90, 0), 12);
  gGame.Control->ApplyCamera(0);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const std::array<float, 2> at = OnScreen(middle);
  const std::array<unsigned char, 3> shown = PixelAt(at);
  const float ground = middle.y - gGlobalFeel->Item_floating_height;
  EXPECT_LT(OnScreen(Vector(middle.x, ground, middle.z, 1))[1], at[1] - 5)
      << "the ground below the potion";
  potion->flags |= 1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const std::array<unsigned char, 3> withheld = PixelAt(at);
  potion->flags &= ~1u;
  int most = 0;
  for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(shown[c]) - int(withheld[c])));
  EXPECT_GT(most, 16) << "the potion drawn at its place";
}

}  // namespace
