/*
 * Checks the sound device on two levels. The rules of distance gain, volume, pan and wave parsing
 * are called directly as static functions with worked numbers. The rest goes through a real device
 * whose output is rendered into memory and whose time comes from a clock the tests set by hand.
 * There a test writes a wave file, loads it into a master and plays instances of it, mostly tied
 * to a stub that carries position and ranges. It then moves the clock, lets the device update, and
 * looks at its sources, its log or the rendered samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "properties/GameDebugFeel.h"
#include "sound/SoundDevice.h"
#include "sound/SoundSource.h"
#include "sound/SoundStub.h"
#include "support/FeelSandbox.h"

namespace {

// Time in nanoseconds, shared by all tests in the file. It is a global because the device takes
// the clock as a plain function, which cannot carry state of its own.
int64_t gFakeNow = 0;
int64_t FakeClock() { return gFakeNow; }
// Time stands still between calls, so fades and expiries happen at exact moments:
// SetSeconds(101.45) sets 101,450,000,000.
void SetSeconds(double seconds) { gFakeNow = int64_t(seconds * 1e9); }

// A wave file's bytes: a 44-byte header and 16-bit samples of a 440 Hz sine. The header's fields
// may be set wrong on purpose.
struct sWaveSpec {
  // The cases below fill these fields by position, as in {22050, 1, 16, 18}, so their order must
  // stay as it is.
  int rate = 44100;
  int channels = 1;
  // Changes only what the header says; the samples written are 16-bit whatever stands here.
  int bits = 16;
  // Likewise only a number in the header: the data tag stays at byte 36 even when this claims 18.
  uint32_t formatSize = 16;
  const char* dataTag = "data";
  double seconds = 0.5;
  uint32_t claimedExtra = 0;  // bytes the header claims beyond what is written
};

std::vector<uint8_t> WaveBytes(const sWaveSpec& spec) {
  // Rounds down to whole frames: 0.25 s at 22,050 Hz is 5,512.5 and becomes 5,512.
  const uint32_t frames = uint32_t(spec.seconds * spec.rate);
  const uint32_t length = frames * uint32_t(spec.channels) * 2;
  std::vector<uint8_t> bytes(44 + length);
  std::memcpy(&bytes[0], "RIFF", 4);
  // The size field of a RIFF file leaves out the tag and the field itself, 8 bytes together.
  StoreU32(&bytes[4], uint32_t(bytes.size() - 8));
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  StoreU32(&bytes[16], spec.formatSize);
  StoreU16(&bytes[20], 1);
  StoreU16(&bytes[22], uint16_t(spec.channels));
  StoreU32(&bytes[24], uint32_t(spec.rate));
  // Bytes per second, and in the next field bytes per frame: 44,100 Hz mono at 16 bits gives
  // 88,200 and 2.
  StoreU32(&bytes[28], uint32_t(spec.rate * spec.channels * spec.bits / 8));
  StoreU16(&bytes[32], uint16_t(spec.channels * spec.bits / 8));
  StoreU16(&bytes[34], uint16_t(spec.bits));
  std::memcpy(&bytes[36], spec.dataTag, 4);
  StoreU32(&bytes[40], length + spec.claimedExtra);
  // All channels get the same sample, so a difference between left and right in rendered sound
  // comes from the device and not from the file.
  for (uint32_t i = 0; i < frames; i++)
    for (int c = 0; c < spec.channels; c++)
      StoreU16(&bytes[44 + (i * uint32_t(spec.channels) + uint32_t(c)) * 2],
               uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / spec.rate))));
  return bytes;
}

// Decibels of a channel's level over rendered frames.
double ChannelDb(const std::vector<int16_t>& frames, int channel) {
  // Ten times the logarithm of the mean square. Only differences between two levels mean something
  // here: half the amplitude lies 6.02 dB lower. The added 1e-9 keeps silence at -90 instead of
  // minus infinity.
  double sum = 0;
  for (size_t i = size_t(channel); i < frames.size(); i += 2) sum += double(frames[i]) * frames[i];
  return 10 * std::log10(sum / double(frames.size() / 2) + 1e-9);
}

std::vector<int16_t> Render(int count) {
  // Two interleaved samples per frame, left first. Each call carries on from where the last one
  // stopped, so calling it and dropping the result skips sound.
  std::vector<int16_t> frames(size_t(count) * 2);
  EXPECT_TRUE(Sys_RenderSound(frames.data(), count));
  return frames;
}

class SoundDeviceTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    // Kept so that TearDown can put it back: gFileSystem outlives the test. Game mode is off here
    // because the waves are loose files in the current directory.
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    // Every test starts at 100 s, so a time of 101.45 in a test means 1.45 s after its start.
    SetSeconds(100);
    // Clock and loopback are set before Create, so the device opens on the rendered output and not
    // on real hardware.
    Device.SetClock(FakeClock);
    Device.SetLoopback(true);
    ASSERT_TRUE(Device.Create(nullptr));
    // 64 is the setting at which a gain of 1 gives volume 0, so it takes nothing off the levels
    // measured below.
    Device.soundsVolume = 64;
    Device.TakeListener();
  }

  void TearDown() override {
    // The device lets go of its sources first, while the sandbox they were loaded in still stands.
    Device.ReleaseAll();
    gFileSystem.SetGameMode(SavedGameMode);
    FeelSandbox::TearDown();
  }

  // Writes the wave under a bare name in the current directory and loads it by the same name. The
  // master itself counts as a source of the device, so GetSourceCount is 1 before anything plays.
  // A null return means that no master was made or that its load failed.
  CSoundSource* LoadMaster(const char* name, const sWaveSpec& spec, bool is3D) {
    const std::vector<uint8_t> bytes = WaveBytes(spec);
    WriteFile(std::filesystem::current_path() / name, std::string(bytes.begin(), bytes.end()));
    CSoundSource* master = Device.CreateMaster(is3D);
    EXPECT_NE(master, nullptr);
    if (master && Device.Load(*master, name) != 0) return nullptr;
    return master;
  }

  void SetListener(float x, float y, float z) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float position[4] = {x, y, z, 1};
    Device.SetListener(identity, position);
    // SetListener alone is not relied on: each test takes the listener over before it measures or
    // ticks.
    Device.TakeListener();
  }

  bool SavedGameMode = true;
  CSoundDevice Device;
};

// Gains from the design's numbers: R = 3 x range (800 by default), r = R x percent / 100 (10 %
// by default).
TEST(SoundSourceRules, DistanceGainFollowsTheRangesAndNeverDividesByZero) {
  // A negative range or percent selects the default. Between r and R the gain is (R - distance) /
  // (R - r). Range 100 with 20 % gives R = 300 and r = 60, so 180 yields 120 / 240 = 0.5; both
  // defaults give 800 and 80, so 440 yields 360 / 720 = 0.5.
  struct Case {
    float range, percent, distance, gain;
  } cases[] = {
      {100, 20, 0, 1},     {100, 20, 59, 1},   {100, 20, 60, 1},     {100, 20, 180, 0.5f},
      {100, 20, 300, 0},   {100, 20, 301, 0},  {-1, 20, 480, 0.5f},  {-1, 20, 801, 0},
      {100, -1, 165, 0.5f}, {-1, -1, 79, 1},   {-1, -1, 440, 0.5f},
      // No slope when the inner radius reaches the outer one: full up to the edge, then nothing.
      {100, 100, 299, 1},  {100, 150, 300, 1}, {100, 100, 301, 0},   {0, 20, 0, 1},
      {0, 20, 0.5f, 0},
  };
  for (const Case& c : cases) {
    const float gain = CSoundSource::DistanceGain(c.range, c.percent, c.distance);
    // Range 0 at distance 0 is the case to watch: R and r are both 0, and the plain formula would
    // divide 0 by 0.
    EXPECT_FALSE(std::isnan(gain));
    EXPECT_NEAR(gain, c.gain, 1e-5) << c.range << " " << c.percent << " " << c.distance;
  }
}

TEST(SoundSourceRules, VolumeAndPanUseTheDesignsScales) {
  // The scale is linear in the gain and counts hundredths of a decibel: 5,000 x 0.5 - 5,000 =
  // -2,500. With the setting at 0, a gain of 1 counts as 0.6, and 3,000 - 5,000 = -2,000.
  EXPECT_EQ(CSoundSource::VolumeOfGain(1.0f, 64), 0);
  EXPECT_EQ(CSoundSource::VolumeOfGain(0.5f, 64), -2500);
  EXPECT_EQ(CSoundSource::VolumeOfGain(0.0f, 64), -5000);
  EXPECT_NEAR(CSoundSource::VolumeOfGain(1.0f, 0), -2000, 1);  // sound off still leaves 60 %
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // With the identity matrix, +x is the listener's right and +z straight ahead. The lengths differ
  // on purpose: 50 to the right and 5 to the left both give a full pan, since only the direction
  // counts.
  const float right[4] = {50, 0, 0, 0}, left[4] = {-5, 0, 0, 0}, ahead[4] = {0, 0, 9, 0};
  const float here[4] = {0, 0, 0, 0}, diagonal[4] = {3, 0, 3, 0};
  EXPECT_EQ(CSoundSource::PanOf(identity, right), 3333);
  EXPECT_EQ(CSoundSource::PanOf(identity, left), -3333);
  EXPECT_EQ(CSoundSource::PanOf(identity, ahead), 0);
  // A source exactly at the listener has no direction; the rule for it is full right, not the
  // centre.
  EXPECT_EQ(CSoundSource::PanOf(identity, here), 3333);
  EXPECT_NEAR(CSoundSource::PanOf(identity, diagonal), 1666, 1);  // 45 degrees: half of 3333
  // A listener turned half round hears the right side on its left.
  const float turned[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  EXPECT_EQ(CSoundSource::PanOf(turned, right), -3333);
}

TEST(SoundSourceRules, WaveFilesLoadOnlyInTheFormsTheDevicePlays) {
  struct Case {
    const char* what;
    sWaveSpec spec;
    bool loads;
  } cases[] = {
      {"22,050 Hz mono", {22050, 1}, true},
      {"44,100 Hz mono", {44100, 1}, true},
      {"22,050 Hz stereo", {22050, 2}, true},
      {"44,100 Hz stereo", {44100, 2}, true},
      {"48,000 Hz", {48000, 1}, false},
      {"8 bits", {22050, 1, 8}, false},
      {"extended format block", {22050, 1, 16, 18}, false},
      {"format block not followed by data", {22050, 1, 16, 16, "LIST"}, false},
      {"three channels", {22050, 3}, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = WaveBytes(c.spec);
    sWaveFormat format;
    size_t offset = 0;
    uint32_t length = 0;
    EXPECT_EQ(CSoundSource::ParseWave(bytes.data(), bytes.size(), &format, &offset, &length),
              c.loads)
        << c.what;
  }
  std::vector<uint8_t> bytes = WaveBytes({22050, 1});
  sWaveFormat format;
  size_t offset = 0;
  uint32_t length = 0;
  // 47 bytes leave 3 behind the header, 48 leave 4, and 4 bytes of data are the least that is
  // accepted. The header still claims the full half second, so the length of 4 comes from the size
  // passed in.
  EXPECT_FALSE(CSoundSource::ParseWave(bytes.data(), 47, &format, &offset, &length));
  EXPECT_TRUE(CSoundSource::ParseWave(bytes.data(), 48, &format, &offset, &length));
  EXPECT_EQ(length, 4u) << "48 bytes hold two samples";

  // A header that claims more than the file holds: what is there.
  sWaveSpec claims{22050, 2};
  claims.claimedExtra = 100000;
  bytes = WaveBytes(claims);
  ASSERT_TRUE(CSoundSource::ParseWave(bytes.data(), bytes.size(), &format, &offset, &length));
  EXPECT_EQ(length, bytes.size() - 44);
  // Longer than 15 s: cut to 15 s.
  sWaveSpec longer{22050, 1};
  longer.seconds = 16;
  bytes = WaveBytes(longer);
  ASSERT_TRUE(CSoundSource::ParseWave(bytes.data(), bytes.size(), &format, &offset, &length));
  // 16 s would be 705,600 bytes; 15 s are 22,050 x 2 x 15 = 661,500.
  EXPECT_EQ(length, 22050u * 2 * 15);
}

// An output that will not open is reported as the first of the device's steps. The library
// reads its drivers once per process: the check runs in a fresh one.
TEST(SoundDeviceDeathTest, AnOutputThatWillNotOpenIsReported) {
  // In this style the child starts the test program again instead of going on from a fork, so the
  // library has not yet read its drivers there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if Create fails, and its stderr must contain the message. The
  // variable is set in the child alone and does not reach the other tests.
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        CSoundDevice device;
        std::exit(device.Create(nullptr) ? 1 : 0);
      },
      testing::ExitedWithCode(0), "Couldn't create DirectSound object. Error ffffffff");
}

TEST_F(SoundDeviceTest, ALoadedWaveKnowsItsDurationAndAFailedOneHasNoBuffer) {
  sWaveSpec spec{22050, 2};
  spec.seconds = 0.25;
  CSoundSource* master = LoadMaster("tick.wav", spec, false);
  ASSERT_NE(master, nullptr);
  EXPECT_NEAR(master->GetDuration(), 0.25f, 1e-4);
  // 5,512 frames of two 16-bit channels are 22,048 bytes. The duration from whole frames is
  // 0.24998 s, hence the tolerance above.
  EXPECT_EQ(master->dataLength, 5512u * 4);
  EXPECT_STREQ(master->name, "tick.wav");
  EXPECT_EQ(Device.Load(*master, "tick.wav"), -1) << "a master is loaded once";

  WriteFile(std::filesystem::current_path() / "short.wav", std::string(47, 'x'));
  CSoundSource* other = Device.CreateMaster(false);
  EXPECT_EQ(Device.Load(*other, "short.wav"), -1);
  EXPECT_EQ(other->GetDuration(), 0.0f);
  // A master whose load failed still exists, but nothing can be played from it.
  EXPECT_EQ(Device.CreateInstance(other), nullptr);
}

// Rendered through the loopback output: the far channel lies the pan's hundredths of a decibel
// below the near one, and a source farther off plays at its distance gain's volume.
TEST_F(SoundDeviceTest, RenderedChannelsFollowPanAndDistance) {
  sWaveSpec spec{44100, 1};
  spec.seconds = 2;
  CSoundSource* master = LoadMaster("tone.wav", spec, true);
  ASSERT_NE(master, nullptr);
  // With range 100 and 20 % the source is at full gain up to 60 and silent from 300, so the cases
  // at distance 50 differ in pan alone.
  CSoundStub stub(100, 20);
  SetListener(0, 0, 0);
  struct Case {
    int pan;
    float distance;
  } cases[] = {{0, 50}, {1000, 50}, {-3333, 50}, {3333, 50}, {0, 60}, {0, 180}};
  std::vector<double> levels;
  for (const Case& c : cases) {
    // A direction whose pan is the case's: sin of the angle = sin(pan / 3333 x 90 degrees).
    const double u = std::sin(c.pan / 3333.0 * M_PI / 2);
    // u and the root form a direction of length 1, scaled to the distance. Pan 1000 stands for 27
    // degrees: at distance 50 that gives x = 22.7 and z = 44.6.
    const float x = float(u * c.distance), z = float(std::sqrt(1 - u * u) * c.distance);
    stub.UpdatePosition(Vector(x, 0, z, 1), 0);
    // The third argument asks for a loop and the last two are volume and play id. Looping keeps
    // the tone going for as long as it is measured.
    Device.PlayWave(&stub, master, true, false, 1.0f, 1);
    ASSERT_NE(stub.sources, nullptr);
    EXPECT_NEAR(CSoundSource::PanOf(Device.viewMatrix, stub.sources->position), c.pan, 1);
    Render(2048);  // the start of the mix
    const std::vector<int16_t> frames = Render(8192);
    const double left = ChannelDb(frames, 0), right = ChannelDb(frames, 1);
    SCOPED_TRACE(c.pan);
    if (c.pan == 0) {
      EXPECT_NEAR(left, right, 0.1);
    } else {
      const double near = c.pan > 0 ? right : left, far = c.pan > 0 ? left : right;
      // Pan is in hundredths of a decibel: 1000 puts the far channel 10 dB down and 3333 puts it
      // 33.3 dB down.
      EXPECT_NEAR(near - far, std::abs(c.pan) / 100.0, 1.0);
    }
    levels.push_back(std::max(left, right));
    // The id -1 matches every source of the stub, so the next case starts with an empty list and
    // its source is again the first.
    Device.StopSounds(&stub, -1);
    EXPECT_EQ(stub.sources, nullptr);
  }
  // The near channel is never touched by the pan.
  EXPECT_NEAR(levels[1], levels[0], 0.1);
  EXPECT_NEAR(levels[2], levels[0], 0.1);
  // 180 units with range 100 and small range 20: gain 0.5, a volume of -2500 against 0.
  EXPECT_NEAR(levels[4] - levels[5], 25.0, 1.0);
}

TEST_F(SoundDeviceTest, AOneShotIsReleasedHalfASecondAfterItsEnd) {
  gGameDebugFeel->Report_all_played_sounds = 1;
  sWaveSpec spec{44100, 1};
  spec.seconds = 1;
  CSoundSource* master = LoadMaster("hit.wav", spec, true);
  ASSERT_NE(master, nullptr);
  testing::internal::CaptureStderr();
  Device.PlayWave(nullptr, master, false, false, 1.0f, 4);  // 3D without a stub: played anyway
  // The master and the one playing instance.
  ASSERT_EQ(Device.GetSourceCount(), 2);
  EXPECT_GT(std::abs(Render(1024)[1500]), 0) << "the one-shot plays";
  // Started at 100 s and one second long, the sound ends at 101 s and is due for release at 101.5
  // s. The two pumps stand 0.05 s to either side of that moment.
  SetSeconds(101.45);
  Device.Pump();
  EXPECT_EQ(Device.GetSourceCount(), 2);
  SetSeconds(101.55);
  Device.Pump();
  EXPECT_EQ(Device.GetSourceCount(), 1);
  const std::string log = testing::internal::GetCapturedStderr();
  gGameDebugFeel->Report_all_played_sounds = 0;
  EXPECT_NE(log.find("3D sound played w/o a stub: hit.wav"), std::string::npos) << log;
  EXPECT_NE(log.find("Play wave: hit.wav, vol: 1.000000"), std::string::npos) << log;
  EXPECT_NE(log.find("ReleaseSource [(d)<hit.wav>]"), std::string::npos) << log;
  Render(1024);  // the output's short fade after a stop
  const std::vector<int16_t> after = Render(4096);
  int loudest = 0;
  for (int16_t sample : after) loudest = std::max(loudest, std::abs(int(sample)));
  EXPECT_LE(loudest, 2) << "released, yet heard (the output dithers by a step or two)";
}

TEST_F(SoundDeviceTest, FadesAreLinearAndStoredVolumesComeBack) {
  CSoundSource* master = LoadMaster("hum.wav", {22050, 1}, false);
  ASSERT_NE(master, nullptr);
  CSoundStub stub;
  Device.PlayWave(&stub, master, true, true, 1.0f, 7);
  CSoundSource* source = stub.sources;
  ASSERT_NE(source, nullptr);

  source->RestoreVolume(1);  // nothing stored: nothing happens
  EXPECT_FALSE(source->fading);
  // From volume 1.0 to 0.2 over two seconds, for sources with play id 7; with the clock at 100 s
  // it ends at 102 s.
  Device.FadeSounds(&stub, 0.2f, 2.0f, 7);
  EXPECT_EQ(Device.fadingCount, 1);
  Device.StoreVolume(&stub, -1);
  EXPECT_FLOAT_EQ(source->storedVolume, 0.2f) << "a fade stores its target";
  SetSeconds(101);
  source->Update();
  // Halfway through: 1.0 - 0.8 x 1/2 = 0.6.
  EXPECT_NEAR(source->volume, 0.6f, 1e-5);
  // One second past the end. The volume must stop at the target: carried on in a straight line it
  // would be 1.0 - 0.8 x 1.5 = -0.2.
  SetSeconds(103);
  source->Update();
  EXPECT_NEAR(source->volume, 0.2f, 1e-5);
  EXPECT_FALSE(source->fading);
  EXPECT_EQ(Device.fadingCount, 0);

  Device.FadeSounds(&stub, 0.9f, 0.0f, 7);  // no time: at once
  EXPECT_FLOAT_EQ(source->volume, 0.9f);
  Device.FadeSounds(&stub, 0.1f, 1.0f, 8);  // another id: untouched
  EXPECT_FALSE(source->fading);
  Device.RestoreVolume(&stub, -1.0f, 7);
  // Back to the 0.2 stored during the fade, although the volume was set to 0.9 since, and without
  // the clock moving.
  EXPECT_FLOAT_EQ(source->volume, 0.2f);
  // A negative value marks that nothing is stored, so a second restore would find nothing to bring
  // back.
  EXPECT_LT(source->storedVolume, 0.0f);
  Device.StopSounds(&stub, -1);
}

TEST_F(SoundDeviceTest, StopRequestsMatchThePlayIdOrEverySource) {
  CSoundSource* master = LoadMaster("hum.wav", {22050, 1}, false);
  ASSERT_NE(master, nullptr);
  CSoundStub stub;
  for (int id : {1, 2, 1}) Device.PlayWave(&stub, master, true, true, 1.0f, id);
  ASSERT_EQ(Device.GetSourceCount(), 4);
  // Takes the first and the last of the three, so the release must keep the stub's list intact
  // around the source that stays.
  Device.StopSounds(&stub, 1);
  ASSERT_EQ(Device.GetSourceCount(), 2);
  ASSERT_NE(stub.sources, nullptr);
  EXPECT_EQ(stub.sources->playId, 2);
  Device.SetLooping(&stub, false, -1);
  // Turning looping off does not stop the source; it becomes a one-shot, and playsOnce is the flag
  // that says so.
  EXPECT_EQ(stub.sources->playsOnce, 1);
  Device.StopSounds(&stub, -1);
  EXPECT_EQ(Device.GetSourceCount(), 1);
  EXPECT_EQ(stub.sources, nullptr);
}

TEST_F(SoundDeviceTest, ADeletedStubReleasesItsLoopsWhileItsOneShotsPlayOn) {
  sWaveSpec spec{22050, 1};
  spec.seconds = 1;
  CSoundSource* master = LoadMaster("hum.wav", spec, false);
  ASSERT_NE(master, nullptr);
  // On the heap because DeleteStub takes it over: the test neither deletes it nor touches it after
  // that call.
  auto* stub = new CSoundStub;
  Device.AddStub(stub);
  Device.PlayWave(stub, master, true, true, 1.0f, 1);
  Device.PlayWave(stub, master, false, true, 1.0f, 2);
  ASSERT_EQ(Device.GetSourceCount(), 3);
  Device.DeleteStub(stub);
  EXPECT_EQ(Device.GetStubs(), nullptr);
  ASSERT_EQ(Device.GetSourceCount(), 2);
  // Source 0 is the master, so 1 is the instance that was left. Its link to the stub must be
  // cleared, or later updates would follow a pointer to a deleted object.
  EXPECT_EQ(Device.GetSource(1)->playsOnce, 1);
  EXPECT_EQ(Device.GetSource(1)->stub, nullptr);
  // Past 101.5 s, the end of the one-second sound plus its half second.
  SetSeconds(102);
  Device.Pump();  // the one-shot expires without its stub
  EXPECT_EQ(Device.GetSourceCount(), 1);
}

TEST_F(SoundDeviceTest, SourcesFollowTheirStubOnlyWhenSomethingChanged) {
  CSoundSource* master = LoadMaster("hum.wav", {22050, 1}, true);
  ASSERT_NE(master, nullptr);
  auto* stub = new CSoundStub(100, 20);
  Device.AddStub(stub);
  Device.PlayWave(stub, master, true, false, 1.0f, 1);
  CSoundSource* source = stub->sources;
  ASSERT_NE(source, nullptr);
  Device.UpdateStubSources(64);  // the first tick sees a new volume setting
  // Both counters describe the last tick alone, as the 0 two steps further on shows.
  EXPECT_EQ(Device.stubsWalked.load(), 1);
  EXPECT_EQ(Device.sourcesUpdated.load(), 1);

  stub->UpdatePosition(Vector(0.9f, 0, 0, 1), 0);
  Device.UpdateStubSources(64);
  EXPECT_EQ(Device.sourcesUpdated.load(), 0) << "a move of 1.0 or less";
  EXPECT_EQ(source->position[0], 0.0f);
  SetListener(5, 0, 0);
  Device.UpdateStubSources(64);
  EXPECT_EQ(Device.sourcesUpdated.load(), 1) << "the listener moved";
  // An update caused by the listener also takes over the stub's small move, which had been held
  // back until now.
  EXPECT_EQ(source->position[0], 0.9f);
  Device.UpdateStubSources(32);
  EXPECT_EQ(Device.sourcesUpdated.load(), 1) << "the volume changed";
  // The clock stays at 100 s, so this fade does not finish and keeps the source due for updates.
  source->FadeTo(0.5f, 1.0f);
  Device.UpdateStubSources(32);
  EXPECT_EQ(Device.sourcesUpdated.load(), 1) << "a fade runs";

  // Out of hearing: stopped but wanting to play; back within 300 it plays again.
  stub->UpdatePosition(Vector(400, 0, 0, 1), 0);
  // The listener stands at x = 5, so the source is 395 away and beyond the outer radius of 300. At
  // x = 250 below it is 245 away and heard again.
  Device.UpdateStubSources(32);
  EXPECT_FALSE(source->playing);
  // Tells a source silenced by distance from one that was stopped, and lets it start again without
  // a new PlayWave.
  EXPECT_TRUE(source->wantsToPlay);
  EXPECT_FALSE(Sys_IsSoundBufferPlaying(source->buffer));
  stub->UpdatePosition(Vector(250, 0, 0, 1), 0);
  Device.UpdateStubSources(32);
  EXPECT_TRUE(source->playing);
  EXPECT_TRUE(Sys_IsSoundBufferPlaying(source->buffer));
  Device.DeleteStub(stub);
}

}  // namespace
