// The flare kinds that hand off: a lens flare takes only a lens-flare template, the vertex flares
// go to the source character alone, the later element's settings winning.
#include <gtest/gtest.h>

#include "effects/LensFlareElement.h"
#include "effects/VertexFlaresElement.h"
#include "world/ItemFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/templates/LensFlareTemplate.h"

namespace {

// Makes flare elements from parameter strings and checks what they hand on: a lens flare keeps the
// template it looked up, while vertex flares write their settings into the source character.
// Elements belong to the shared effect, whose source is the hero, and are removed from it before
// the fixture takes the hero away.
class FlareHandOffElementsTest : public test_support::ItemFixture {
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
  // Timing has to be set before Init, because a "life" parameter replaces the end and counts from
  // the start given here. The effect keeps the element; callers only borrow the pointer.
  template <class T>
  T* Make(const char* parameters, double startSeconds = 1.0) {
    auto* element = new T;
    element->SetTiming(1, startSeconds, 2147483648.0);
    element->Init(&Effect, parameters, nullptr);
    return element;
  }

  CCombatEffect Effect;
  CBaseCharacterObject* Hero = nullptr;
};

TEST_F(FlareHandOffElementsTest, OnlyALensFlareTemplateGivesAFlare) {
  // The string below asks for glow_flare, which is the stem of this path and not the template's
  // name GlowFlare.
  auto* flare = new CLensFlareTemplate(-1, "GlowFlare", "templates\\effects\\glow_flare.tmpdata");
  flare->SetDefaults();
  // Marked as loaded by hand, since no such file is read.
  flare->Loaded = 1;
  Templates.PutTemplate(flare, -1);
  // Can be found by its path just like the flare, but has the wrong type, so a successful lookup
  // alone isn't enough.
  auto& mesh = Keep(new test_support::CTestItemTemplateOf<CItemTemplate>("MeshThing"));
  mesh.FilePath = "templates\\objects\\mesh_thing.tmpdata";

  EXPECT_EQ(Make<CLensFlareElement>("name \"glow_flare\"")->flareTemplate, flare);
  const struct {
    const char* parameters;
  } nothing[] = {{""}, {"name \"nowhere\""}, {"name \"mesh_thing\""}};
  // No name, an unknown name and a template of another type all end alike: no template and every
  // texture slot at 0.
  for (const auto& c : nothing) {
    CLensFlareElement* element = Make<CLensFlareElement>(c.parameters);
    EXPECT_EQ(element->flareTemplate, nullptr) << c.parameters;
    for (int32_t slot : element->flareTextures) EXPECT_EQ(slot, 0) << c.parameters;
  }
}

TEST_F(FlareHandOffElementsTest, VertexFlaresGoToTheSourceCharacterAndTheLaterWins) {
  // Empty parameters show the defaults. Colour parts are divided by 256, alpha included, so an
  // alpha of 1 becomes 1/256.
  Make<CVertexFlaresElement>("");
  EXPECT_EQ(Hero->flareActive, 1);
  EXPECT_FLOAT_EQ(Hero->flareSize, 0.7f);
  EXPECT_FLOAT_EQ(Hero->flareColor[0], 210.0f / 256);
  EXPECT_FLOAT_EQ(Hero->flareColor[1], 110.0f / 256);
  EXPECT_FLOAT_EQ(Hero->flareColor[2], 37.0f / 256);
  EXPECT_FLOAT_EQ(Hero->flareColor[3], 1.0f / 256);

  // Starts at 4 s with a life of 2 s, and overwrites the first element's values although that one
  // is still attached. Here 256 / 256 gives exactly 1.
  CVertexFlaresElement* later = Make<CVertexFlaresElement>("life 2 size 0.3 color 256 0 0", 4.0);
  EXPECT_FLOAT_EQ(Hero->flareSize, 0.3f);
  EXPECT_FLOAT_EQ(Hero->flareColor[0], 1.0f);
  EXPECT_EQ(Hero->flareStart, later->startTime);
  EXPECT_EQ(Hero->flareEnd, later->endTime);
  EXPECT_NEAR(double((later->endTime - later->startTime).Value) / CGlobalTimer::GetFrequency(),
              2.0, 1e-6);

  // Cleared so that a wrong hand-off to the hero would show.
  Hero->flareActive = 0;
  CCombatEffect fromAnItem;
  fromAnItem.SetSource(Spawn(Potion, "potion"));
  auto* element = new CVertexFlaresElement;
  element->SetTiming(1, 1.0, 2147483648.0);
  element->Init(&fromAnItem, "", nullptr);
  EXPECT_EQ(Hero->flareActive, 0);
  // The teardown empties only the fixture's own effect, so this one is emptied here.
  element->Remove(&fromAnItem);
}

}  // namespace
