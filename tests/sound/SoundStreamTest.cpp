// Music, speech and Ogg waves heard through the loopback output: the engine is driven by its
// messages on the test's own thread (no sound thread), with a clock of the test's own, and the
// output is rendered between ticks as the sound thread's 20 ms would pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "sound/LipSyncTable.h"
#include "sound/SoundData.h"
#include "sound/SoundEngine.h"
#include "sound/SoundSource.h"
#include "sound/SoundStream.h"
#include "sound/SoundStub.h"
#include "SoundFolderSandbox.h"
#include "support/PakArchiveBytes.h"

namespace {

int64_t gStreamNow = 0;
int64_t StreamClock() { return gStreamNow; }

// An Ogg file made by sox in the sounds folder: "Sounds/<name>.ogg".
bool MakeOgg(const std::string& name, const std::string& synth, int channels = 1,
             int rate = 44100) {
  const std::string command = "sox -q -V1 -n -r " + std::to_string(rate) + " -c " +
                              std::to_string(channels) + " \"Sounds/" + name + ".ogg\" synth " +
                              synth;
  return std::system(command.c_str()) == 0;
}

// Sign changes of the left channel over frames: twice the tone's frequency per second.
int Crossings(const std::vector<int16_t>& frames, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < frames.size() / 2; i++)
    crossings += (frames[2 * i] >= 0) != (frames[2 * i - 2] >= 0);
  return crossings;
}

// The longest run of frames from `from` on whose channels both stay below `below`: a gap.
size_t LongestQuietRun(const std::vector<int16_t>& frames, size_t from, int below,
                       size_t* end = nullptr) {
  size_t run = 0, longest = 0;
  for (size_t i = from; i < frames.size() / 2; i++) {
    const bool quiet = std::abs(frames[2 * i]) < below && std::abs(frames[2 * i + 1]) < below;
    run = quiet ? run + 1 : 0;
    if (run <= longest) continue;
    longest = run;
    if (end) *end = i;
  }
  return longest;
}

double ChannelDb(const std::vector<int16_t>& frames, int channel, size_t from) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = 2 * from + size_t(channel); i < frames.size(); i += 2, count++)
    sum += double(frames[i]) * frames[i];
  return 10 * std::log10(sum / double(count ? count : 1) + 1e-9);
}

class SoundStreamTest : public test_support::SoundFolderSandbox {
 protected:
  void SetUp() override {
    SoundFolderSandbox::SetUp();
    gStreamNow = 1000000000000;  // 1,000 s
    Device.SetClock(StreamClock);
    Device.SetLoopback(true);
    ASSERT_TRUE(Device.Create(nullptr));
    Engine.SetDevice(&Device);
    Handle(SEM_INIT_DEVICE);
    ASSERT_TRUE(Engine.IsInitialised());
  }

  void TearDown() override {
    Handle(SEM_STOP_THREAD);  // the streams, then the output
    SoundFolderSandbox::TearDown();
  }

  void Handle(sThreadMessage& message) {
    const uint32_t code = message.GetUInt();
    Engine.OnMessage(code, message);
  }
  void Handle(uint32_t code) {
    sThreadMessage message(code);
    Handle(message);
  }
  void PlayMusic(const char* path, bool leaveStopped = false) {
    sThreadMessage message(SEM_MUSIC_PLAY);
    message.PutText(path);
    message.PutBool(leaveStopped);
    Handle(message);
  }
  void SlotRequest(uint32_t code, int slot, const char* path) {
    sThreadMessage message(code);
    message.PutInt(slot);
    message.PutText(path);
    Handle(message);
  }
  // A music pushed on the stack with the loop file that follows it, as the level scripts do.
  void PlayWithLoop(const char* path, const char* loopPath) {
    PlayMusic(path);
    Handle(SEM_MUSIC_PUSH);
    SlotRequest(SEM_MUSIC_SET_LOOP_FILE, 0, loopPath);
  }
  void Fade(int level, float time) {
    sThreadMessage message(SEM_MUSIC_FADE);
    message.PutInt(level);
    message.PutFloat(time);
    Handle(message);
  }
  void StartSpeech(const char* path, std::shared_ptr<std::atomic<int>> playing,
                   CSoundStub* speaker) {
    // The ticket travels as the engine's own PlaySpeech posts it: the engine is not running, so
    // its post is dropped and the test hands the same message to the handler.
    Engine.PlaySpeech(path, playing, speaker);
    sThreadMessage message(SEM_SPEECH_START);
    message.PutText(path);
    message.PutInt(nextTicket++);
    message.PutPointer(speaker);
    message.PutInt64(0);
    Handle(message);
  }

