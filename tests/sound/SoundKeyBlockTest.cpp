// The sound keys of animation slots: their text read and written back, the reference block's
// rule over the other blocks, the bounds a hostile text meets, the wave choice and the range of
// an animation between two moments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "SoundKeysSandbox.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/TextReader.h"
#include "mesh/animation/EventNames.h"
#include "sound/SoundEngine.h"
#include "sound/SoundKeyBlock.h"
#include "support/CapturedStderr.h"

namespace {

// Adding 0.5 before the cast rounds to the nearest tick, where the cast alone would cut off. At
// 1000 ticks a second, 0.0126 s gives 12.6 + 0.5 = 13.1, so 13. This holds for times from zero up,
// the only ones used here.
int64_t Ticks(double seconds) { return int64_t(seconds * CGlobalTimer::GetFrequency() + 0.5); }

class SoundKeyBlockTest : public test_support::SoundKeysSandbox {
 protected:
  void SetUp() override {
    SoundKeysSandbox::SetUp();
    // The waves named in the key texts must exist before a list is read, because a wave found
    // missing is not looked for again.
    for (const char* name : {"a.wav", "b.wav", "c.wav", "stone.wav", "wood.wav"})
      WriteFile(std::filesystem::path("Sounds") / name, "x");
  }
  // Returns the text as the list writes it back, and leaves what was read in the caller's list for
  // closer checks.
  static std::string ReadAndWrite(const std::string& text, CSoundKeyBlockList& list) {
    CTextReader reader(text);
    list.Read(reader);
    std::string written;
    list.Write(written);
    return written;
  }
};

// The text is in the writer's own layout, so equal output shows that nothing is lost, reordered or
// reformatted. The key "quiet" covers one without event, script or waves, for which no empty lines
// may be written.
TEST_F(SoundKeyBlockTest, AListRoundTripsByteForByte) {
  const std::string text =
      "*block _default_\n"
      "  *key step 0.1\n"
      "  *event STEP\n"
      "  *script OnStep\n"
      "    *wavename stone.wav\n"
      "    *waveprop 100\n"
      "    *wavename a.wav\n"
      "    *waveprop 75\n"
      "  *endkey\n"
      "  *key quiet 1.9\n"
      "  *endkey\n"
      "*endblock\n"
      "*block Jetty\n"
      " *activatesOnMaterial Wood\n"
      "  *key step 0.1\n"
      "  *event STEP\n"
      "  *script OnStep\n"
      "    *wavename wood.wav\n"
      "    *waveprop 100\n"
      "  *endkey\n"
      "*endblock\n"
      "*end\n";
  CSoundKeyBlockList list;
  EXPECT_EQ(ReadAndWrite(text, list), text);
  ASSERT_EQ(list.BlockCount(), 2);
  const CSoundKey* step = list.blocks[0]->FindKey("STEP");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->time, Ticks(0.1));
  EXPECT_EQ(step->UsedSlots(), 2);
  sWaveRegistration entry;
  ASSERT_TRUE(gSoundEngine.GetWaveRegistration(step->waves[1].wave, entry));
  EXPECT_STREQ(entry.name, "a.wav");
  // The key text says nothing about placement: the reader registers its waves as 3D.
  EXPECT_EQ(entry.is3D, 1);

  // Material by name, ignoring case; the first block serves every other ground.
  EXPECT_EQ(list.blocks[1]->material, 1);
  EXPECT_EQ(list.FindBlockForMaterial(1), list.blocks[1].get());
  EXPECT_EQ(list.FindBlockForMaterial(0), list.blocks[0].get());
  // An empty list has no first block to fall back on, so the answer is null.
  EXPECT_EQ(CSoundKeyBlockList().FindBlockForMaterial(0), nullptr);
}

