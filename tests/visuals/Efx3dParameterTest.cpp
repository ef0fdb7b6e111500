// Keyframed effect parameters: interpolation between keys, the loop range, the constant mode,
// the event check, copying, and the parameter's part of the chunk file read back, including a
// key count the chunk cannot hold.
#include "visuals/Efx3dParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/ChunkFile.h"
#include "sound/SoundEngine.h"
#include "support/TestFolder.h"

namespace {

// Replaces the envelope's keys with the given ones in the order they are listed. Nothing is
// sorted, which the file test below needs for its keys with times out of order.
void SetKeys(CEfx3dParameter& p, int envelope, std::initializer_list<std::pair<float, float>> keys) {
  p.envelopes[envelope].clear();
  for (const auto& k : keys) {
    sEfx3dKey key;
    key.time = k.first;
    key.value = k.second;
    p.envelopes[envelope].push_back(key);
  }
}

// One row of the table below, evaluated on a curve with the keys (1, 4) and (3, 10).
struct sEvaluateCase {
  uint8_t interpolation;
  float time;
  float expected;
};

TEST(Efx3dParameterTest, InterpolatesBetweenKeys) {
  // Linear at 2.5 gives 4 + (2.5 - 1) / (3 - 1) * 6 = 8.5. Times outside the keys, 0 and 5, take
  // the value of the nearest end key. A step holds 4 right up to the next key and changes exactly
  // at time 3.
  const sEvaluateCase cases[] = {
      {EFX3D_LINEAR, 2, 7},  {EFX3D_LINEAR, 0, 4},   {EFX3D_LINEAR, 1, 4},
      {EFX3D_LINEAR, 5, 10}, {EFX3D_LINEAR, 3, 10},  {EFX3D_LINEAR, 2.5f, 8.5f},
      {EFX3D_STEP, 2.9f, 4}, {EFX3D_STEP, 3, 10},    {7, 2, 10},  // unknown: the last key
  };
  for (const sEvaluateCase& c : cases) {
    // A new parameter for each row, so that a value left by the row before cannot pass for a
    // result.
    CEfx3dFloatParameter p;
    p.mode = EFX3D_ENVELOPED;
    p.interpolation = c.interpolation;
    SetKeys(p, 0, {{1, 4}, {3, 10}});
    p.EvaluateAt(c.time);
    EXPECT_FLOAT_EQ(p.value, c.expected) << int(c.interpolation) << " at " << c.time;
  }
}

TEST(Efx3dParameterTest, CubicIsCatmullRomThroughTheNeighbours) {
  CEfx3dFloatParameter p;
  p.mode = EFX3D_ENVELOPED;
  p.interpolation = EFX3D_CUBIC;
  const float v[4] = {1, 5, 2, 8};
  SetKeys(p, 0, {{0, v[0]}, {1, v[1]}, {2, v[2]}, {3, v[3]}});
  // Half way between keys 1 and 2: (-v0 + 9 v1 + 9 v2 - v3) / 16.
  p.EvaluateAt(1.5f);
  // With these values (-1 + 45 + 18 - 8) / 16 = 3.375, while a linear curve would give 3.5.
  EXPECT_NEAR(p.value, (-v[0] + 9 * v[1] + 9 * v[2] - v[3]) / 16, 1e-5);
  // At the ends the missing neighbours are the first and the last key: between keys 0 and 1
  // the curve uses v0 twice.
  p.EvaluateAt(0.5f);
  // Here (-1 + 9 + 45 - 2) / 16 = 3.1875.
  EXPECT_NEAR(p.value, (-v[0] + 9 * v[0] + 9 * v[1] - v[2]) / 16, 1e-5);
  p.EvaluateAt(2.5f);
  EXPECT_NEAR(p.value, (-v[1] + 9 * v[2] + 9 * v[3] - v[3]) / 16, 1e-5);
}

TEST(Efx3dParameterTest, LoopsConstantsAndEnvelopesByKind) {
  CEfx3dFloatParameter p;
  p.mode = EFX3D_ENVELOPED;
  // On this curve the value equals the time, so each result below shows directly which time the
  // loop handed to the envelope.
  SetKeys(p, 0, {{0, 0}, {4, 4}});
  p.loop = 1;
  p.loopBegin = 1;
  p.loopEnd = 2;
  p.EvaluateAt(2.5f);
  // The loop from 1 to 2 is one long: 2.5 lies 1.5 past its beginning, the remainder is 0.5, and 1
  // + 0.5 = 1.5.
  EXPECT_FLOAT_EQ(p.value, 1.5f);
  p.EvaluateAt(1.5f);
  EXPECT_FLOAT_EQ(p.value, 1.5f) << "before the loop's end the time is left alone";
  // A loop without length would divide by zero: it is no loop.
  p.loopEnd = 1;
  p.EvaluateAt(2.5f);
  EXPECT_FLOAT_EQ(p.value, 2.5f);

  p.mode = EFX3D_CONSTANT;
  p.constant = 7;
  p.EvaluateAt(2);
  EXPECT_FLOAT_EQ(p.value, 7);
  // A mode that is neither constant nor enveloped leaves the current value as it was, hence the -1
  // set beforehand.
  p.mode = 5;
  p.value = -1;
  p.EvaluateAt(2);
  EXPECT_FLOAT_EQ(p.value, -1);

  CEfx3dColorParameter colour;
  colour.mode = EFX3D_ENVELOPED;
  // Only three of the four envelopes get a key. Each holds its single value after the key's time,
  // and the fourth stays empty for the last check.
  for (int i = 0; i < 3; ++i) SetKeys(colour, i, {{0, float(i)}});
  colour.EvaluateAt(1);
  EXPECT_FLOAT_EQ(colour.color[2], 2);
  EXPECT_FLOAT_EQ(colour.color[3], 0) << "an envelope without keys gives 0";
}

TEST(Efx3dParameterTest, AnEventFiresWhenTheTimePassesItsKey) {
  CEfx3dEventParameter event;
  event.mode = EFX3D_ENVELOPED;
  SetKeys(event, 0, {{1, 1}});
  event.CheckAt(0.9f);
  EXPECT_EQ(event.flag, 0);
  event.CheckAt(1.1f);
  EXPECT_EQ(event.flag, 1);
  // The flag stays set until someone clears it. Cleared here, it shows that the step from 1.1 to
  // 1.3 does not pass the key at 1 again.
  event.flag = 0;
  event.CheckAt(1.3f);
  EXPECT_EQ(event.flag, 0);

  // Round a loop of 0.5 to 2: from 1.9 to 2.2 (0.7 in the loop) the key at 0.6 is passed.
  CEfx3dEventParameter looped;
  looped.mode = EFX3D_ENVELOPED;
  looped.loop = 1;
  looped.loopBegin = 0.5f;
  looped.loopEnd = 2;
  SetKeys(looped, 0, {{0.6f, 1}});
  // This check sets the time the next one starts from. The flag is cleared afterwards, so only the
  // step round the loop can set it.
  looped.CheckAt(1.9f);
  looped.flag = 0;
  // In the loop 2.2 becomes 0.5 + (2.2 - 0.5 - 1.5) = 0.7, which is less than 1.9. A plain test
  // for a key between the old and the new time would miss 0.6, so the wrap has to be handled.
  looped.CheckAt(2.2f);
  EXPECT_EQ(looped.flag, 1);
}

TEST(Efx3dParameterTest, CopyTakesEverythingButTheType) {
  CEfx3dStringParameter source;
  // A type unlike the copy's own, so that a copied type would show in the check below.
  source.type = 9;
  source.mode = EFX3D_ENVELOPED;
  source.interpolation = EFX3D_CUBIC;
  source.loop = 1;
  source.loopBegin = 2;
  source.loopEnd = 3;
  source.isEnabled = 1;
  source.SetText("spark.tmpdata");
  source.templateIndex = 4;
  SetKeys(source, 0, {{1, 2}, {3, 4}});
  CEfx3dStringParameter copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.type, EFX3D_NAME);
  EXPECT_EQ(copy.interpolation, EFX3D_CUBIC);
  EXPECT_FLOAT_EQ(copy.loopEnd, 3);
  EXPECT_EQ(copy.isEnabled, 1);
  ASSERT_EQ(copy.envelopes[0].size(), 2u);
  EXPECT_FLOAT_EQ(copy.envelopes[0][1].value, 4);
  ASSERT_NE(copy.text, nullptr);
  // The copy holds a string of its own, so changing the source's text later cannot reach it.
  EXPECT_NE(copy.text, source.text);
  EXPECT_STREQ(copy.text, "spark.tmpdata");
  EXPECT_EQ(copy.templateIndex, 4);
  source.SetText("");
  // Copying over a parameter that already has a text must replace it, not keep the earlier one.
  copy.CopyFrom(source);
  EXPECT_EQ(copy.text, nullptr);
}

