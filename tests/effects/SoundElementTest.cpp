// The sound kind: which waves a hit's material picks, the pick itself, the one post of the wave,
// the stub following its object, and what ends or cancels the sound.
#include <gtest/gtest.h>

#include <string>

#include "core/Random.h"
#include "effects/SoundElement.h"
#include "properties/EnvironmentMaterialManager.h"
#include "sound/SoundStub.h"
#include "world/ItemFixture.h"
#include "world/manager/CombatEffect.h"

namespace {

class SoundElementTest : public test_support::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    Hero = MakeCharacter("hero");
    // The material list and the random seed are global, so both are saved here and put back in
    // TearDown. Otherwise "stone" and the rolls used would leak into other tests.
    SavedMaterials = gMaterialManager.Records.count;
    gMaterialManager.Add("stone");
    // A material's number is its place in the list plus 2. The count before adding is the place of
    // "stone", and the body hits below use 1.
    Stone = 2 + SavedMaterials;
    SavedSeed = gRandomSeeds[RANDOM_VISUAL];
    RandomSetSeed(RANDOM_VISUAL, 1);
    Effect.SetSource(Hero);
  }
  // The sounds are removed first, while the hero they follow still exists. Setting the count back
  // then drops "stone" from the list.
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    gRandomSeeds[RANDOM_VISUAL] = SavedSeed;
    gMaterialManager.Records.count = SavedMaterials;
    ItemFixture::TearDown();
  }
  CSoundElement* Make(const char* parameters, int material, CEffectCarrier* carrier = nullptr) {
    auto* sound = new CSoundElement;
    // The life of 0.05 s is deliberately not the half second that the sound gives itself, so the
    // test of its life can tell them apart.
    sound->SetTiming(2, 0, 0.05);
    sound->Init(&Effect, parameters, Hero, carrier, material);
    return sound;
  }
  // The element's chosen wave, or "-" when it will not play.
  std::string Chosen(const char* parameters, int material) {
    CSoundElement* sound = Make(parameters, material);
    // The wave is already picked in Init, and pending tells whether there is one to play. The
    // element is removed without running, so no sound is posted.
    std::string chosen = sound->pending ? sound->wave : "-";
    sound->Remove(&Effect);
    return chosen;
  }

  CCombatEffect Effect;
  CBaseCharacterObject* Hero = nullptr;
  int SavedMaterials = 0;
  int Stone = 0;
  uint32_t SavedSeed = 0;
};

TEST_F(SoundElementTest, TheFirstBlockThatGivesWavesPicksAndTheSeedOneTakesTheFirst) {
  // Blocks are tried in the order of the text, and the first that fits the hit and has waves
  // decides. Material names match without regard to case, as "STONE" shows, and a text with no
  // fitting block plays nothing.
  const struct {
    const char* parameters;
    bool stone;  // else a body hit
    const char* chosen;
  } cases[] = {
      // Before any block every wave counts, and a later block is never read.
      {"wave \"a.wav\" wave \"b.wav\" material \"body\" wave \"c.wav\"", false, "a.wav"},
      {"wave \"a.wav\" material \"stone\" wave \"c.wav\"", true, "a.wav"},
      // A material missing from the list is skipped, even for a body hit.
      {"material \"mud\" wave \"m.wav\" material \"body\" wave \"b.wav\"", false, "b.wav"},
      {"material \"body\" wave \"b.wav\" material \"STONE\" wave \"s.wav\"", true, "s.wav"},
      {"material \"stone\" wave \"s.wav\" material \"body\" wave \"b.wav\"", false, "b.wav"},
      {"material \"stone\" wave \"s.wav\"", false, "-"},
      {"", false, "-"},
  };
  for (const auto& c : cases) {
    // Each pick uses up a roll, so the seed is set again for every case. Its first roll, 41, is so
    // small that it scales to candidate 0.
    RandomSetSeed(RANDOM_VISUAL, 1);
    EXPECT_EQ(Chosen(c.parameters, c.stone ? Stone : 1), c.chosen) << c.parameters;
  }
}

TEST_F(SoundElementTest, ThePickScalesTheRollToTheCandidatesAndTheSeventeenthIsIgnored) {
  std::string many;
  // One wave more than the 16 candidates kept.
  for (int i = 0; i < 17; ++i) many += "wave \"w" + std::to_string(i) + ".wav\" ";
  RandomSetSeed(RANDOM_VISUAL, 1);
  // Skips three rolls so that the pick gets the fourth, 26500, whose result differs between 16 and
  // 17 candidates.
  for (int i = 0; i < 3; ++i) RandomNext(RANDOM_VISUAL);  // 41, 18467, 6334
  // 26500 x 16 / 32767 = 12.9 (with a seventeenth candidate it would be 13.7)
  EXPECT_EQ(Chosen(many.c_str(), 1), "w12.wav");
}