TEST_F(SoundKeyBlockTest, LaterBlocksTakeTheReferenceTimesEventsAndScriptsByIndex) {
  CSoundKeyBlockList list;
  // Several words share a line here: the reader goes by words, and line breaks carry no meaning.
  ReadAndWrite(
      "*block first\n"
      "  *key left 0.25 *event LEFT *script OnLeft *endkey\n"
      "  *key right 0.75 *endkey\n"
      "*endblock\n"
      "*block second\n"
      " *activatesOnMaterial Marble\n"
      "  *key mine 0.5 *event OWN *script OnOwn *wavename b.wav *waveprop 3 *endkey\n"
      "  *key other 0.6 *endkey\n"
      "  *key extra 1.5 *script OnExtra *endkey\n"
      "*endblock\n"
      "*end\n",
      list);
  ASSERT_EQ(list.BlockCount(), 2);
  const CSoundKeyBlock& second = *list.blocks[1];
  // The material is not known, yet the block is kept with its keys.
  EXPECT_EQ(second.material, -1) << "an unknown material";
  ASSERT_EQ(second.keys.size(), 3u);
  EXPECT_EQ(second.keys[0]->name, "mine");
  // Keys are paired by position, not by name: "mine" is first, so it takes 0.25, LEFT and OnLeft
  // from "left" in place of its own 0.5, OWN and OnOwn. Its name and its waves remain its own.
  EXPECT_EQ(second.keys[0]->time, Ticks(0.25));
  EXPECT_EQ(second.keys[0]->event, GetEventCode("LEFT"));
  EXPECT_EQ(second.keys[0]->script, "OnLeft");
  EXPECT_EQ(second.keys[0]->waves[0].property, 3);
  EXPECT_EQ(second.keys[1]->name, "other");
  EXPECT_EQ(second.keys[1]->time, Ticks(0.75));
  // The reference key "right" has no event, and this key has none either.
  EXPECT_EQ(second.keys[1]->event, gEventNone);
  // A key beyond the reference block's keeps its own.
  EXPECT_EQ(second.keys[2]->time, Ticks(1.5));
  EXPECT_EQ(second.keys[2]->script, "OnExtra");
}

TEST_F(SoundKeyBlockTest, EditingKeepsEveryBlockInStepWithTheReference) {
  CSoundKeyBlockList list;
  list.AddBlock("_default_")->AddKey("step", 0.5);
  list.AddKeyToAllBlocks("land", 1.25);
  // A block added later starts with the keys the reference already has, by name and time, so the
  // pairing by position holds from the beginning.
  CSoundKeyBlock* wood = list.AddBlock("Wood");
  ASSERT_EQ(wood->keys.size(), 2u);
  EXPECT_EQ(wood->keys[1]->name, "land");
  EXPECT_EQ(wood->keys[1]->time, Ticks(1.25));
  EXPECT_EQ(wood->keys[1]->UsedSlots(), 0);
  EXPECT_EQ(list.FindBlock("WOOD"), wood);
  // The key leaves each block at once. Removing it from one alone would shift the later keys
  // against the reference.
  list.RemoveKeyFromAllBlocks("STEP");
  EXPECT_EQ(list.blocks[0]->keys.size(), 1u);
  EXPECT_EQ(wood->FindKey("step"), nullptr);
  EXPECT_TRUE(list.RemoveBlock("wood"));
  EXPECT_FALSE(list.RemoveBlock("wood"));
  EXPECT_EQ(list.BlockCount(), 1);
}

TEST_F(SoundKeyBlockTest, TheKeyReaderStopsAtTheEighthSlotAndSkipsRefusedWaves) {
  std::string key = "*block b\n  *key many 0.5\n";
  // A refused wave (outside the sounds folder, or too long a name) leaves no gap.
  key += "    *wavename ../out.wav\n    *waveprop 1\n";
  // 74 characters, more than a wave name may have.
  key += "    *wavename " + std::string(70, 'n') + ".wav\n    *waveprop 1\n";
  // Nine waves with the properties 0 to 8, one more than a key has slots for.
  for (int i = 0; i < 9; ++i)
    key += std::string("    *wavename ") + "abc"[i % 3] + ".wav\n    *waveprop " +
           std::to_string(i) + "\n";
  key += "  *event LATE\n  *endkey\n  *key next 0.75\n  *endkey\n*endblock\n*end\n";
  CSoundKeyBlockList list;
  ReadAndWrite(key, list);
  ASSERT_EQ(list.BlockCount(), 1);
  ASSERT_EQ(list.blocks[0]->keys.size(), 2u) << "the block reader skips the rest of the key";
  const CSoundKey& many = *list.blocks[0]->keys[0];
  EXPECT_EQ(many.UsedSlots(), 8);
  // The two refused waves took no slot and their properties were dropped with them, so slot 7
  // holds the wave with property 7. The ninth wave and the event after it are passed over up to
  // *endkey, and "next" is read normally.
  EXPECT_EQ(many.waves[7].property, 7);
  EXPECT_EQ(many.event, gEventNone) << "read after the eighth slot";
  EXPECT_EQ(list.blocks[0]->keys[1]->name, "next");
}

