// The sound thread's animation sounds and the recording of sound requests, on the engine's own
// thread over a loopback output: which keys an animation passes between two ticks, which block
// the ground chooses, which stubs are near enough, and the records written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SoundKeysSandbox.h"
#include "core/GlobalTimer.h"
#include "core/LittleEndian.h"
#include "core/TextReader.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "sound/SoundEngine.h"
#include "sound/SoundKeyBlock.h"
#include "sound/SoundSource.h"
#include "sound/SoundStub.h"
#include "support/CapturedStderr.h"

namespace {

// Adding one half before the cut rounds to the nearest tick, which is right for the non-negative
// times used here.
int64_t Ticks(double seconds) { return int64_t(seconds * CGlobalTimer::GetFrequency() + 0.5); }

// A short mono 16-bit wave file.
std::string WaveFile() {
  // 2205 frames at 22050 per second last 0.1 s. At two bytes each they make 4410 bytes, so the
  // file has 4454 with its header.
  const uint32_t frames = 2205;
  std::vector<uint8_t> bytes(44 + frames * 2);
  std::memcpy(&bytes[0], "RIFF", 4);
  // The RIFF size leaves out the first eight bytes, the mark and the size field itself: 4446 here.
  StoreU32(&bytes[4], uint32_t(bytes.size() - 8));
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  // The format chunk is 16 bytes long: PCM, one channel, 22050 frames per second, 44100 bytes per
  // second, two bytes per frame, 16 bits per sample. The byte rate must equal the frame rate times
  // the frame size.
  StoreU32(&bytes[16], 16);
  StoreU16(&bytes[20], 1);
  StoreU16(&bytes[22], 1);
  StoreU32(&bytes[24], 22050);
  StoreU32(&bytes[28], 44100);
  StoreU16(&bytes[32], 2);
  StoreU16(&bytes[34], 16);
  std::memcpy(&bytes[36], "data", 4);
  StoreU32(&bytes[40], frames * 2);
  // A sine of amplitude 6000, within the 16-bit range. The step of 0.125 radians per frame gives a
  // tone of about 439 Hz.
  for (uint32_t i = 0; i < frames; ++i)
    StoreU16(&bytes[44 + i * 2], uint16_t(int16_t(6000 * std::sin(i * 0.125))));
  return std::string(bytes.begin(), bytes.end());
}

// The loopback output, noting every wave played: its file and its stub.
class CNotingDevice : public CSoundDevice {
 public:
  void PlayWave(CSoundStub* stub, CSoundSource* master, bool loop, bool nonPositional,
                float volume, int playId) override {
    {
      // The sound thread adds names here while the test thread takes them. The lock covers the
      // list only and is released before the base class plays the wave.
      std::lock_guard<std::mutex> guard(Lock);
      const std::string path = master->name;
      // Keeps what follows the last slash or backslash. Without either, find_last_of gives npos,
      // npos + 1 is 0, and the whole name stays.
      Played.push_back(path.substr(path.find_last_of("\\/") + 1));
    }
    CSoundDevice::PlayWave(stub, master, loop, nonPositional, volume, playId);
  }
  std::vector<std::string> TakePlayed() {
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<std::string> played;
    // The swap empties the list under the same lock, so each call returns what was played since
    // the one before.
    played.swap(Played);
    return played;
  }

  std::mutex Lock;
  std::vector<std::string> Played;
};

// Runs the real engine with a device that notes what it plays. A test calls Start, then ReadKeys,
// then AddStub, since a stub is given the key lists when it is made. Tick then moves the game time
// and returns the waves played on the way.
class AnimationSoundsTest : public test_support::SoundKeysSandbox {
 protected:
  void SetUp() override {
    SoundKeysSandbox::SetUp();
    for (const char* name : {"first.wav", "last.wav", "wood.wav", "loop.wav"})
      WriteFile(std::filesystem::path("Sounds") / name, WaveFile());
    Device.SetLoopback(true);
    gSoundEngine.SetDevice(&Device);
    gSoundEngine.SetGameTime(0);
  }