TEST(Efx3dParameterTest, AParticleSystemFollowsTheEffectsTimeOnlyWhileRunning) {
  CEfx3dParticleSystemParameter particles;
  // Game time counts timer ticks, so two seconds are twice the timer's frequency.
  const CGameTime twoSeconds(int64_t(2 * CGlobalTimer::GetFrequency()));
  particles.Evaluate(twoSeconds);
  EXPECT_FLOAT_EQ(particles.system.Time, 0);
  particles.running = true;
  particles.Evaluate(twoSeconds);
  EXPECT_FLOAT_EQ(particles.system.Time, 2);
  // Time may also go backwards: the previous time takes the 2 seconds of the last evaluation,
  // whatever the new time is.
  particles.Evaluate(CGameTime(0));
  EXPECT_FLOAT_EQ(particles.system.PreviousTime, 2);
  // Without a template to start from, a copy of a running system does not run.
  particles.SetText("missing.tmpdata");
  CEfx3dParticleSystemParameter copy;
  copy.CopyFrom(particles);
  EXPECT_FALSE(copy.running);
  EXPECT_STREQ(copy.text, "missing.tmpdata");
}

// Gives each test a folder of its own, removed with its contents afterwards, so no test reads a
// file left by another.
class Efx3dParameterFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = test_support::UniqueTestFolder("dunvarrow-efx3d");
    std::filesystem::create_directories(folder);
    path = (folder / "p.vis").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Writes with one parameter and reads into another through the same transfer.
  void RoundTrip(CEfx3dParameter& written, CEfx3dParameter& read) {
    CChunkFile out;
    // A failed ASSERT leaves only this helper, not the test that called it: the caller goes on
    // with the parameter as far as it was read.
    ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, path.c_str()));
    out.BeginChunk("fx3d");
    written.Transfer(out);
    out.EndChunk("fx3d");
    ASSERT_TRUE(out.Close());
    CChunkFile in;
    ASSERT_TRUE(in.Open(CChunkFile::MODE_READ, path.c_str()));
    // The reader opens and closes the same chunk the writer made, so Transfer starts at the same
    // place in both directions.
    in.BeginChunk("fx3d");
    read.Transfer(in);
    in.EndChunk("fx3d");
    in.Close();
  }

  std::filesystem::path folder;
  std::string path;
};

