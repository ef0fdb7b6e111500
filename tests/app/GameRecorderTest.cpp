// The game recorder: the header with the scene's identifier, raw bytes, counted blocks and thread
// messages written and read back, and the replays it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/GameRecorder.h"
#include "app/SceneLoader.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "support/FeelSandbox.h"
#include "world/manager/ObjectManager.h"

namespace {

// Runs the global gGameRecorder against a real file in the sandbox's user folder, named after the
// current scene. SetUp must therefore install World as gObjectManager and name a scene before a
// test records. StopRecording comes before the file is inspected or replayed. The recorder, the
// scene name and the manager pointer outlive a test, so TearDown resets them.
class GameRecorderTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    gObjectManager = &World;
    World.SceneID = "riverside-0123456789abcdefXYZ";  // 29 characters: 24 count
    std::snprintf(gSceneLoader.CurrentScene, sizeof gSceneLoader.CurrentScene, "%s",
                  "scenes\\riverside.scene");
  }
  // A failed ASSERT can leave a recording or replay open, so both are stopped here. gObjectManager
  // points into the fixture and must not outlive it.
  void TearDown() override {
    gGameRecorder.StopRecording();
    gGameRecorder.StopReplay();
    gSceneLoader.CurrentScene[0] = '\0';
    gObjectManager = nullptr;
    FeelSandbox::TearDown();
  }

  // A file that cannot be opened gives an empty vector, which the caller sees as a wrong size.
  static std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
      std::fclose(file);
    }
    return bytes;
  }

  CObjectManager World;
};

TEST_F(GameRecorderTest, ARecordingReplaysInTheSameSceneWithItsBlocksAndMessages) {
  const std::string path = CGameRecorder::RecordPath();
  EXPECT_EQ(path, Sys_GetUserFolder() + "scenes_riverside.gamerecord");

  gGameRecorder.StartRecording(true, CGameTime(777));
  ASSERT_TRUE(gGameRecorder.Recording);
  gGameRecorder.Write("ab", 2);
  gGameRecorder.BeginCount();
  gGameRecorder.Write("cde", 3);
  gGameRecorder.Write("fg", 2);
  gGameRecorder.EndCount();
  gGameRecorder.BeginCount();  // an empty block
  gGameRecorder.EndCount();
  sThreadMessage message(42);
  message.PutText("gate");
  gGameRecorder.WriteMessage(message, CGameTime(900));
  gGameRecorder.StopRecording();
  EXPECT_FALSE(gGameRecorder.Recording);

  const std::vector<uint8_t> bytes = FileBytes(path);
  // Identifier 24, start time 8, "ab" 2, count 4 with its 5 bytes, empty count 4, then the message
  // behind a 12-byte header. The first count thus lies at 24 + 8 + 2 = 34 and the second at 34 + 4
  // + 5 = 43.
  ASSERT_EQ(bytes.size(), 24u + 8 + 2 + 4 + 5 + 4 + 12 + message.Length);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 24), World.SceneID.substr(0, 24));
  EXPECT_EQ(LoadU64(bytes.data() + 24), 777u);
  EXPECT_EQ(LoadU32(bytes.data() + 34), 5u) << "the counted block holds what Write added";
  EXPECT_EQ(LoadU32(bytes.data() + 43), 0u) << "an empty block holds 0";

  gGameRecorder.StartReplay(true, CGameTime(5));
  ASSERT_TRUE(gGameRecorder.Replaying);
  EXPECT_EQ(gGameRecorder.RecordedStartTime, CGameTime(777));
  EXPECT_EQ(gGameRecorder.ReplayStartTime, CGameTime(5));
  char raw[2 + 4 + 5 + 4];
  // Read hands back counts as plain bytes; these 15 must be consumed exactly for ReadMessage to
  // start at the message header.
  ASSERT_EQ(gGameRecorder.Read(raw, sizeof raw), int32_t(sizeof raw));
  sThreadMessage back;
  CGameTime when;
  ASSERT_TRUE(gGameRecorder.ReadMessage(back, &when));
  EXPECT_EQ(when, CGameTime(900));
  EXPECT_EQ(back.GetUInt(), 42u);
  EXPECT_STREQ(back.GetText(), "gate");
  EXPECT_FALSE(gGameRecorder.ReadMessage(back, &when)) << "the stream has ended";
}

TEST_F(GameRecorderTest, ARecordOfAnotherSceneIsNotReplayed) {
  gGameRecorder.StartRecording(true, CGameTime(1));
  gGameRecorder.StopRecording();
  // The scene name, and so the path, stays the same: the file is found, and only its identifier
  // differs.
  World.SceneID = "tollhouse-0123456789abcdef";
  gGameRecorder.StartReplay(true, CGameTime(1));
  EXPECT_FALSE(gGameRecorder.Replaying);
  EXPECT_EQ(gGameRecorder.ReplayFile, nullptr);
  char byte;
  EXPECT_EQ(gGameRecorder.Read(&byte, 1), 0);
}

TEST_F(GameRecorderTest, AnUnsavedSceneIsNeitherRecordedNorReplayed) {
  gSceneLoader.CurrentScene[0] = '\0';
  gGameRecorder.StartRecording(true, CGameTime(1));
  EXPECT_FALSE(gGameRecorder.Recording);
  // The recorder is shared between tests, so the counter is zeroed before checking that Write
  // leaves it alone.
  gGameRecorder.CountedBytes = 0;
  gGameRecorder.Write("abc", 3);
  EXPECT_EQ(gGameRecorder.CountedBytes, 0) << "nothing is written while not recording";
  gGameRecorder.StartReplay(true, CGameTime(1));
  EXPECT_FALSE(gGameRecorder.Replaying);
}

TEST_F(GameRecorderTest, AMessageLongerThanAMessageEndsTheRead) {
  // resize fills the rest with zeros, so both the start time and the message time are 0. The
  // message length sits behind its 8-byte time, at 24 + 8 + 8 = 40. All 600 bytes are present, so
  // the read is refused for the length and not for a short file.
  std::vector<uint8_t> bytes(World.SceneID.begin(), World.SceneID.begin() + 24);
  bytes.resize(24 + 8 + 12 + 600);
  StoreU32(bytes.data() + 24 + 8 + 8, 600);
  if (std::FILE* file = std::fopen(CGameRecorder::RecordPath().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  gGameRecorder.StartReplay(false, CGameTime(1));
  ASSERT_TRUE(gGameRecorder.Replaying);
  sThreadMessage message;
  CGameTime when;
  EXPECT_FALSE(gGameRecorder.ReadMessage(message, &when));
  EXPECT_EQ(message.Length, 0u);
}

TEST_F(GameRecorderTest, TheGameStartsTheRecorderByItsMode) {
  StartGameRecorder(1, CGameTime(3));
  EXPECT_TRUE(gGameRecorder.Recording);
  gGameRecorder.StopRecording();
  StartGameRecorder(2, CGameTime(4));
  EXPECT_TRUE(gGameRecorder.Replaying);
  // The 3 comes from the file's header; the 4 passed to the replay is its own start time.
  EXPECT_EQ(gGameRecorder.RecordedStartTime, CGameTime(3));
}

}  // namespace