  void TearDown() override {
    // The thread must stop first, as it walks the stubs and uses the device that are taken away
    // below.
    gSoundEngine.Stop();
    // The list no longer holds the stubs once the thread has stopped.
    for (CSoundStub* stub : Stubs) delete stub;
    gSoundEngine.SetDevice(nullptr);
    SoundKeysSandbox::TearDown();
  }

  void Start() {
    // Cleared before the thread starts, or a flag left set by an earlier test would end the wait
    // too soon. Start is no part of SetUp, so a test can choose the recorder mode before it.
    gSoundEngineReady.store(false);
    gSoundEngine.Start(nullptr);
    while (!gSoundEngineReady.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gSoundEngine.InitializeDevice(nullptr);
    ASSERT_TRUE(gSoundEngine.IsInitialised());
  }

  // Two whole rounds of the sound thread: the second began after the call.
  static void WaitRounds() {
    // A single round is not enough: the thread may be in the middle of one when the flag is
    // cleared, and would set it without having seen the caller's change.
    for (int round = 0; round < 2; ++round) {
      gSoundEngine.loopRan.store(false);
      // IsRunning ends the wait if the thread has stopped, since nothing would set the flag any
      // more.
      while (!gSoundEngine.loopRan.load() && gSoundEngine.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The game time moves to t (seconds); what the keys played on the way.
  std::vector<std::string> Tick(double t) {
    // The time is set in one step, so the engine sees the whole span since the last tick at once,
    // as in a slow frame.
    gSoundEngine.SetGameTime(Ticks(t));
    WaitRounds();
    return Device.TakePlayed();
  }

  // Keys at 0.1 s and 1.9 s; on wood the first key sounds of wood.
  void ReadKeys() {
    // The "mute" key names no wave, so passing 1.0 s must add nothing to the played list.
    Lists[0] = std::make_unique<CSoundKeyBlockList>();
    CTextReader reader(
        "*block _default_\n"
        "  *key first 0.1 *wavename first.wav *waveprop 100 *endkey\n"
        "  *key last 1.9 *wavename last.wav *waveprop 100 *endkey\n"
        "  *key mute 1.0 *endkey\n"
        "*endblock\n"
        "*block jetty *activatesOnMaterial wood\n"
        "  *key first 0 *wavename wood.wav *waveprop 100 *endkey\n"
        "*endblock\n"
        "*end\n");
    Lists[0]->Read(reader);
  }

  // A stub of range 10 at x playing animation 0 of 2 s from time 0.
  CSoundStub* AddStub(float x, bool loop, int material = 0) {
    auto* stub = new CSoundStub(10.0f, 20.0f);
    stub->SetKeyBlockLists(Lists, 1);
    stub->UpdatePosition(Vector(x, 0, 0, 1), material);
    stub->UpdateAnimationChannels(0, 0, Ticks(2), 0, loop);
    // TearDown deletes the stubs in this list, after the thread has stopped.
    Stubs.push_back(stub);
    gSoundEngine.AddStub(stub);
    WaitRounds();  // linked before the next tick's time is set
    return stub;
  }

  CNotingDevice Device;  // outlives the engine's thread
  std::unique_ptr<CSoundKeyBlockList> Lists[1];
  std::vector<CSoundStub*> Stubs;
};

using Played = std::vector<std::string>;

TEST_F(AnimationSoundsTest, ALoopPlaysTheKeysItPassesAcrossTheWrapAndNoOthers) {
  Start();
  ReadKeys();
  AddStub(5, true);
  // From 0 to 1.85 passes 0.1, and the mute key at 1.0, which stays silent.
  EXPECT_EQ(Tick(1.85), (Played{"first.wav"}));
  // The animation lasts 2 s, so this tick covers 1.85 to 2 and then 0 to 0.15, passing 1.9 and
  // 0.1. The names come in the order of the keys in the block, not in the order they were passed.
  EXPECT_EQ(Tick(2.15), (Played{"first.wav", "last.wav"})) << "both sides of the wrap";
  // Within the loop this is 0.15 to 1.95, so 1.9 is passed once more and 0.1 is not.
  EXPECT_EQ(Tick(3.95), (Played{"last.wav"}));
  EXPECT_EQ(Tick(4.05), Played{}) << "from 1.95 to 0.05 passes no key";
  EXPECT_EQ(Tick(4.05), Played{}) << "a tick that stands still";
}

TEST_F(AnimationSoundsTest, AnAnimationThatPlaysOnceDoesNotReplayItsKeys) {
  Start();
  ReadKeys();
  AddStub(5, false);
  EXPECT_EQ(Tick(0.5), (Played{"first.wav"}));
  // The tick runs beyond the end at 2 s, and the key at 1.9 still sounds. A loop would stand at
  // 0.5 again and play the first key as well.
  EXPECT_EQ(Tick(2.5), (Played{"last.wav"}));
  // A loop would be at 0.15 by now and would have passed both keys again.
  EXPECT_EQ(Tick(4.15), Played{}) << "past its end";
}

TEST_F(AnimationSoundsTest, TheGroundChoosesTheBlockAndTheReportLineNamesTheWave) {
  Start();
  ReadKeys();
  // Material 1 is wood here, so this stub takes its first key from the jetty block. The other, on
  // material 0, keeps the default one.
  AddStub(5, false, 1);
  AddStub(-5, false, 0);
  gGameDebugFeel->Report_played_sounds_in_sound_blocks_from_animations = 1;
  const std::string printed = test_support::Captured([&] {
    std::vector<std::string> played = Tick(0.5);
    // Sorted because the order in which the two stubs are visited is not what the test is about.
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (Played{"first.wav", "wood.wav"}));
  });
  // The wood key lies at 0, exactly where the tick starts, and still counts as passed. The
  // distance is that of the stub at x = 5.
  EXPECT_TRUE(test_support::Has(printed, "Playing sound \"wood.wav\" from animation <unknown>, "
                                         "time: 0.500000, prev: 0.000000, distance: 5.000000"))
      << printed;
}

TEST_F(AnimationSoundsTest, AFarStubPlaysNoKeysButItsSourcesStillFollowIt) {
  Start();
  ReadKeys();
  // The limit is three times the range of 10, so 31 is out of reach and 29, used below, is within
  // it.
  CSoundStub* stub = AddStub(31, true);  // just beyond three ranges
  ASSERT_GE(gSoundEngine.PlayWave(stub, "loop.wav", true, false, 1.0f), 0);
  // The tick passes the keys at 0.1 and 1.9, yet only the wave requested directly is heard.
  EXPECT_EQ(Tick(1.95), (Played{"loop.wav"}));
  stub->UpdatePosition(Vector(40, 0, 0, 1), 0);
  EXPECT_EQ(Tick(2.5), Played{});
  ASSERT_NE(stub->sources, nullptr);
  // The playing source has moved with its stub, although the stub is still too far away for its
  // keys.
  EXPECT_EQ(stub->sources->position[0], 40.0f);
  stub->UpdatePosition(Vector(29, 0, 0, 1), 0);
  // From 2.5 to 3.95 is 0.5 to 1.95 within the loop, which passes 1.9. Keys missed while the stub
  // was far away are not made up for.
  EXPECT_EQ(Tick(3.95), (Played{"last.wav"}));
}

// --- The recording of requests ---------------------------------------------------------------

std::vector<std::vector<uint8_t>> ReadBack(const std::string& bytes, bool* whole = nullptr) {
  // Records read before a damaged one stay in the list. The result of the parse, passed on through
  // "whole", tells whether the file was read to its end.
  std::vector<std::vector<uint8_t>> records;
  const bool ok = CSoundEngine::ParseRecording(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), records);
  if (whole) *whole = ok;
  return records;
}

std::string RecordingPath() { return Sys_ResolvePath(CSoundEngine::kRecordingFile); }

TEST_F(AnimationSoundsTest, RecordModeWritesEveryRequestInOrderAtTheRelease) {
  // Mode 1 records and mode 2, used further down, reads a recording back. It is set before Start
  // so that the engine runs in that mode from the beginning.
  gGameFeel->Sound_recorder = 1;
  Start();
  CSoundStub* stub = AddStub(5, false);
  gSoundEngine.PlayWave(stub, "first.wav", false, false, 1.0f);
  WaitRounds();
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float position[4] = {1, 2, 3, 1};
  gSoundEngine.SetListener(matrix, position);
  gSoundEngine._Music_Stop();
  // The level 99 is above the highest one, and the record must hold the clamped 63.
  gSoundEngine._Music_FadeVolume(99, 1.5f);
  // A record is as long as its data: this path does not fit 128 bytes.
  const std::string longName(200, 'm');
  gSoundEngine._Music_Play(longName.c_str(), false);
  WaitRounds();
  EXPECT_FALSE(std::filesystem::exists(RecordingPath())) << "written only at the release";
  gSoundEngine.ReleaseDevice();

  ASSERT_TRUE(std::filesystem::exists(RecordingPath()));
  EXPECT_EQ(RecordingPath().rfind(Home().string(), 0), 0u) << "inside the user folder";
  bool whole = false;
  const auto records = ReadBack(ReadFile(RecordingPath()), &whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(records.size(), 5u);
  std::vector<int32_t> codes;
  // A record begins with its code, and its own data starts at byte 12.
  for (const auto& record : records) codes.push_back(LoadI32(record.data()));
  EXPECT_EQ(codes, (std::vector<int32_t>{1, 3, 9, 14, 8}));
  // Code 1: stub id, name, loop, range, small range, position, 3D.
  const std::vector<uint8_t>& play = records[0];
  // 12 bytes of head, 4 for the stub id, 10 for "first.wav" with its zero, 1 for the loop, 8 for
  // the two ranges, 12 for the position and 1 for 3D: 48 in all.
  ASSERT_EQ(play.size(), 12 + 4 + 10 + 1 + 8 + 12 + 1u);
  EXPECT_EQ(LoadI32(&play[12]), stub->id);
  EXPECT_STREQ(reinterpret_cast<const char*>(&play[16]), "first.wav");
  // The fields are packed without padding, so the range starts at 12 + 4 + 10 + 1 = 27 and the
  // position at 35. Both shift with the length of the name.
  EXPECT_EQ(LoadF32(&play[27]), 10.0f);
  EXPECT_EQ(LoadF32(&play[35]), 5.0f);
  EXPECT_EQ(play.back(), 1);
  // Sixteen floats of matrix take 64 bytes and four of position 16. The next check reads the
  // second of those four, y.
  EXPECT_EQ(records[1].size(), 12 + 80u);
  EXPECT_EQ(LoadF32(&records[1][12 + 64 + 4]), 2.0f);
  EXPECT_EQ(records[2].size(), 12u);
  // Code 14: code, time, level (clamped), time.
  ASSERT_EQ(records[3].size(), 20u);
  EXPECT_EQ(LoadI32(&records[3][12]), 63);
  EXPECT_EQ(LoadF32(&records[3][16]), 1.5f);
  const std::string path(reinterpret_cast<const char*>(&records[4][12]));
  // The stored path ends with its zero, and the record ends right there.
  EXPECT_EQ(records[4].size(), 12 + path.size() + 1);
  EXPECT_GT(records[4].size(), 128u);
  EXPECT_NE(path.find(longName + ".ogg"), std::string::npos) << path;
  EXPECT_TRUE(gSoundEngine.GetRecording().empty()) << "the list is emptied once written";
}

TEST_F(AnimationSoundsTest, APlayWithoutAStubStandsAtTheOrigin) {
  gGameFeel->Sound_recorder = 1;
  Start();
  gSoundEngine.PlayWave(nullptr, "first.wav", false, true, 1.0f);
  WaitRounds();
  const auto records = gSoundEngine.GetRecording();
  ASSERT_EQ(records.size(), 1u);
  // With no stub to take an id from, the record holds -1. The name is as long as in the test
  // above, so the position is again at 35.
  EXPECT_EQ(LoadI32(&records[0][12]), -1);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(LoadF32(&records[0][35 + 4 * axis]), 0.0f);
  EXPECT_EQ(records[0].back(), 0) << "not positional";
}

TEST_F(AnimationSoundsTest, ReplayModeReadsTheFileBackAndLeavesThePriorityAlone) {
  // The file starts with the number of records. Each one then has a block size, a length four
  // smaller, and as many bytes of data: 4 + 20 + 28 = 52 bytes here.
  std::string file(4, '\0');
  StoreU32(reinterpret_cast<uint8_t*>(&file[0]), 2);
  for (int code : {9, 14}) {
    const uint32_t length = code == 14 ? 20 : 12;
    std::string record(8 + length, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&record[0]);
    StoreU32(p, length + 4);
    StoreU32(p + 4, length);
    StoreI32(p + 8, code);
    file += record;
  }
  WriteFile(RecordingPath(), file);
  gGameFeel->Sound_recorder = 2;
  // Read before Start, to show that loading a recording does not change it.
  const int priority = gSoundEngine.GetRequestedPriority();
  Start();
  const auto records = gSoundEngine.GetRecording();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(LoadI32(records[1].data()), 14);
  EXPECT_EQ(records[1].size(), 20u);
  EXPECT_EQ(gSoundEngine.GetRequestedPriority(), priority);
}

TEST_F(AnimationSoundsTest, AMissingRecordingLeavesTheListEmptyAndSaysNothing) {
  gGameFeel->Sound_recorder = 2;
  // Start runs inside the capture because a complaint about the file would be printed while it
  // loads.
  const std::string printed = test_support::Captured([&] { Start(); });
  EXPECT_TRUE(gSoundEngine.GetRecording().empty());
  EXPECT_FALSE(test_support::Has(printed, "Sound recording")) << printed;
}

TEST(SoundRecordingFileTest, DamagedRecordsAreRefusedAndThoseBeforeThemKept) {
  // Records of the sizes given; the last one's data is cut to `lastData` bytes.
  auto file = [](std::vector<std::pair<uint32_t, uint32_t>> sizes, size_t lastData) {
    std::string bytes(4, '\0');
    StoreU32(reinterpret_cast<uint8_t*>(&bytes[0]), uint32_t(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i) {
      const auto& [block, length] = sizes[i];
      std::string header(8, '\0');
      StoreU32(reinterpret_cast<uint8_t*>(&header[0]), block);
      StoreU32(reinterpret_cast<uint8_t*>(&header[4]), length);
      // Only the last record can be cut short. With {104, 100} and 50 its header promises 100
      // bytes and 50 follow.
      const size_t data = i + 1 < sizes.size() ? length : std::min<size_t>(length, lastData);
      bytes += header + std::string(data, 'r');
    }
    return bytes;
  };
  struct sCase {
    const char* what;
    std::string bytes;
    size_t kept;
    bool whole;
  };
  // The damaged files begin with a good record, so one must be kept. In "block below 4" the length
  // is 3 - 4 wrapped round in 32 bits, so comparing it with block - 4 would not catch it. The
  // oversize block is consistent and has all its data, which leaves its size as the only reason to
  // refuse it.
  const sCase cases[] = {
      {"whole", file({{16, 12}, {24, 20}}, 100), 2, true},
      {"empty file", "", 0, true},
      {"block below 4", file({{16, 12}, {3, 0xFFFFFFFF}}, 0), 1, false},
      {"length not block - 4", file({{16, 12}, {16, 11}}, 100), 1, false},
      {"oversize block", file({{16, 12}, {0x10004, 0x10000}}, 0x10000), 1, false},
      {"more than the file holds", file({{16, 12}, {104, 100}}, 50), 1, false},
      {"count beyond the records", file({{16, 12}}, 100), 1, false},
  };
  // The last file claims three records and holds one.
  StoreU32(reinterpret_cast<uint8_t*>(&const_cast<std::string&>(cases[6].bytes)[0]), 3);
  for (const sCase& c : cases) {
    bool whole = false;
    std::vector<std::vector<uint8_t>> records;
    const std::string printed = test_support::Captured([&] {
      records = ReadBack(c.bytes, &whole);
    });
    EXPECT_EQ(records.size(), c.kept) << c.what;
    EXPECT_EQ(whole, c.whole) << c.what;
    // The complaint must appear exactly when the file was not read whole, so the intact and the
    // empty file stay silent.
    EXPECT_EQ(test_support::Has(printed, "Sound recording:"), !c.whole) << c.what;
  }
}

}  // namespace
