// Animation definitions: the key lines read and written in their order and precision, ranges as
// fractions, and long words cut (tests/world reads them against a template).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/TextReader.h"
#include "mesh/animation/AnimationDefinition.h"
#include "properties/RenderingFeel.h"

namespace {

// Hands every key of the text, with its value, to the definition.
void ReadKeys(CAnimationDefinition& d, const std::string& text) {
  CTextReader reader(text);
  // The loop ends when ReadWord finds no further word. Each value is taken from the same reader
  // inside ReadKey, so the next word read here is a key again.
  char key[64];
  while (reader.ReadWord(key, sizeof key)) d.ReadKey(nullptr, 0, reader, key);
}

TEST(AnimationDefinitionTest, DefaultsTakeTheInterpolationSetting) {
  CRenderingFeel feel;
  feel.Animation_interpolation_time = 0.75f;
  CRenderingFeel* saved = gRenderingFeel;
  // The constructor takes the setting through the global, so the local feel has to be installed
  // only while legs is built. It is put back before the checks, since the pointer would dangle
  // once this test returns.
  gRenderingFeel = &feel;
  CLegsAnimationDefinition legs(4);
  gRenderingFeel = saved;
  EXPECT_EQ(legs.interpTime, 0.75f);
  EXPECT_EQ(legs.legsInterpTime, 0.75f);
  EXPECT_EQ(legs.variant, 1);
  EXPECT_EQ(legs.velocity, 1.0f);
  EXPECT_EQ(legs.end, 100.0f);
  EXPECT_FALSE(legs.bounds.IsValid());
}

TEST(AnimationDefinitionTest, WritesTheKeysInTheirOrder) {
  CAnimationDefinition d(3);
  // The keys come in another order than they are written. Unknown carries no value, and Start
  // right after it must still be read as a key. Randomizer is not given, yet its line is written
  // with 0.
  ReadKeys(d, "Name walk Looped 1 Time 2.5 Unknown Start 25 End 75 Velocity 1.5 Interp-time 0.25");
  std::string text;
  d.Write(text);
  EXPECT_EQ(text,
            "    Name\twalk\n"
            "    Time\t2.5\n"
            "    Interp-time\t0.25\n"
            "    Randomizer\t0\n"
            "    Velocity\t1.5\n"
            "    Looped\t1\n"
            "    Start\t25\n"
            "    End\t75\n");
  float start = 0, end = 0;
  // Start and End are percentages: 25 gives 0.25 and 75 gives 0.75. A definition without legs of
  // its own answers the same end for the legs.
  d.GetRange(start, end);
  EXPECT_FLOAT_EQ(start, 0.25f);
  EXPECT_FLOAT_EQ(end, 0.75f);
  d.GetLegsRange(start, end);
  EXPECT_FLOAT_EQ(end, 0.75f);
}

TEST(AnimationDefinitionTest, WrittenValuesReadBackBitForBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1e6f, 1e6f);
  for (int i = 0; i < 200; ++i) {
    CAnimationDefinition d;
    d.time = value(random);
    // The factors spread the magnitudes, up to about 1e-3 here and 1e26 for the velocity, which a
    // float still holds, so too few written digits would show.
    d.interpTime = value(random) * 1e-9f;
    d.randomizer = value(random);
    d.velocity = value(random) * 1e20f;
    d.start = value(random);
    d.end = value(random);
    std::string text;
    d.Write(text);
    EXPECT_EQ(text.find("Name"), std::string::npos) << "no name, no line";
    CAnimationDefinition back;
    ReadKeys(back, text);
    // The bytes are compared rather than the values, so even a zero that lost its sign would fail.
    for (float CAnimationDefinition::*field :
         {&CAnimationDefinition::time, &CAnimationDefinition::interpTime,
          &CAnimationDefinition::randomizer, &CAnimationDefinition::velocity,
          &CAnimationDefinition::start, &CAnimationDefinition::end})
      EXPECT_EQ(std::memcmp(&(d.*field), &(back.*field), sizeof(float)), 0) << text;
  }
}

TEST(AnimationDefinitionTest, LongWordsAreCut) {
  CLegsAnimationDefinition d;
  testing::internal::CaptureStderr();
  // The surplus of a long word must be consumed too: if the last 11 of the 70 letters stayed in
  // the reader, they would be taken for a key.
  ReadKeys(d, "Name " + std::string(70, 'n') + " Slot-name-legs " + std::string(2000, 'l'));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(d.name, std::string(59, 'n'));
  EXPECT_EQ(d.legsSlotName, std::string(59, 'l'));
  EXPECT_NE(printed.find("Name value cut to 59"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Slot-name-legs value cut to 59"), std::string::npos) << printed;
}

}  // namespace