TEST_F(SoundKeyBlockTest, AHostileTextKeepsOnlyWhatTheBoundsAllow) {
  using L = CSoundKeyBlockList;
  std::string blocks;
  // Three more than the limit, so that the surplus has to be dropped and not just the last one
  // accepted.
  for (size_t b = 0; b < L::kMaxBlocks + 3; ++b)
    blocks += "*block b" + std::to_string(b) + "\n*endblock\n";
  std::string keys = "*block k\n";
  for (size_t k = 0; k < L::kMaxKeys + 3; ++k)
    keys += "*key k" + std::to_string(k) + " 1 *endkey\n";
  const std::string longName = "*block " + std::string(L::kMaxWord + 40, 'w') + "\n*end\n";
  struct sCase {
    const char* what;
    std::string text;
    // What must be left after reading. The name length is that of the first block: "b0" has 2
    // characters, "k" has 1, and the overlong word is cut to kMaxWord.
    size_t blocks, keysInFirst, nameLength;
  };
  const sCase cases[] = {
      {"blocks", blocks + "*end\n", L::kMaxBlocks, 0, 2},
      {"keys", keys + "*endblock\n*end\n", 1, L::kMaxKeys, 1},
      {"word", longName, 1, 0, L::kMaxWord},
      // Unclosed keys and blocks end with the list or the text.
      {"open", "*block a *key k 1 *wavename a.wav *end *block b", 1, 1, 1},
  };
  for (const sCase& c : cases) {
    CSoundKeyBlockList list;
    const std::string printed = test_support::Captured([&] { ReadAndWrite(c.text, list); });
    ASSERT_EQ(size_t(list.BlockCount()), c.blocks) << c.what;
    EXPECT_EQ(list.blocks[0]->keys.size(), c.keysInFirst) << c.what;
    EXPECT_EQ(list.blocks[0]->name.size(), c.nameLength) << c.what;
    // Reaching a bound is reported. The unclosed text is accepted without a message, and its
    // "*block b" does not count because it comes after *end.
    const bool bounded = std::string(c.what) != "open";
    EXPECT_EQ(test_support::Has(printed, "Sound keys:"), bounded) << c.what;
  }
}

TEST_F(SoundKeyBlockTest, EachOfThreeWavesIsChosenAboutAThirdOfTheTime) {
  CSoundKeyBlockList list;
  ReadAndWrite("*block b *key k 0 *wavename a.wav *waveprop 1 *wavename b.wav *waveprop 1 "
               "*wavename c.wav *waveprop 1 *endkey *key silent 1 *endkey *endblock *end",
               list);
  const CSoundKey& key = *list.blocks[0]->keys[0];
  // A fixed starting value, passed to each call.
  uint32_t random = 1;
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < 3000; ++i) {
    const int wave = key.ChooseWave(random);
    // Adds one to the slot whose wave was chosen. The total of 3000 below then shows that no call
    // returned -1 or a wave outside the three slots.
    for (int s = 0; s < 3; ++s) counts[s] += wave == key.waves[s].wave ? 1 : 0;
  }
  for (int s = 0; s < 3; ++s) {
    // Equal properties make 1000 of 3000 choices the expected share; a tenth either way is
    // allowed.
    EXPECT_GT(counts[s], 900) << s;
    EXPECT_LT(counts[s], 1100) << s;
  }
  EXPECT_EQ(counts[0] + counts[1] + counts[2], 3000);
  // A key without waves has nothing to choose and gives -1.
  EXPECT_EQ(list.blocks[0]->keys[1]->ChooseWave(random), -1);
}

