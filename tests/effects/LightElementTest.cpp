// The light kind: its colour, the fade to another colour before its end, where it stands with
// and without a carrier, and its place in the light grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/LightElement.h"
#include "effects/ProjectileElement.h"
#include "support/ListLightGrid.h"
#include "world/ItemFixture.h"
#include "world/manager/CombatEffect.h"

namespace {

// Makes light elements on an effect of the hero and follows the light record each one holds:
// colour and position as UpdateState changes them over time, and its entry in a list that stands
// in for the light grid. A light is filed when it is made and leaves the list when it is removed,
// so the teardown removes the elements while the grid still exists.
class LightElementTest : public test_support::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    Hero = MakeCharacter("hero");
    Effect.SetSource(Hero);
  }
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    ItemFixture::TearDown();
  }
  // Without a "life" parameter the light keeps this practically endless end.
  CLightElement* Make(const char* parameters, CEffectCarrier* carrier = nullptr) {
    auto* light = new CLightElement;
    light->SetTiming(1, 0, 2147483648.0);
    light->Init(&Effect, parameters, carrier);
    return light;
  }
  // Counts from the light's own start, in timer ticks, so the tests needn't know the clock.
  static CGameTime At(const CLightElement* light, double seconds) {
    return light->startTime + CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
  }

  CCombatEffect Effect;
  CBaseCharacterObject* Hero = nullptr;
  test_support::CListLightGrid Grid;
};

TEST_F(LightElementTest, TheColourReaderScalesAlphaToo) {
  CLightElement* light = Make("color 255 0 0");
  // 255 / 256 = 0.99609375. No alpha is given, and its default of 1 is scaled in the same way to 1
  // / 256 = 0.00390625.
  EXPECT_FLOAT_EQ(light->light.diffuseColor[0], 0.99609375f);
  EXPECT_FLOAT_EQ(light->light.diffuseColor[3], 0.00390625f);
  EXPECT_FLOAT_EQ(light->light.baseColor[1], 1.0f) << "ranked as white";
  EXPECT_EQ(light->light.lightModel, 1);
  EXPECT_EQ(light->light.isDynamic, 1) << "light maps never hold it";
}

TEST_F(LightElementTest, AFadeDimsToItsColourOverItsLastSeconds) {
  // Life 2 with a fade of 0.5 s starts dimming at 1.5 s. At 1.75 s half the fade is over, so 128 /
  // 256 = 0.5 has dropped to 0.25.
  CLightElement* light = Make("life 2 color 128 128 128 fade 0 0 0 0.5");
  light->UpdateState(&Effect, At(light, 1.0));
  EXPECT_FLOAT_EQ(light->light.diffuseColor[0], 0.5f) << "before the fade";
  light->UpdateState(&Effect, At(light, 1.75));
  EXPECT_NEAR(light->light.diffuseColor[0], 0.25f, 1e-5);
  EXPECT_FLOAT_EQ(light->light.diffuseColor[3], 1.0f);
  light->UpdateState(&Effect, At(light, 1.999));
  EXPECT_NEAR(light->light.diffuseColor[0], 0.0f, 1e-3);

  // A 5 s fade in a 1 s life would begin 4 s before the light does, so it is held at the start.
  CLightElement* longFade = Make("life 1 fade 0 0 0 5");
  EXPECT_EQ(longFade->fadeStart, longFade->startTime) << "not before the start";
  // Moving the end works out the fade again: 10 - 5 puts its beginning 5 s after the start.
  longFade->SetEndSeconds(
      double((longFade->startTime.Value) / CGlobalTimer::GetFrequency()) + 10.0);
  EXPECT_EQ(longFade->fadeStart, At(longFade, 5.0));
}

TEST_F(LightElementTest, WithoutCarrierOrMountItStaysAndACarrierMovesIt) {
  CLightElement* still = Make("life 5");
  // A copy, because the light's own position is what the update might change.
  const Vector placed = still->light.position;
  Hero->SetPosition(Vector(placed.x + 40, placed.y, placed.z, 1));
  still->UpdateState(&Effect, At(still, 1.0));
  EXPECT_FLOAT_EQ(still->light.position.x, placed.x);

  CProjectileElement carrier;
  carrier.matrix[3] = Vector(10, 20, 30, 1);
  // The offset of 2 is taken along this direction: y becomes 20 + 2 x 1 = 22 and x stays at 10.
  carrier.surfaceData = Vector(0, 1, 0, 0);
  CLightElement* carried = Make("life 5 useboff 2", &carrier);
  carried->UpdateState(&Effect, At(carried, 1.0));
  EXPECT_FLOAT_EQ(carried->light.position.x, 10);
  EXPECT_FLOAT_EQ(carried->light.position.y, 22) << "moved along the surface data";
  carried->carrier = nullptr;  // the stack carrier goes before the effect
  // The link is undone on both sides by hand, as the light stays in the effect until the teardown,
  // after the carrier is gone.
  --carrier.attachedElements;
}

TEST_F(LightElementTest, RemovingLeavesTheGridEmpty) {
  CLightElement* light = Make("life 5");
  // Filed by Make alone, before any UpdateState of the test.
  EXPECT_EQ(Grid.Filed.size(), 1u);
  light->Remove(&Effect);
  EXPECT_TRUE(Grid.Filed.empty());
}

}  // namespace
