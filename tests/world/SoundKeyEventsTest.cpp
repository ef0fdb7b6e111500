// The events and script methods of animation sound keys, fired on the main thread: the ranges of
// a wrapped animation, keys without waves, an object that goes away in a handler, and the mesh
// object's animation step firing the keys its channels pass.
#include <gtest/gtest.h>

#include "sound/SoundKeyBlock.h"
#include "world/MeshObjectFixture.h"
#include "world/objects/SoundKeyEvents.h"

namespace {

using test_support::gLife;
using Life = std::vector<std::string>;

class SoundKeyEventsTest : public test_support::MeshObjectFixture {
 protected:
  void SetUp() override {
    MeshObjectFixture::SetUp();
    gLua.DoString("function Door:Knock() Record('Knock') end");
    Door.AddAnimation(0, "walk", 2);
    Keys = std::make_unique<CSoundKeyBlockList>();
    CSoundKeyBlock* block = Keys->AddBlock("_default_");
    block->AddKey("heel", 0.1)->event = GetEventCode("STEP");
    block->AddKey("mid", 1.0)->script = "Knock";
    CSoundKey* toe = block->AddKey("toe", 1.9);
    toe->event = GetEventCode("TOE");
    toe->script = "Knock";
    block->AddKey("late", 5000)->event = GetEventCode("LATE");
    // Another block's keys play on other ground, but only the reference block fires.
    Keys->AddBlock("wood")->keys[0]->event = GetEventCode("WOOD");
    Mesh = MakeMesh(Door);
    Lines();
  }
  void TearDown() override {
    Door.soundBlocks[0].reset();
    MeshObjectFixture::TearDown();
  }

  std::unique_ptr<CSoundKeyBlockList> Keys;
  test_support::CTestMesh* Mesh = nullptr;
};

TEST_F(SoundKeyEventsTest, EventsAndScriptsFireOverTheRangeAndBothSidesOfAWrap) {
  EXPECT_TRUE(FireKeys(*Keys, Mesh, Ticks(0.5), Ticks(1.5)));
  EXPECT_EQ(gLife, Life{"Knock"}) << "a key without waves still runs its script";
  gLife.clear();
  // Wrapped: [0, 0.2) and [1.8, 1,000,000 s).
  EXPECT_TRUE(FireKeys(*Keys, Mesh, Ticks(1.8), Ticks(0.2)));
  EXPECT_EQ(gLife, (Life{"event STEP", "OnNotify STEP", "event TOE", "OnNotify TOE", "Knock",
                         "event LATE", "OnNotify LATE"}));
  gLife.clear();
  EXPECT_TRUE(FireKeys(*Keys, Mesh, Ticks(1.0), Ticks(1.0)));
  EXPECT_TRUE(gLife.empty()) << "an empty range";
}

TEST_F(SoundKeyEventsTest, AnObjectDeletedByAKeysScriptEndsTheWalk) {
  Keys->blocks[0]->keys[1]->script = "Vanish";
  const uint32_t id = Mesh->id;
  EXPECT_FALSE(FireKeys(*Keys, Mesh, 0, Ticks(3)));
  EXPECT_EQ(Manager->Registry.FindByID(id), nullptr);
  EXPECT_EQ(gLife, (Life{"event STEP", "OnNotify STEP", "Vanish"}));
}

TEST_F(SoundKeyEventsTest, TheAnimationStepFiresTheKeysItsChannelPassed) {
  Keys->RemoveKeyFromAllBlocks("late");
  Door.soundBlocks[0] = std::move(Keys);
  Mesh->PlayAnimation(0, At(0), 1, gEventNone, 3, nullptr);
  struct sStep {
    double t;
    Life fired;
  };
  const sStep steps[] = {
      {0.05, {}},
      {0.5, {"event STEP", "OnNotify STEP"}},
      {1.5, {"Knock"}},
      {1.95, {"event TOE", "OnNotify TOE", "Knock"}},
      {2.05, {}},
      {2.15, {"event STEP", "OnNotify STEP"}},
  };
  for (const sStep& step : steps) {
    gLife.clear();
    Mesh->Animate(Ticks(step.t), 0.1f, 0);
    EXPECT_EQ(gLife, step.fired) << step.t;
  }
  // A step that raises no events fires no keys.
  gLife.clear();
  Mesh->Animate(Ticks(3.5), 0.1f, CMeshObject::PLAY_NO_EVENTS);
  EXPECT_TRUE(gLife.empty());
}

}  // namespace