// The demo's humanoid: footsteps of stone by default and of wood on the jetty, and a sword swish.
TEST_F(SoundKeyBlockTest, TheHumanoidsKeysStepOnStoneAndWoodAndSwingASword) {
  // The variable must name the source tree, as the test reads the real data files and the script
  // that makes the sounds.
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path folder =
      std::filesystem::path(source) / "data" / "templates" / "characters";
  const std::string sounds = ReadFile(std::filesystem::path(source) / "tools" / "MakeSounds.sh");
  struct sCase {
    const char* file;
    size_t blocks, keys;
    const char* firstWave;
    const char* woodWave;
  };
  const sCase cases[] = {
      {"humanoid_walk.soundkeys", 2, 2, "step_stone.wav", "step_wood.wav"},
      {"humanoid_run.soundkeys", 2, 2, "step_stone.wav", "step_wood.wav"},
      {"humanoid_attack.soundkeys", 1, 1, "sword_swish.wav", nullptr},
  };
  for (const sCase& c : cases) {
    const std::string text = ReadFile(folder / c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    CSoundKeyBlockList list;
    // The shipped files have to be in the writer's own layout, so that saving one unchanged leaves
    // it byte for byte the same.
    EXPECT_EQ(ReadAndWrite(text, list), text) << c.file << " is written as the engine would";
    ASSERT_EQ(size_t(list.BlockCount()), c.blocks) << c.file;
    const CSoundKeyBlock& ground = *list.FindBlockForMaterial(0);
    ASSERT_EQ(ground.keys.size(), c.keys) << c.file;
    EXPECT_EQ(ground.keys[0]->waves[0].name, c.firstWave) << c.file;
    // For "step_stone.wav" this looks for "make_sound step_stone " in the script. The space at the
    // end keeps a longer name with the same beginning from matching.
    const std::string made = std::string("make_sound ") +
                             std::filesystem::path(c.firstWave).stem().string() + " ";
    EXPECT_TRUE(test_support::Has(sounds, made)) << c.firstWave << " is not made";
    // The attack has a single block, which would also answer for material 1, so there is no wood
    // block to check.
    if (!c.woodWave) continue;
    const CSoundKeyBlock& wood = *list.FindBlockForMaterial(1);
    EXPECT_EQ(wood.name, "Wood");
    EXPECT_EQ(wood.keys[1]->waves[0].name, c.woodWave) << c.file;
  }
}

TEST(SoundKeySpanTest, LoopsWrapAndTheStartCountsFromZero) {
  const int64_t s = Ticks(1);
  struct sCase {
    const char* what;
    double previous, now, start;
    bool loop;
    double from, to;
  };
  // Times count from the start and not below zero: previous 0.5 and now 2.5 with start 1 give 0 to
  // 1.5. Looped times wrap at the length of 2 seconds, so 4.5 becomes 0.5, while 1.95 to 2.05
  // becomes 1.95 to 0.05: an end below the beginning marks the wrap. Without looping, times past
  // the end stay as they are.
  const sCase cases[] = {
      {"plain", 0.5, 0.75, 0, false, 0.5, 0.75},
      {"before the start", 0.5, 2.5, 1, false, 0, 1.5},
      {"past the end, not looped", 2.5, 3.0, 0, false, 2.5, 3.0},
      {"looped", 4.5, 4.75, 0, true, 0.5, 0.75},
      {"wrapped", 1.95, 2.05, 0, true, 1.95, 0.05},
      {"looped, not started yet", 0.5, 0.75, 1.5, true, 0, 0},
  };
  for (const sCase& c : cases) {
    // Start at -1, a value no case expects, so outputs left unset would be noticed.
    int64_t from = -1, to = -1;
    SoundKeySpan(Ticks(c.previous), Ticks(c.now), Ticks(c.start), 2 * s, c.loop, from, to);
    // Each time is rounded to ticks on its own, so a difference of two ticks is accepted.
    EXPECT_NEAR(double(from), double(Ticks(c.from)), 2) << c.what;
    EXPECT_NEAR(double(to), double(Ticks(c.to)), 2) << c.what;
  }
}

}  // namespace
