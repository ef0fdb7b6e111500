// Input recording and replay: the file's layout, a recorded session replayed frame by frame with
// its seeds, the ends of a replay (a cut file, a key index outside the keyboard, a missing file),
// and a recorded frame that allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "support/AllocationCounter.h"
#include "app/Game.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "properties/GameFeel.h"
#include "support/FeelSandbox.h"


namespace {

constexpr int kPlayModeRecord = 2;
constexpr int kPlayModeReplay = 3;

struct sFrameInput {
  uint8_t Keys[256];
  uint8_t Buttons[3];
  int32_t StickX;
};

class GameReplayTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    SavedSeeds.assign(gRandomSeeds, gRandomSeeds + RANDOM_STREAM_COUNT);
  }
  void TearDown() override {
    gGame.CloseInputRecording();
    std::copy(SavedSeeds.begin(), SavedSeeds.end(), gRandomSeeds);
    gGlobalTimer.SetMode(TIMER_RUNNING);
    std::memset(gGame.Keys, 0, sizeof gGame.Keys);
    std::memset(gGame.PrevKeys, 0, sizeof gGame.PrevKeys);
    FeelSandbox::TearDown();
  }

  void SetPlayMode(int mode) {
    gGameFeel->Play_mode = mode;
    gGameFeel->UpdateProperties();
  }

  // Records the frames, each at 10 + i / 30 seconds, after a start at 10 seconds.
  void Record(const std::vector<sFrameInput>& frames) {
    SetPlayMode(kPlayModeRecord);
    std::memset(gGame.Keys, 0, sizeof gGame.Keys);
    gGame.OpenInputRecording(Time(0));
    for (size_t i = 0; i < frames.size(); i++) {
      std::memcpy(gGame.PrevKeys, gGame.Keys, 256);
      std::memcpy(gGame.Keys, frames[i].Keys, 256);
      std::memcpy(gGame.MouseButtons, frames[i].Buttons, 3);
      gGame.ControllerState.X = frames[i].StickX;
      ASSERT_TRUE(gGame.RecordInputFrame(Time(int(i) + 1)));
    }
    gGame.CloseInputRecording();
  }

  static CGameTime Time(int frame) {
    CGameTime t;
    t.Set(10.0 + frame / 30.0);
    return t;
  }

  static std::vector<uint8_t> ReadRecording() {
    std::FILE* file = std::fopen(UserInputFilePath().c_str(), "rb");
    std::vector<uint8_t> bytes;
    if (!file) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(file);
    return bytes;
  }
  static void WriteRecording(const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(UserInputFilePath().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // Frames: 0 presses A (0x1E), 1 holds it and presses the left button, 2 changes nothing,
  // 3 releases A and presses S (0x1F) and D (0x20).
  static std::vector<sFrameInput> Session() {
    std::vector<sFrameInput> frames(4);
    for (auto& f : frames) {
      std::memset(&f, 0, sizeof f);
    }
    frames[0].Keys[0x1E] = 0x80;
    frames[1].Keys[0x1E] = 0x80;
    frames[1].Buttons[0] = 0x80;
    frames[1].StickX = -7000;
    frames[2] = frames[1];
    frames[3].Keys[0x1F] = 0x80;
    frames[3].Keys[0x20] = 0x80;
    return frames;
  }

  std::vector<uint32_t> SavedSeeds;
};

TEST_F(GameReplayTest, TheFileHoldsTheHeaderAndFrameRecordsOfTheChangedKeyboardBytes) {
  RandomSetSeed(RANDOM_ROLLS, 1234);
  Record(Session());
  const std::vector<uint8_t> bytes = ReadRecording();
  // Changed bytes per frame: 1, 0, 0, 3.
  const size_t frames[] = {kInputFrameBytes + 5, kInputFrameBytes, kInputFrameBytes,
                           kInputFrameBytes + 15};
  ASSERT_EQ(bytes.size(), 28 + frames[0] + frames[1] + frames[2] + frames[3]);
  EXPECT_EQ(int64_t(LoadU64(bytes.data())), Time(0).Value);
  EXPECT_EQ(LoadU32(bytes.data() + 8 + 4 * RANDOM_ROLLS), 1234u);
  // The first frame: its time, one changed byte, index 0x1E to 0x80.
  const uint8_t* frame = bytes.data() + 28;
  EXPECT_EQ(int64_t(LoadU64(frame)), Time(1).Value);
  EXPECT_EQ(LoadI32(frame + 8), 1);
  EXPECT_EQ(LoadI32(frame + 12), 0x1E);
  EXPECT_EQ(frame[16], 0x80);
  // The last frame names its three bytes in increasing order.
  const uint8_t* last = bytes.data() + bytes.size() - frames[3];
  EXPECT_EQ(LoadI32(last + 8), 3);
  EXPECT_EQ(LoadI32(last + 12), 0x1E);
  EXPECT_EQ(last[16], 0);
  EXPECT_EQ(LoadI32(last + 17), 0x1F);
  EXPECT_EQ(LoadI32(last + 22), 0x20);
}

TEST_F(GameReplayTest, AReplayRestoresTheSeedsAndGivesEveryFrameItsRecordedInput) {
  for (int i = 0; i < RANDOM_STREAM_COUNT; i++) RandomSetSeed(i, 100 + i);
  const std::vector<sFrameInput> session = Session();
  Record(session);
  for (int i = 0; i < RANDOM_STREAM_COUNT; i++) RandomSetSeed(i, 1);

  SetPlayMode(kPlayModeReplay);
  gGame.OpenInputRecording(Time(0));
  for (int i = 0; i < RANDOM_STREAM_COUNT; i++) EXPECT_EQ(gRandomSeeds[i], uint32_t(100 + i));
  EXPECT_EQ(gGame.ReplayNextTime, Time(1));
  EXPECT_EQ(gGame.PauseTime, Time(0));

  std::memset(gGame.Keys, 0, sizeof gGame.Keys);
  for (size_t i = 0; i < session.size(); i++) {
    ASSERT_TRUE(gGame.ReplayInputFrame()) << i;
    EXPECT_EQ(std::memcmp(gGame.Keys, session[i].Keys, 256), 0) << "frame " << i;
    EXPECT_EQ(std::memcmp(gGame.MouseButtons, session[i].Buttons, 3), 0) << i;
    EXPECT_EQ(gGame.ControllerState.X, session[i].StickX) << i;
    const bool more = gGame.ReadReplayFrameTime();
    EXPECT_EQ(more, i + 1 < session.size()) << i;
    if (more) { EXPECT_EQ(gGame.ReplayNextTime, Time(int(i) + 2)); }
  }
}

TEST_F(GameReplayTest, ABrokenFrameEndsTheReplayAtThatFrame) {
  Record(Session());
  const std::vector<uint8_t> good = ReadRecording();
  const size_t second = 28 + 8 + kInputFrameBytes + 5;  // the second frame's count field
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int framesReplayed;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the frame", {good.begin(), good.begin() + second + 100}, 1});
  cases.push_back({"cut inside a pair", {good.begin(), good.begin() + 28 + 8 + 4 + 3}, 0});
  std::vector<uint8_t> index300 = good;
  StoreI32(index300.data() + 28 + 8 + 4, 300);  // the first frame's one pair
  cases.push_back({"key index 300", index300, 0});
  std::vector<uint8_t> negative = good;
  StoreI32(negative.data() + 28 + 8 + 4, -1);
  cases.push_back({"key index -1", negative, 0});
  std::vector<uint8_t> count = good;
  StoreI32(count.data() + 28 + 8, -5);
  cases.push_back({"count -5", count, 0});

  for (const Case& c : cases) {
    WriteRecording(c.bytes);
    SetPlayMode(kPlayModeReplay);
    gGame.OpenInputRecording(Time(0));
    ASSERT_EQ(gGameFeel->inputRecordMode, 2) << c.what;
    std::memset(gGame.Keys, 0, sizeof gGame.Keys);
    int replayed = 0;
    while (gGame.ReplayInputFrame() && gGame.ReadReplayFrameTime()) replayed++;
    EXPECT_EQ(replayed, c.framesReplayed) << c.what;
    gGame.CloseInputRecording();
  }
}

// Times a recording cannot hold (negative, beyond the clock's "never") end the replay with a
// line before they reach the clock: at the start the game runs in the standard play mode, later
// the replay ends at that frame.
TEST_F(GameReplayTest, AFrameTimeOutsideTheRecordingsRangeEndsTheReplay) {
  Record(Session());
  const std::vector<uint8_t> good = ReadRecording();
  const size_t secondTime = 28 + kInputFrameBytes + 5;  // the second frame's time
  struct Case {
    const char* what;
    size_t at;
    int64_t value;
    int framesReplayed;  // -1: the replay does not start
  } cases[] = {
      {"start time INT64_MIN", 0, INT64_MIN, -1},
      {"start time -1", 0, -1, -1},
      {"first frame time INT64_MIN", 28, INT64_MIN, -1},
      {"first frame time beyond never", 28, CGameTime::MAX_TIME.Value + 1, -1},
      {"second frame time INT64_MIN", secondTime, INT64_MIN, 0},
      {"second frame time INT64_MAX", secondTime, INT64_MAX, 0},
      {"second frame time at never", secondTime, CGameTime::MAX_TIME.Value, 3},
      {"second frame time back to 0", secondTime, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    StoreU64(bytes.data() + c.at, uint64_t(c.value));
    WriteRecording(bytes);
    SetPlayMode(kPlayModeReplay);
    testing::internal::CaptureStderr();
    gGame.OpenInputRecording(Time(0));
    int replayed = -1;
    if (gGameFeel->inputRecordMode == 2) {
      replayed = 0;
      while (gGame.ReplayInputFrame() && gGame.ReadReplayFrameTime()) replayed++;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(replayed, c.framesReplayed);
    const bool refused = c.value < 0 || c.value > CGameTime::MAX_TIME.Value;
    EXPECT_EQ(log.find("lies outside the times a recording holds") != std::string::npos, refused)
        << log;
    EXPECT_EQ(log.find("beyond the clock's range"), std::string::npos) << log;
    gGame.CloseInputRecording();
  }
}

TEST_F(GameReplayTest, AReplayWithoutAFileRunsTheGameAsInTheStandardPlayMode) {
  std::filesystem::remove(UserInputFilePath());
  SetPlayMode(kPlayModeReplay);
  gGlobalTimer.SetMode(TIMER_PAUSED);  // as a fixed-step start leaves it
  gGame.OpenInputRecording(Time(0));
  EXPECT_EQ(gGameFeel->inputRecordMode, 0);
  EXPECT_FALSE(gGameFeel->fixedFrameStep);
  EXPECT_EQ(gGameFeel->Play_mode, kPlayModeReplay) << "the settings keep the play mode";
  EXPECT_FALSE(gGame.IsReplayingFrames());
  EXPECT_FALSE(gGame.ReplayInputFrame());
}

TEST_F(GameReplayTest, RecordingAFrameAllocatesNothing) {
  SetPlayMode(kPlayModeRecord);
  gGame.OpenInputRecording(Time(0));
  ASSERT_TRUE(gGame.RecordInputFrame(Time(1)));  // the stream's buffer is made by the first
  for (int i = 0; i < 256; i++) gGame.Keys[i] = uint8_t(i);
  gAllocations = 0;
  gCountAllocations = true;
  for (int i = 0; i < 50; i++) gGame.RecordInputFrame(Time(i + 2));
  gCountAllocations = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