TEST_F(SoundElementTest, ANameBeyondItsFieldIsRefusedNotCut) {
  // One character over the limit of 199.
  const std::string longName(200, 'x');
  const std::string text = "wave \"" + longName + "\" wave \"short.wav\"";
  // Takes the lines logged so far out of the way, so that the single line counted below is the
  // refusal's.
  Lines();
  // The refused name is no candidate at all, so the short one is the only wave left to pick.
  EXPECT_EQ(Chosen(text.c_str(), 1), "short.wav");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("longer than 199 characters"), std::string::npos) << lines[0];
}

TEST_F(SoundElementTest, LivesHalfASecondAndStartsAtTheCarrierThenFollowsTheObject) {
  // The carrier and the hero stand at different places, so each position below shows which of the
  // two the sound took it from.
  CEffectCarrier carrier;
  carrier.Position = CVector3(5, 6, 7);
  Hero->SetPosition(Vector(1, 2, 3, 1));
  CSoundElement* sound = Make("wave \"a.wav\" range 50 small-range 10", 1, &carrier);
  // The difference is in timer ticks, and dividing by the timer's frequency gives seconds.
  EXPECT_NEAR(double((sound->endTime - sound->startTime).Value) / CGlobalTimer::GetFrequency(),
              0.5, 1e-6);
  EXPECT_FLOAT_EQ(sound->soundPosition.x, 5);
  EXPECT_FALSE(sound->soundStub) << "nothing is posted before the element runs";

  sound->UpdateState(&Effect, sound->startTime);
  ASSERT_TRUE(sound->soundStub);
  // Cleared when the wave is posted, so later updates move the stub instead of posting again.
  EXPECT_EQ(sound->pending, 0);
  const sSoundStubState state = sound->soundStub->GetState();
  EXPECT_FLOAT_EQ(state.range, 50);
  // The small range is given as a distance but kept as a percentage of the range: 10 of 50 is 20.
  EXPECT_FLOAT_EQ(state.smallRangePercent, 20);
  EXPECT_FLOAT_EQ(state.position[0], 1) << "the followed object's place after the start";

  Hero->SetPosition(Vector(9, 2, 3, 1));
  sound->UpdateState(&Effect, sound->startTime);
  EXPECT_FLOAT_EQ(sound->soundStub->GetState().position[0], 9);
  // Tells the element that the hero leaves the world. It must drop its pointer, as a later update
  // would otherwise read an object that may be gone.
  sound->OnObjectRemoved(Hero);
  Hero->SetPosition(Vector(11, 2, 3, 1));
  sound->UpdateState(&Effect, sound->startTime);
  EXPECT_FLOAT_EQ(sound->soundStub->GetState().position[0], 5)
      << "forgotten once removed: the stub stays with the carrier";
  sound->Remove(&Effect);  // before its carrier, which lives on this frame, goes
}

TEST_F(SoundElementTest, AnEventBeforeTheFirstRunCancelsAndStopsEndOnlyLoops) {
  CSoundElement* cancelled = Make("wave \"a.wav\"", 1);
  // The event comes before any update, while the wave is still waiting, and the update after it
  // must not post.
  cancelled->OnEvent(cancelled->startTime, 12345);
  cancelled->UpdateState(&Effect, cancelled->startTime);
  EXPECT_FALSE(cancelled->soundStub);

  CSoundElement* once = Make("wave \"a.wav\"", 1);
  CSoundElement* looping = Make("wave \"a.wav\" loop 1", 1);
  // Taken before the stop, so the check compares with the end the sound set for itself.
  const CGameTime end = once->endTime;
  const CGameTime now = once->startTime;
  once->StopAt(now);
  looping->StopAt(now);
  EXPECT_EQ(once->endTime, end) << "a one-shot keeps its half second";
  EXPECT_EQ(looping->endTime, now);

  // Stopping all elements is stronger than StopAt: it finishes the one-shot too, which had just
  // kept its end.
  Effect.StopAllElements();
  EXPECT_EQ(once->state, CEffectElement::STATE_FINISHED);
  EXPECT_EQ(looping->state, CEffectElement::STATE_FINISHED);
}

}  // namespace