  // Seconds of output, a tick of 20 ms at a time: the clock moves, the engine pumps, the output
  // plays what is queued.
  std::vector<int16_t> Play(double seconds) {
    const int tick = 882;
    std::vector<int16_t> frames;
    for (double done = 0; done < seconds; done += 0.02) {
      gStreamNow += 20000000;
      Device.Pump();
      Engine.PumpStreams();
      std::vector<int16_t> part(size_t(tick) * 2);
      EXPECT_TRUE(Sys_RenderSound(part.data(), tick));
      frames.insert(frames.end(), part.begin(), part.end());
    }
    return frames;
  }

  CSoundDevice Device;  // outlives the engine
  CSoundEngine Engine;
  int nextTicket = 0;
};

TEST(SoundStreamLevels, LevelsFollowTheVolumeSettingAndMuteAtZero) {
  struct Case {
    int level;
    float setting;
    int volume;
  } cases[] = {{63, 64, 0}, {63, 32, -1000}, {0, 64, -10000}, {1, 64, -1937}, {32, 64, -968},
               {63, 0, -10000}, {40, -5, -10000}, {63, 1000, 0}, {63, NAN, -10000}};
  for (const Case& c : cases)
    EXPECT_EQ(CSoundStream::VolumeOfLevel(c.level, c.setting), c.volume)
        << c.level << " at " << c.setting;
}

TEST_F(SoundStreamTest, PlayingTheSameMusicTwiceChangesNothingAndLevelsAreClamped) {
  ASSERT_TRUE(MakeOgg("theme", "3 sine 440"));
  PlayMusic("Sounds/theme.ogg");
  CSoundStream* theme = Engine.GetCurrentMusic();
  ASSERT_NE(theme, nullptr);
  Play(0.5);
  const int64_t fed = theme->framesFed;
  PlayMusic("SOUNDS/THEME.OGG");
  EXPECT_EQ(Engine.GetCurrentMusic(), theme);
  EXPECT_EQ(theme->framesFed, fed) << "the second request started the music again";
  sThreadMessage volume(SEM_MUSIC_SET_VOLUME);
  volume.PutInt(64);
  Handle(volume);
  EXPECT_EQ(theme->level, 63);
  const std::vector<int16_t> heard = Play(0.5);
  EXPECT_NEAR(Crossings(heard, 0, heard.size() / 2), 440, 30);

  // A file that is missing, not Vorbis data or not ".ogg" leaves no music when none was kept.
  WriteFile("Sounds/noise.ogg", std::string(5000, 'x'));
  for (const char* path : {"Sounds/none.ogg", "Sounds/noise.ogg", "Sounds/theme.wav"}) {
    testing::internal::CaptureStderr();
    PlayMusic(path);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Engine.GetCurrentMusic(), nullptr) << path;
    if (std::string(path) == "Sounds/noise.ogg") {
      EXPECT_NE(log.find("(Must not be Vorbis data.)"), std::string::npos) << log;
    }
    PlayMusic("Sounds/theme.ogg");
  }
}