TEST_F(Efx3dParameterFileTest, KeysComeBackInOrder) {
  CEfx3dColorParameter written;
  written.type = 3;
  written.mode = EFX3D_ENVELOPED;
  written.interpolation = EFX3D_STEP;
  written.loop = 1;
  written.loopBegin = 0.25f;
  written.loopEnd = 4;
  // The third key's time, 0.5, lies before the second's. Reading must keep the stored order and
  // not sort by time.
  for (int e = 0; e < 4; ++e) SetKeys(written, e, {{0, float(e)}, {1, 10.0f + e}, {0.5f, -1}});
  const float constant[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  std::copy(constant, constant + 4, written.constant);
  CEfx3dColorParameter read;
  RoundTrip(written, read);
  // The file carries the type, whereas CopyFrom leaves the target's own.
  EXPECT_EQ(read.type, 3);
  EXPECT_EQ(read.mode, EFX3D_ENVELOPED);
  EXPECT_EQ(read.interpolation, EFX3D_STEP);
  EXPECT_FLOAT_EQ(read.loopBegin, 0.25f);
  for (int e = 0; e < 4; ++e) {
    ASSERT_EQ(read.envelopes[e].size(), 3u) << e;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(read.envelopes[e][k].time, written.envelopes[e][k].time);
      EXPECT_FLOAT_EQ(read.envelopes[e][k].value, written.envelopes[e][k].value);
    }
  }
  EXPECT_FLOAT_EQ(read.color[3], 0.4f) << "the current colour takes the saved constant";

  CEfx3dStringParameter text;
  text.SetText("sparks");
  CEfx3dStringParameter textRead;
  RoundTrip(text, textRead);
  ASSERT_NE(textRead.text, nullptr);
  EXPECT_STREQ(textRead.text, "sparks");

  // A sound read back is registered with the sound engine as a 3D wave.
  CEfx3dSoundParameter sound;
  sound.SetText("efx_parameter_test.wav");
  CEfx3dSoundParameter soundRead;
  RoundTrip(sound, soundRead);
  ASSERT_GE(soundRead.wave, 0);
  // The same file name has separate entries for 3D and for plain sound, so the flag decides which
  // index comes back.
  EXPECT_EQ(gSoundEngine.FindWave("efx_parameter_test.wav", true), soundRead.wave);
  EXPECT_NE(gSoundEngine.FindWave("efx_parameter_test.wav", false), soundRead.wave);

  CEfx3dEventParameter event;
  event.mode = EFX3D_ENVELOPED;
  // The constant is 1 so that a flag wrongly taken from it would show. The colour above does take
  // its saved constant, although it is enveloped too.
  event.constant = 1;
  CEfx3dEventParameter eventRead;
  RoundTrip(event, eventRead);
  EXPECT_EQ(eventRead.constant, 1);
  EXPECT_EQ(eventRead.flag, 0) << "an enveloped event starts unfired";
}