TEST_F(SoundStreamTest, APushedMusicResumesWhereItWasAndThePoppedOneIsGone) {
  // A rising tone: where it resumes shows in its pitch.
  ASSERT_TRUE(MakeOgg("low", "6 sine 300-900"));
  ASSERT_TRUE(MakeOgg("high", "6 sine 1000"));
  PlayMusic("Sounds/low.ogg");
  CSoundStream* low = Engine.GetCurrentMusic();
  ASSERT_NE(low, nullptr);
  Play(1.0);
  Handle(SEM_MUSIC_PUSH);
  EXPECT_EQ(Engine.GetMusicSlot(0), low);
  PlayMusic("Sounds/high.ogg");
  ASSERT_NE(Engine.GetCurrentMusic(), low);
  EXPECT_EQ(low->state, CSoundStream::kStopped);
  const int64_t paused = low->framesFed;
  std::vector<int16_t> heard = Play(1.0);
  EXPECT_NEAR(Crossings(heard, 4410, heard.size() / 2), 2000 * 0.9, 40) << "the other plays";
  EXPECT_EQ(low->framesFed, paused) << "a paused music went on decoding";

  Handle(SEM_MUSIC_POP);
  EXPECT_EQ(Engine.GetCurrentMusic(), low);
  EXPECT_EQ(Engine.GetMusicSlot(0), nullptr);
  EXPECT_EQ(low->state, CSoundStream::kPlaying);
  heard = Play(1.0);
  // From about 1.0 s on, the sweep's 300 x 3^(t / 6) Hz averages 398 Hz over 1.1 to 2.0 s (from
  // the start it would be 330 Hz).
  EXPECT_NEAR(Crossings(heard, 4410, heard.size() / 2), 2 * 398 * 0.9, 40)
      << "the pushed one, where it was";

  // A pop with no slot occupied leaves no music.
  Handle(SEM_MUSIC_POP);
  EXPECT_EQ(Engine.GetCurrentMusic(), nullptr);
  heard = Play(0.5);
  EXPECT_LT(ChannelDb(heard, 0, 4410), 10.0) << "silent";
}

TEST_F(SoundStreamTest, AFadeEndsAfterItsTimeAndAFadeOfNoTimeAtOnce) {
  ASSERT_TRUE(MakeOgg("theme", "5 sine 440"));
  Fade(10, 1.0f);
  EXPECT_TRUE(Engine.musicFadeDone.load()) << "no music: at once";
  Engine.musicFadeDone.store(false);
  PlayMusic("Sounds/theme.ogg");
  CSoundStream* theme = Engine.GetCurrentMusic();
  ASSERT_NE(theme, nullptr);
  Fade(0, 2.0f);
  Play(1.0);
  EXPECT_FALSE(Engine.musicFadeDone.load());
  EXPECT_GT(theme->level, 0);
  EXPECT_LT(theme->level, 63);
  Play(1.1);
  EXPECT_TRUE(Engine.musicFadeDone.load());
  EXPECT_EQ(theme->level, 0);
  const std::vector<int16_t> heard = Play(0.3);
  EXPECT_LT(ChannelDb(heard, 0, 0), 10.0) << "level 0 is silent";

  Engine.musicFadeDone.store(false);
  for (float time : {0.0f, -1.0f}) {
    Fade(40, time);
    EXPECT_TRUE(Engine.musicFadeDone.load()) << time;
    EXPECT_EQ(theme->level, 40);
    EXPECT_FALSE(theme->fading);
  }
}

TEST_F(SoundStreamTest, ALoopFileTakesOverWithoutAGap) {
  // A tone that ends on a full swing, then its loop: a gap would be a run of silent frames.
  ASSERT_TRUE(MakeOgg("intro", "0.7 sine 500"));
  ASSERT_TRUE(MakeOgg("intro-loop", "0.6 sine 500"));
  PlayWithLoop("Sounds/intro.ogg", "Sounds/intro-loop.ogg");
  const std::vector<int16_t> heard = Play(2.5);
  CSoundStream* music = Engine.GetCurrentMusic();
  ASSERT_NE(music, nullptr);
  EXPECT_STREQ(music->currentFile, "Sounds/intro-loop.ogg");
  EXPECT_LT(LongestQuietRun(heard, 2205, 30), 20u) << "a gap in the music";
  EXPECT_NEAR(Crossings(heard, 2205, heard.size() / 2), 1000 * 2.45, 40);

  // Without a loop file the music goes silent and keeps running.
  SlotRequest(SEM_MUSIC_SET_LOOP_FILE, 0, "");
  EXPECT_STREQ(music->loopFile, "");
  const std::vector<int16_t> after = Play(1.5);
  EXPECT_EQ(Engine.GetCurrentMusic(), music);
  EXPECT_LT(ChannelDb(std::vector<int16_t>(after.end() - 2 * 22050, after.end()), 0, 0), 10.0);
}

// The demo's own music, made by its build script: the river's tune, on the music stack as the
// level's script puts it, goes into its calmer loop, and the loop into itself, with no silence a
// listener would hear as the music stopping.
TEST_F(SoundStreamTest, TheRiversideTuneGoesIntoItsLoopWithoutASilence) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  const std::string make = "bash \"" + std::string(source) + "/tools/MakeSounds.sh\" sox .";
  ASSERT_EQ(std::system(make.c_str()), 0);
  PlayWithLoop("sounds/riverside.ogg", "sounds/riverside_loop.ogg");
  // The tune, the loop once whole and the start of its second round.
  const std::vector<int16_t> heard = Play(17.5);
  CSoundStream* music = Engine.GetCurrentMusic();
  ASSERT_NE(music, nullptr);
  EXPECT_STREQ(music->currentFile, "sounds/riverside_loop.ogg");
  // Silence: both channels below -50 dB of full scale; a tenth of a second of it is heard.
  size_t longestEnd = 0;
  const size_t longest = LongestQuietRun(heard, 0, 100, &longestEnd);
  EXPECT_LT(longest, 4410u) << "the music stops for " << double(longest) / 44100
                               << " s, up to " << double(longestEnd) / 44100 << " s";
}

// A piece that loops into itself, kept in the sounds archive while the game plays: its entry is
// opened once however many rounds are heard, and every round sounds as the first did.
TEST_F(SoundStreamTest, AMusicLoopingIntoItselfOpensItsArchiveEntryOnce) {
  ASSERT_TRUE(MakeOgg("round", "0.3 sine 300-1200"));
  std::ifstream file("Sounds/round.ogg", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  file.close();
  const std::vector<uint8_t> archive =
      test_support::PakArchiveBytes({{"\\Sounds\\round.ogg", bytes}});
  std::ofstream("sounds.pak", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
  std::filesystem::remove("Sounds/round.ogg");
  ASSERT_TRUE(gSoundsPak.Load("sounds.pak"));
  gFileSystem.SetGameMode(true);
  gFileSystem.SetGamePlaying(true);
  const std::string path = gFileSystem.GetDataRoot() + "\\Sounds\\round.ogg";
  testing::internal::CaptureStderr();
  PlayWithLoop(path.c_str(), path.c_str());
  const std::vector<int16_t> heard = Play(1.5);
  const std::string log = testing::internal::GetCapturedStderr();
  gFileSystem.SetGamePlaying(false);
  gFileSystem.SetGameMode(false);
  gSoundsPak.ClearEntries();

  size_t opens = 0;
  for (size_t at = log.find("Runtime packfile access"); at != std::string::npos;
       at = log.find("Runtime packfile access", at + 1))
    opens++;
  EXPECT_EQ(opens, 1u) << log;
  CSoundStream* music = Engine.GetCurrentMusic();
  ASSERT_NE(music, nullptr);
  const size_t length = size_t(music->reader.GetFrames());
  ASSERT_GT(length, 4410u);
  // The loop file is given after the first round was queued whole, so the rounds follow one
  // another from the second on. Each is compared from its first loud frame (a frame or two into
  // it) for all but its last frames; the output's dither moves a sample by a few steps at most.
  const size_t frames = heard.size() / 2;
  auto loudFrom = [&](size_t frame) {
    while (frame < frames && std::abs(heard[2 * frame]) < 1000) frame++;
    return frame;
  };
  const size_t first = loudFrom(0);
  const size_t second = loudFrom(first + length);
  ASSERT_LT(second + 3 * length, frames) << "four rounds are heard from frame " << first;
  size_t differing = 0;
  for (size_t round = 0; round < 3; round++)
    for (size_t i = 0; i + 8 < length; i++)
      differing += std::abs(heard[2 * (second + round * length + i)] - heard[2 * (first + i)]) > 4;
  EXPECT_EQ(differing, 0u) << "samples of the later rounds that differ from the first's";
}

TEST_F(SoundStreamTest, SlotRequestsOnlyChangeSlotsThatHoldAStream) {
  ASSERT_TRUE(MakeOgg("river-id1", "2 sine 300"));
  PlayMusic("Sounds/river-id1.ogg");
  CSoundStream* river = Engine.GetCurrentMusic();
  ASSERT_NE(river, nullptr);
  SlotRequest(SEM_MUSIC_SET_FILE, 0, "Sounds/other.ogg");  // no slot holds it yet
  EXPECT_STREQ(river->file, "Sounds/river-id1.ogg");
  Handle(SEM_MUSIC_PUSH);
  SlotRequest(SEM_MUSIC_SET_FILE, 8, "Sounds/other.ogg");
  SlotRequest(SEM_MUSIC_SET_FILE, -1, "Sounds/other.ogg");
  SlotRequest(SEM_MUSIC_SET_FILE, 1, "Sounds/other.ogg");
  EXPECT_STREQ(river->file, "Sounds/river-id1.ogg");
  EXPECT_STREQ(river->loopFile, "");

  // Going to the playing slot whose file and current file share their "-id" part only sets the
  // loop file: the music goes on.
  SlotRequest(SEM_MUSIC_SET_LOOP_FILE, 0, "Sounds/x.ogg");
  SlotRequest(SEM_MUSIC_SET_FILE, 0, "Sounds/RIVER-ID1.ogg");
  EXPECT_STREQ(river->loopFile, "Sounds/RIVER-ID1.ogg");
  SlotRequest(SEM_MUSIC_SET_LOOP_FILE, 0, "Sounds/x.ogg");
  Play(0.5);
  const int64_t fed = river->framesFed;
  sThreadMessage goTo(SEM_MUSIC_GOTO);
  goTo.PutInt(0);
  goTo.PutBool(false);
  Handle(goTo);
  EXPECT_EQ(Engine.GetCurrentMusic(), river);
  EXPECT_STREQ(river->loopFile, "Sounds/RIVER-ID1.ogg");
  EXPECT_EQ(river->framesFed, fed) << "started again from the beginning";

  // Another slot, or none: the music stops and the slot's stream (none) becomes current.
  sThreadMessage empty(SEM_MUSIC_GOTO);
  empty.PutInt(5);
  empty.PutBool(true);
  Handle(empty);
  EXPECT_EQ(Engine.GetCurrentMusic(), nullptr);
  EXPECT_EQ(river->state, CSoundStream::kStopped);
  EXPECT_EQ(Engine.GetMusicSlot(0), river);
  Handle(SEM_MUSIC_CLEAR);
  EXPECT_EQ(Engine.GetMusicSlot(0), nullptr);
}

TEST_F(SoundStreamTest, AnOggOneShotPlaysToItsRealEndWhileInstancesShareItsData) {
  ASSERT_TRUE(MakeOgg("bell", "8 sine 700", 2));
  CSoundSource* master = Device.CreateMaster(false);
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(Device.Load(*master, "Sounds/bell.wav"), 0) << "the .ogg twin loads";
  ASSERT_NE(master->data, nullptr);
  EXPECT_NEAR(master->GetDuration(), 8.0f, 0.01f);
  EXPECT_EQ(master->data->file.use_count(), 1);

  CSoundStub stub;
  Device.PlayWave(&stub, master, false, true, 1.0f, 1);
  Device.PlayWave(&stub, master, true, true, 1.0f, 2);
  ASSERT_EQ(Device.GetSourceCount(), 3);
  CSoundSource* once = Device.GetSource(1);
  EXPECT_STREQ(once->name, "(d:s)<Sounds/bell.ogg>");
  EXPECT_EQ(master->data->file.use_count(), 3) << "the instances share the master's data";
  Device.StopSounds(&stub, 2);
  EXPECT_EQ(master->data->file.use_count(), 2);

  std::vector<int16_t> heard = Play(7.8);
  EXPECT_GT(ChannelDb(std::vector<int16_t>(heard.end() - 8820, heard.end()), 0, 0), 40.0)
      << "cut short before its end";
  EXPECT_EQ(Device.GetSourceCount(), 2);
  Play(0.6);
  EXPECT_EQ(Device.GetSourceCount(), 2) << "released before half a second after its end";
  Play(0.2);
  EXPECT_EQ(Device.GetSourceCount(), 1);

  // The master goes first: the playing instance keeps the data until it goes too.
  Device.PlayWave(&stub, master, true, true, 1.0f, 3);
  std::shared_ptr<const std::string> watch = master->data->file;
  Device.ReleaseSource(master);
  EXPECT_EQ(watch.use_count(), 2);
  heard = Play(0.5);
  EXPECT_GT(ChannelDb(heard, 0, 4410), 40.0);
  Device.StopSounds(&stub, -1);
  EXPECT_EQ(watch.use_count(), 1);
}

TEST_F(SoundStreamTest, AnOggWaveFileTooLargeToHoldIsRefused) {
  ASSERT_TRUE(MakeOgg("huge", "0.1 sine 440"));
  std::filesystem::resize_file("Sounds/huge.ogg",
                               uintmax_t(COggVorbisReader::kMaxFileBytes) + 1);
  CSoundSource* master = Device.CreateMaster(false);
  ASSERT_NE(master, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Device.Load(*master, "Sounds/huge.ogg"), -1);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("huge.ogg"), std::string::npos) << log;
  EXPECT_EQ(master->data, nullptr);
}

TEST_F(SoundStreamTest, SpeechFlagsItsPlayAndEndsHalfASecondAfterItsData) {
  ASSERT_TRUE(MakeOgg("line", "2 sine 400", 1, 22050));
  auto playing = std::make_shared<std::atomic<int>>(-1);
  StartSpeech("Sounds/line.ogg", playing, nullptr);
  EXPECT_EQ(playing->load(), 1);
  // The data is queued half a second ahead of what is heard: it ends at about 1.5 s, the last
  // of it is heard at 2 s, and the flag drops half a second after the data ended.
  std::vector<int16_t> heard = Play(1.8);
  EXPECT_EQ(playing->load(), 1);
  EXPECT_GT(ChannelDb(heard, 0, 4410), 40.0);
  Play(0.4);
  EXPECT_EQ(playing->load(), 0);
  EXPECT_EQ(Device.speech, nullptr);

  // A missing file and one that is no Vorbis data: the flag goes to 0.
  WriteFile("Sounds/text.ogg", std::string(5000, 't'));
  for (const char* path : {"Sounds/gone.ogg", "Sounds/text.ogg"}) {
    playing->store(7);
    StartSpeech(path, playing, nullptr);
    EXPECT_EQ(playing->load(), 0) << path;
  }

  // A stop clears the flag of the speech that plays; the caller may have let go of it.
  StartSpeech("Sounds/line.ogg", playing, nullptr);
  std::weak_ptr<std::atomic<int>> kept = playing;
  EXPECT_EQ(playing->load(), 1);
  auto held = playing;
  playing.reset();
  held.reset();
  EXPECT_FALSE(kept.expired()) << "the stream holds the flag while it plays";
  Handle(SEM_SPEECH_STOP);
  EXPECT_TRUE(kept.expired());
  EXPECT_EQ(Device.speech, nullptr);
}

TEST_F(SoundStreamTest, SpeechIsPannedToAPlacedSpeaker) {
  ASSERT_TRUE(MakeOgg("line", "2 sine 400", 1, 22050));
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float origin[4] = {0, 0, 0, 1};
  Device.SetListener(identity, origin);
  struct Case {
    bool speech3D;
    float x, z;
    double pan;  // hundredths of a decibel the far side lies below the near one
  } cases[] = {{true, 10, 0, 1666}, {true, -3, 3, -1178}, {false, 10, 0, 0}};
  for (const Case& c : cases) {
    CSoundStub speaker(100, 20);
    speaker.SetSpeech3D(c.speech3D);
    speaker.UpdatePosition(Vector(c.x, 0, c.z, 1), 0);
    StartSpeech("Sounds/line.ogg", std::make_shared<std::atomic<int>>(0), &speaker);
    const std::vector<int16_t> heard = Play(0.6);
    const double left = ChannelDb(heard, 0, 8820), right = ChannelDb(heard, 1, 8820);
    EXPECT_NEAR(left - right, -c.pan / 100.0, 0.5) << c.x << " " << c.z;
    Device.DeleteStub(new CSoundStub);  // another stub's deletion leaves the speaker
    Handle(SEM_SPEECH_STOP);
  }
}

TEST(LipSyncTable, TheLevelIsSmoothedTowardsTheEntryOfTheTime) {
  CLipSyncTable table;
  table.Reset(10.0);
  EXPECT_EQ(table.GetSpeechLevel(10.2f, 0.1f), 0.0f) << "an empty table keeps the level";
  // Two intervals of 100 frames at 1,000 Hz: silence, then full scale (level 1 at twice the
  // amplitude).
  std::vector<int16_t> samples(200, 0);
  for (size_t i = 100; i < 200; i++) samples[i] = i % 2 ? 32767 : -32768;
  sLipSyncSettings settings;
  settings.interval = 0.1f;
  settings.multiplicator = 2.0f;
  table.Reset(10.0);
  table.Analyse(samples.data(), 200, 1, 1000, settings);
  ASSERT_EQ(table.GetEntryCount(), 2);
  float level = 0, time = 0;
  ASSERT_TRUE(table.GetEntry(1, &level, &time));
  EXPECT_FLOAT_EQ(time, 10.1f);
  EXPECT_FLOAT_EQ(level, 1.0f);

  // A jump from 0 to 1 between two queries 0.05 s apart: halfway with a smoothing time of 0.1 s,
  // and the same answer when asked again at the same time.
  EXPECT_FLOAT_EQ(table.GetSpeechLevel(9.99, 0.1f), 0.0f);
  const float half = table.GetSpeechLevel(10.04, 0.1f);
  EXPECT_NEAR(half, 0.5f, 1e-4);
  EXPECT_EQ(table.GetSpeechLevel(10.04, 0.1f), half);
  EXPECT_NEAR(table.GetSpeechLevel(11.0, 0.1f), 1.0f, 1e-6) << "past the end: the latest entry";

  // Quiet after loud: the level falls by interval / fall-off time per interval.
  std::vector<int16_t> fall(300, 0);
  for (size_t i = 0; i < 100; i++) fall[i] = i % 2 ? 32767 : -32768;
  table.Reset(0);
  settings.falloffTime = 0.4f;
  table.Analyse(fall.data(), 300, 1, 1000, settings);
  ASSERT_TRUE(table.GetEntry(2, &level, &time));
  EXPECT_NEAR(level, 1.0f - 2 * 0.25f, 1e-6);

  // A very long speech stops taking entries at the table's size.
  std::vector<int16_t> lots(size_t(CLipSyncTable::kMaxEntries + 10) * 2, 100);
  settings.interval = 0.002f;
  table.Reset(0);
  table.Analyse(lots.data(), int(lots.size()), 1, 1000, settings);
  EXPECT_EQ(table.GetEntryCount(), int(CLipSyncTable::kMaxEntries));
}

TEST_F(SoundStreamTest, ATonedBurstSpeechGivesALipTableThatRisesAndFalls) {
  // Bursts of 0.2 s with pauses of 0.2 s between them.
  ASSERT_TRUE(MakeOgg("bursts", "0.2 sine 300 pad 0 0.2 repeat 3", 1, 22050));
  StartSpeech("Sounds/bursts.ogg", std::make_shared<std::atomic<int>>(0), nullptr);
  Play(2.0);
  CLipSyncTable& table = Engine.GetLipSync();
  ASSERT_GE(table.GetEntryCount(), 30);
  // Entries of 0.05 s: within each 0.4 s period the middle of a burst is loud, the end of a pause
  // quiet.
  for (int period = 0; period < 4; period++) {
    float loud = 0, quiet = 0, time = 0;
    ASSERT_TRUE(table.GetEntry(period * 8 + 2, &loud, &time));
    ASSERT_TRUE(table.GetEntry(period * 8 + 7, &quiet, &time));
    EXPECT_GT(loud, 0.3f) << period;
    EXPECT_LT(quiet, loud - 0.2f) << period;
  }
}

}  // namespace