// Builds the chunks by hand, since a parameter's own Transfer would write the true number of keys.
// They stand at the top level of the file, so the read below calls Transfer without opening a
// chunk first.
TEST_F(Efx3dParameterFileTest, AKeyCountBeyondTheChunkIsBounded) {
  CChunkFile out;
  ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, path.c_str()));
  uint8_t mode = EFX3D_ENVELOPED;
  out.Item("cont", &mode, 1);
  out.BeginChunk("enve");
  // About a thousand million keys. With two floats each, making room for them all would take at
  // least 8 GiB, though only one key follows.
  uint32_t count = 0x40000000;
  out.ItemU32("nOfK", &count);
  float time = 2, value = 5;
  out.BeginChunk("akey").ItemFloat("time", &time).ItemFloat("valu", &value);
  out.EndChunk("akey");
  out.EndChunk("enve");
  ASSERT_TRUE(out.Close());

  CChunkFile in;
  ASSERT_TRUE(in.Open(CChunkFile::MODE_READ, path.c_str()));
  CEfx3dFloatParameter read;
  // Capturing has to start before the read, as the message is written to stderr during Transfer.
  testing::internal::CaptureStderr();
  read.Transfer(in);
  const std::string log = testing::internal::GetCapturedStderr();
  in.Close();
  EXPECT_NE(log.find("do not fit"), std::string::npos) << log;
  // The 32 bytes of the one key chunk hold at most 4 chunk headers.
  ASSERT_LE(read.envelopes[0].size(), 4u);
  // At least one key must be there before the checks below index it. Up to three more entries are
  // accepted, and their contents are not checked.
  ASSERT_GE(read.envelopes[0].size(), 1u);
  EXPECT_FLOAT_EQ(read.envelopes[0][0].time, 2);
  EXPECT_FLOAT_EQ(read.envelopes[0][0].value, 5);
}

}  // namespace
