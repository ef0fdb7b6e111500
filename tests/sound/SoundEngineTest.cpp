/*
 * Runs a CSoundEngine against a recording device, so that its thread, its message order, its table
 * of waves and its checks on names can be tested without sound hardware. A test calls the engine
 * from the main thread, the sound thread carries the request out and calls the device, and the
 * device notes what reached it. Pause() is the meeting point: once it returns, requests posted
 * before it have been handled and their results can be checked. The engine has to be started
 * before the device is initialised, and stopped before the device object goes away. Settings, the
 * ready flag, the playing flag and the missing-sounds list are globals, so a test sets or clears
 * them around its own run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/FileSystem.h"
#include "core/GlobalTimer.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "sound/SoundEngine.h"
#include "sound/SoundSource.h"
#include "sound/SoundStub.h"
#include "SoundFolderSandbox.h"
#include "support/FeelSandbox.h"

namespace {

// A device that loads whatever file it is given (any path holding "broken" fails), and notes
// the thread of every call.
class CTestDevice : public CSoundDevice {
 public:
  // CreateSucceeds is read without the lock, so a test changes it before the engine's thread
  // starts.
  bool Create(HWND) override {
    Note("Create");
    return CreateSucceeds;
  }
  // AddMaster() puts the source in the base device's list, and GetMasterCount() in the tests
  // counts that list.
  CSoundSource* CreateMaster(bool is3D) override {
    Note("CreateMaster");
    auto* source = new CSoundSource;
    source->is3D = is3D;
    AddMaster(source);
    return source;
  }
  int Load(CSoundSource& source, const char* path) override {
    // Note() takes Lock itself and std::mutex is not recursive, so it must have returned before
    // the guard below is taken. PlayWave() keeps the same order.
    Note("Load");
    {
      std::lock_guard<std::mutex> guard(Lock);
      LoadedPaths.push_back(path);
    }
    // The path is already recorded here, so a refused file still shows up in LoadedPaths. The -1
    // is the value the engine's "LoadReturned -1" message repeats.
    if (std::strstr(path, "broken")) return -1;
    std::snprintf(source.name, sizeof source.name, "%s", path);
    // Fixed figures that later checks rely on: two loaded waves add up to a data length of 2000,
    // and each is listed with time=1.500000.
    source.dataLength = 1000;
    source.duration = 1.5f;
    return 0;
  }
  // Nothing is played. The ids are kept in the order the sound thread handled them, which lets a
  // test compare them with the order of the posts.
  void PlayWave(CSoundStub*, CSoundSource* master, bool, bool, float, int playId) override {
    Note("PlayWave");
    std::lock_guard<std::mutex> guard(Lock);
    PlayedIds.push_back(playId);
  }

  // Threads is a set, so one single name in it proves that the noted calls all came from the same
  // thread. Calls is a vector and keeps both order and repeats.
  void Note(const char* call) {
    std::lock_guard<std::mutex> guard(Lock);
    Threads.insert(Sys_GetCurrentThreadName());
    Calls.push_back(call);
  }

  bool CreateSucceeds = true;
  // Guards the four containers below: the sound thread fills them while the test's thread may read
  // them.
  std::mutex Lock;
  std::set<std::string> Threads;
  std::vector<std::string> Calls;
  std::vector<std::string> LoadedPaths;
  std::vector<int> PlayedIds;
};

// Counts its own deletion in a counter owned by the test. The counter must outlive the stub, and
// it is atomic because the deletion may happen on the sound thread.
class CCountedStub : public CSoundStub {
 public:
  explicit CCountedStub(std::atomic<int>* deleted) : Deleted(deleted) {}
  ~CCountedStub() override { Deleted->fetch_add(1); }
  std::atomic<int>* Deleted;
};

bool Contains(const std::string& log, const std::string& text) {
  return log.find(text) != std::string::npos;
}

// The search goes on one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa", at 0 and at 1.
int Count(const std::string& log, const std::string& text) {
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
  return n;
}

// Joins one engine to one test device in a fresh sounds folder. The device is set before a test
// can start the engine, so the thread finds it from its first step.
class SoundEngineTest : public test_support::SoundFolderSandbox {
 protected:
  void SetUp() override {
    SoundFolderSandbox::SetUp();
    Engine.SetDevice(&Device);
  }

  // The engine stops first, so its thread no longer runs while the sandbox puts settings and file
  // system back. This also follows tests that have already called Stop() themselves.
  void TearDown() override {
    Engine.Stop();
    gFileSystem.SetGamePlaying(false);
    SoundFolderSandbox::TearDown();
  }

  void StartEngine() {
    // The flag is global and may still be set by an earlier engine; without this reset the wait
    // below could end before the new thread is ready.
    gSoundEngineReady.store(false);
    Engine.Start(nullptr);
    while (!gSoundEngineReady.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // One byte is enough, since the test device never opens the file and only its presence matters.
  // Call it before the first FindWave() for the name, as a wave once found missing stays missing.
  static void MakeSound(const char* name) {
    WriteFile(std::filesystem::path("Sounds") / name, "x");
  }

  // Gives -1 when the engine has no entry at this index, so a bad index fails the comparison
  // instead of reading an unset entry.
  int State(int index) {
    sWaveRegistration entry;
    return Engine.GetWaveRegistration(index, entry) ? entry.state : -1;
  }

  CTestDevice Device;  // outlives the engine's thread
  CSoundEngine Engine;
};

TEST_F(SoundEngineTest, PlayIdsFollowEachOtherOnlyWhileSoundIsActive) {
  MakeSound("step.wav");
  StartEngine();
  // The thread already runs here, yet a play is refused until InitializeDevice() has been called.
  EXPECT_EQ(Engine.PlayWave(nullptr, "step.wav", false, true, 1.0f), -1) << "before the device";

  Engine.InitializeDevice(nullptr);
  ASSERT_TRUE(Engine.IsInitialised());
  // The first id is not assumed to be 0; the later ones are checked as offsets from it.
  const int first = Engine.PlayWave(nullptr, "step.wav", false, true, 1.0f);
  EXPECT_GE(first, 0);
  EXPECT_EQ(Engine.PlayWave(nullptr, "step.wav", true, true, 0.5f), first + 1);

  Engine.SetDrawFilter(0x20);
  EXPECT_EQ(Engine.PlayWave(nullptr, "step.wav", false, true, 1.0f), -1);
  Engine.SetDrawFilter(0);
  EXPECT_EQ(Engine.PlayWave(nullptr, "step.wav", false, true, 1.0f), first + 2)
      << "a refused play took an id";
  Engine.Pause();  // one round of the loop: every play posted so far is handled
  // The thread still exists after Pause(), so the list is read under the device's lock.
  std::lock_guard<std::mutex> guard(Device.Lock);
  EXPECT_EQ(Device.PlayedIds, (std::vector<int>{first, first + 1, first + 2}));
}

TEST_F(SoundEngineTest, SoundSwitchedOffPostsNoInitialisation) {
  // Set before the start, so the thread never sees the switch on. StartEngine() still returns,
  // which means the ready flag goes up with sound off as well.
  gGameFeel->Enable_sound_engine = 0;
  StartEngine();
  // Capturing begins after the start, so the log holds what the initialisation request causes and
  // not the start-up lines.
  testing::internal::CaptureStderr();
  Engine.InitializeDevice(nullptr);
  Engine.Pause();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Engine.IsInitialised());
  EXPECT_FALSE(Contains(log, "Initializing sound")) << log;
  EXPECT_EQ(Engine.PlayWave(nullptr, "step.wav", false, true, 1.0f), -1);
}

TEST_F(SoundEngineTest, HandlersRunOnTheSoundThreadAndLogTheirSteps) {
  MakeSound("step.wav");
  StartEngine();
  testing::internal::CaptureStderr();
  Engine.InitializeDevice(nullptr);
  Engine.PlayWave(nullptr, "step.wav", false, true, 1.0f);
  Engine.Resume();
  Engine.ReleaseDevice();
  // Stopping before the log is fetched ends the thread, so its last lines, such as the release
  // message, are in the captured text.
  Engine.Stop();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Initializing sound"), std::string::npos) << log;
  EXPECT_LT(log.find("Initializing sound"), log.find("Done with initializing sound"));
  EXPECT_TRUE(Contains(log, "Resume")) << log;
  EXPECT_TRUE(Contains(log, "release sound thread")) << log;
  EXPECT_FALSE(Engine.IsInitialised());
  std::lock_guard<std::mutex> guard(Device.Lock);
  // The file was not asked for earlier, so the play itself registers and loads it: CreateMaster
  // and Load come between opening the device and PlayWave.
  EXPECT_EQ(Device.Calls,
            (std::vector<std::string>{"Create", "CreateMaster", "Load", "PlayWave"}));
  EXPECT_EQ(Device.Threads, (std::set<std::string>{"SoundEngine"}));
}

// The priority follows the setting, except while sounds are replayed.
TEST_F(SoundEngineTest, InitialisationSetsThePriorityUnlessSoundsAreReplayed) {
  struct Case {
    int recorder;
    int highPriority;
    // Recorder 0 or 1 with high priority asks for 2, and recorder 0 without it asks for 0. With
    // recorder 2 the value stays at -1 whichever way the priority setting stands.
    int expected;
  } cases[] = {{0, 1, 2}, {0, 0, 0}, {1, 1, 2}, {2, 1, -1}, {2, 0, -1}};
  for (const Case& c : cases) {
    // A new engine for each case, so that a priority requested in one case cannot show up as the
    // result of the next. The settings are written before its thread starts.
    CSoundEngine engine;
    gGameFeel->Sound_recorder = c.recorder;
    gGameFeel->Sound_engine_on_high_priority = c.highPriority;
    engine.Start(nullptr);
    engine.InitializeDevice(nullptr);
    EXPECT_TRUE(engine.IsInitialised());
    EXPECT_EQ(engine.GetRequestedPriority(), c.expected)
        << "recorder " << c.recorder << ", high " << c.highPriority;
    engine.Stop();
  }
}

// The game's start waits for this: a pause before the device is opened holds the whole start.
TEST_F(SoundEngineTest, OpensTheDeviceAsSoonAsTheThreadStarts) {
  const auto begin = std::chrono::steady_clock::now();
  StartEngine();
  // StartEngine() returns once the ready flag is up, so the time measured runs from before the
  // thread's creation to that moment.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  EXPECT_TRUE(Engine.IsRunning());
}

TEST_F(SoundEngineTest, AFailedDeviceEndsTheThreadWithoutKeepingAnyoneWaiting) {
  Device.CreateSucceeds = false;
  gSoundEngineReady.store(false);
  Engine.Start(nullptr);
  // The waiting function gets its sleep passed in. This one ignores the length asked for and
  // sleeps 10 ms, so it is the number of sleeps returned, not the clock, that shows whether the
  // wait ran out.
  int sleeps = WaitForSoundEngine(gSoundEngineReady, [](uint32_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  // The wait can be over while the thread is still on its way out, so the loop below waits for
  // IsDone() before the checks that need a finished thread.
  EXPECT_LT(sleeps, 2000) << "start-up waited the full 10 s";
  while (!Engine.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(Engine.IsRunning());

  Engine.InitializeDevice(nullptr);  // returns at once: nothing runs to answer
  Engine.Pause();
  EXPECT_FALSE(Engine.IsInitialised());
  EXPECT_EQ(Engine.PlayWave(nullptr, "step.wav", false, true, 1.0f), -1);

  std::atomic<int> deleted{0};
  testing::internal::CaptureStderr();
  // With no thread to post to, the stub is deleted inside this call. That is why the count is read
  // at once, without a Pause() in between.
  Engine.DeleteStub(new CCountedStub(&deleted));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_TRUE(Contains(log, "Deleting sound stub from the main thread")) << log;
}

TEST_F(SoundEngineTest, StubsAreLinkedAndDeletedOnTheSoundThread) {
  StartEngine();
  std::atomic<int> deleted{0};
  auto* first = new CCountedStub(&deleted);
  auto* second = new CCountedStub(&deleted);
  Engine.AddStub(first);
  Engine.AddStub(second);
  Engine.Pause();
  // A new stub goes to the head of the list: after both posts it runs second, then first.
  EXPECT_EQ(Device.GetStubs(), second);
  EXPECT_EQ(second->next, first);
  Engine.DeleteStub(second);
  Engine.Pause();
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_EQ(Device.GetStubs(), first);
  // Removing the head must clear the back link of the stub that follows, or first would still
  // point at the deleted one.
  EXPECT_EQ(first->previous, nullptr);
  Engine.DeleteStub(first);
  Engine.Pause();
  EXPECT_EQ(deleted.load(), 2);
  EXPECT_EQ(Device.GetStubs(), nullptr);

  // A stub left linked when the thread stops is deleted by its owner directly: a later start
  // must not find it in the device's list.
  auto* kept = new CCountedStub(&deleted);
  Engine.AddStub(kept);
  Engine.Stop();
  EXPECT_EQ(Device.GetStubs(), nullptr);
  // The count goes from 2 to 3 with this call: Stop() took the stub out of the list but left its
  // deletion to the owner.
  Engine.DeleteStub(kept);
  EXPECT_EQ(deleted.load(), 3);
  StartEngine();
  Engine.InitializeDevice(nullptr);
  Engine.Pause();
  EXPECT_EQ(Device.GetStubs(), nullptr);
}

TEST_F(SoundEngineTest, WavesAreRegisteredOncePerNameAndPlacement) {
  MakeSound("Hit.wav");
  MakeSound("river.ogg");
  StartEngine();
  // An entry is identified by its name without regard to case together with its 3D flag. "Hit.wav"
  // and "hIT.WAV" in 3D share one index, "hit.wav" without 3D gets a second, so the count is 2.
  const int hit = Engine.FindWave("Hit.wav", true);
  ASSERT_GE(hit, 0);
  EXPECT_EQ(Engine.FindWave("hIT.WAV", true), hit) << "names match without regard to case";
  const int flat = Engine.FindWave("hit.wav", false);
  EXPECT_NE(flat, hit) << "the other 3D flag is another entry";
  EXPECT_EQ(Engine.GetWaveCount(), 2);
  EXPECT_EQ(State(hit), WAVE_LOADED);
  sWaveRegistration entry;
  ASSERT_TRUE(Engine.GetWaveRegistration(flat, entry));
  EXPECT_EQ(entry.is3D, 0);
  ASSERT_NE(entry.master, nullptr);
  // The entry keeps its time in ticks of the global timer. Dividing by the frequency gives back
  // the 1.5 seconds the device reported.
  EXPECT_FLOAT_EQ(float(double(entry.time) / CGlobalTimer::GetFrequency()), 1.5f);

  // Only the ".ogg" twin of a missing ".wav" is there: that one loads.
  const int river = Engine.FindWave("river.wav", false);
  EXPECT_EQ(State(river), WAVE_LOADED);
  EXPECT_EQ(Engine.FindWave(nullptr, false), -1);
  EXPECT_FALSE(Engine.GetWaveRegistration(99, entry));
}

TEST_F(SoundEngineTest, AMissingWaveIsReportedOnceAndNeverLookedForAgain) {
  StartEngine();
  std::FILE* list = std::tmpfile();
  ASSERT_NE(list, nullptr);
  // The engine writes missing names to this global file while it is set. It is cleared again
  // before fclose(), so nothing can write to a closed file.
  gMissingSoundsList = list;
  testing::internal::CaptureStderr();
  const int missing = Engine.FindWave("gone.wav", true);
  MakeSound("gone.wav");  // appears later: the entry stays missing all the same
  EXPECT_EQ(Engine.FindWave("gone.wav", true), missing);
  const std::string log = testing::internal::GetCapturedStderr();
  gMissingSoundsList = nullptr;
  EXPECT_EQ(Count(log, "Wave file 'gone.wav' not exists"), 1) << log;
  EXPECT_EQ(State(missing), WAVE_LOADING_OR_MISSING);
  char text[64] = "";
  // A stream that was written to has to be repositioned before it is read, and reading has to
  // begin at the first line.
  std::rewind(list);
  ASSERT_NE(std::fgets(text, sizeof text, list), nullptr);
  EXPECT_STREQ(text, "gone.wav\n");
  std::fclose(list);

  // A broken file: the device refuses it, the entry stays unplayable.
  MakeSound("broken.wav");
  testing::internal::CaptureStderr();
  const int broken = Engine.FindWave("broken.wav", true);
  const std::string brokenLog = testing::internal::GetCapturedStderr();
  EXPECT_EQ(State(broken), WAVE_LOADING_OR_MISSING);
  EXPECT_TRUE(Contains(brokenLog, "Load wave failed 'broken.wav' LoadReturned -1")) << brokenLog;
  // The master is created before the load is tried, so a count of 0 shows that the engine takes it
  // back out when the device refuses the file.
  EXPECT_EQ(Device.GetMasterCount(), 0);
}

// Many waves, most of them missing: a name asked for again in any case finds its own entry, and
// a missing name asked for over and over keeps its one entry and its one report.
TEST_F(SoundEngineTest, ManyWavesAreFoundByNameAndAMissingOneIsKeptOnce) {
  // Files exist for multiples of 7 only, from w0 to w399: 58 of the 400 names load and the other
  // 342 are missing.
  for (int i = 0; i < 400; i += 7) MakeSound(("w" + std::to_string(i) + ".wav").c_str());
  MakeSound("a.wav");
  StartEngine();
  testing::internal::CaptureStderr();
  std::vector<int> indices;
  for (int i = 0; i < 400; i++) {
    indices.push_back(Engine.FindWave(("w" + std::to_string(i) + ".wav").c_str(), i % 2 == 0));
    ASSERT_GE(indices.back(), 0);
  }
  // Names whose letters run on into the other placement's: each is an entry of its own.
  const int a3D = Engine.FindWave("a.wav", true);
  const int a3Named = Engine.FindWave("a.wav3", false);
  EXPECT_NE(a3D, a3Named);
  for (int round = 0; round < 1000; round++) Engine.FindWave("Gone.wav", true);
  const std::string log = testing::internal::GetCapturedStderr();
  // 400 numbered waves, "a.wav" in 3D, "a.wav3" and "Gone.wav" make 403 entries. "Gone.wav" came
  // last and so has index 402.
  EXPECT_EQ(Engine.GetWaveCount(), 403);
  EXPECT_EQ(Count(log, "Wave file 'Gone.wav' not exists"), 1);
  EXPECT_EQ(Engine.FindWave("GONE.WAV", true), 402);

  // Asks again in upper case and in reverse order, so a match cannot come from the order of
  // registration. For i = 14 the entry is 3D and loaded; for i = 15 it is neither.
  for (int i = 399; i >= 0; i--) {
    const std::string name = "W" + std::to_string(i) + ".WAV";
    EXPECT_EQ(Engine.FindWave(name.c_str(), i % 2 == 0), indices[size_t(i)]) << name;
    sWaveRegistration entry;
    ASSERT_TRUE(Engine.GetWaveRegistration(indices[size_t(i)], entry));
    // The entry keeps the spelling of its first registration, even after it was asked for in upper
    // case.
    EXPECT_EQ(std::string(entry.name), "w" + std::to_string(i) + ".wav");
    EXPECT_EQ(entry.is3D, i % 2 == 0 ? 1 : 0);
    EXPECT_EQ(entry.state, i % 7 == 0 ? WAVE_LOADED : WAVE_LOADING_OR_MISSING) << name;
  }
  EXPECT_EQ(Engine.FindWave("a.wav", false), 403) << "the other placement is a new entry";
  EXPECT_EQ(Engine.GetWaveCount(), 404);
}

TEST_F(SoundEngineTest, RuntimeRegistrationIsReportedOnlyWhileTheGamePlays) {
  MakeSound("a.wav");
  MakeSound("b.wav");
  StartEngine();
  testing::internal::CaptureStderr();
  Engine.FindWave("a.wav", true);
  // "a.wav" was registered before this point and so goes unreported. "b.wav" is reported at its
  // first request, while the second finds the existing entry. TearDown() resets the flag.
  gFileSystem.SetGamePlaying(true);
  Engine.FindWave("b.wav", true);
  Engine.FindWave("b.wav", true);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Contains(log, "Runtime sound registration: a.wav")) << log;
  EXPECT_EQ(Count(log, "Runtime sound registration: b.wav"), 1) << log;
}

TEST_F(SoundEngineTest, ASceneLoadKeepsTheWavesAskedForAndReleasesTheRest) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) MakeSound(name);
  StartEngine();
  const int a = Engine.FindWave("a.wav", true);
  const int b = Engine.FindWave("b.wav", true);
  const int c = Engine.FindWave("c.wav", true);
  Engine.FindWave("missing.wav", true);
  ASSERT_EQ(Device.GetMasterCount(), 3);

  testing::internal::CaptureStderr();
  // The three loaded waves are marked and the missing one is not counted. Asking for "B.wav"
  // clears its mark, so the deletion takes a and c: 2 deleted, 1 left, and still 4 entries.
  Engine.MarkAllSounds();
  EXPECT_EQ(State(a), WAVE_MARKED);
  EXPECT_EQ(Engine.FindWave("B.wav", true), b);
  Engine.UnmarkWave(99);  // out of range: nothing
  Engine.DeleteMarkedSounds();
  // The deletion is carried out on the sound thread, so states and master count are checked only
  // after this round.
  Engine.Pause();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(log, "3 sounds marked")) << log;
  EXPECT_TRUE(Contains(log, "2 sounds deleted, 1 left, 4 array size")) << log;
  EXPECT_EQ(State(a), WAVE_NOT_LOADED);
  EXPECT_EQ(State(b), WAVE_LOADED);
  EXPECT_EQ(State(c), WAVE_NOT_LOADED);
  EXPECT_EQ(Device.GetMasterCount(), 1);
  EXPECT_EQ(Engine.GetWaveCount(), 4) << "released entries keep their index";

  // A released wave asked for again loads again under its old index.
  EXPECT_EQ(Engine.FindWave("a.wav", true), a);
  EXPECT_EQ(State(a), WAVE_LOADED);

  testing::internal::CaptureStderr();
  Engine.ReportStatistics();
  log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(log, "Sound engine statistics")) << log;
  EXPECT_TRUE(Contains(log, "Number of binded waves: 4")) << log;
  // The reloaded a and the kept b have 1000 each.
  EXPECT_TRUE(Contains(log, "Total data length: 2000")) << log;
  // A released wave keeps its known time while its source is NONE and its length is 0.
  EXPECT_TRUE(Contains(log, "c.wav 3D time=1.500000 source=NONE stream=0 length=0 loop=0 tpl=NONE"))
      << log;
  EXPECT_TRUE(Contains(log, "b.wav 3D time=1.500000 source=")) << log;
  EXPECT_EQ(Count(log, " time="), 4) << log;
}

// Names that do not fit, or that would leave the sounds folder, are refused whole: a cut name
// would collide with another, and a path outside the folder is not the game's to read.
TEST_F(SoundEngineTest, NamesThatDoNotFitOrLeaveTheFolderAreRefused) {
  const std::string fits = std::string(55, 'n') + ".wav";  // 59 characters
  MakeSound(fits.c_str());
  StartEngine();
  EXPECT_GE(Engine.FindWave(fits.c_str(), true), 0);
  testing::internal::CaptureStderr();
  // In order: 60 characters, one more than fits; a step up with a backslash; an absolute path; a
  // drive letter; and a path that enters sub, steps back and then climbs out of the folder.
  for (const std::string& name :
       {std::string(56, 'n') + ".wav", std::string("..\\secret.wav"), std::string("/etc/x.wav"),
        std::string("c:\\x.wav"), std::string("sub/../../x.wav")}) {
    EXPECT_EQ(Engine.FindWave(name.c_str(), true), -1) << name;
  }
  Engine.InitializeDevice(nullptr);
  Engine._Music_Play("..\\theme", false);
  Engine._Music_Play(std::string(300, 'm').c_str(), false);
  Engine._Music_SetFile(0, "c:\\theme");
  // 7 is an arbitrary mark: if a refused speech had reached the sound thread, the flag could have
  // been overwritten.
  auto playing = std::make_shared<std::atomic<int>>(7);
  Engine.PlaySpeech("..\\speech.ogg", playing, nullptr);
  Engine.PlaySpeech(std::string(260, 's').c_str(), playing, nullptr);
  Engine.Pause();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Engine.GetWaveCount(), 1);
  // Five wave names, two music plays, one music file and two speeches: each is refused with one
  // message.
  EXPECT_EQ(Count(log, "refused"), 10) << log;
  EXPECT_EQ(playing->load(), 7) << "a refused speech was posted";
}

TEST_F(SoundEngineTest, AMusicFadeWithoutMusicEndsAtOnce) {
  StartEngine();
  // Set beforehand, so that finding it false after the initialisation proves that it was cleared.
  Engine.musicFadeDone.store(true);
  Engine.InitializeDevice(nullptr);
  EXPECT_FALSE(Engine.musicFadeDone.load()) << "the initialisation clears it";
  Engine._Music_FadeVolume(0, 2.0f);
  Engine.Pause();
  EXPECT_TRUE(Engine.musicFadeDone.load());
}

// The main thread registers waves while the sound thread loads them (message 69) and deletes
// marked ones (message 68) under the same lock: no deadlock, and clean under ThreadSanitizer.
TEST_F(SoundEngineTest, RegistrationRacesWithLoadsAndDeletionsSafely) {
  for (int i = 0; i < 8; i++) MakeSound(("w" + std::to_string(i) + ".wav").c_str());
  StartEngine();
  Engine.InitializeDevice(nullptr);
  testing::internal::CaptureStderr();
  for (int round = 0; round < 40; round++) {
    Engine.MarkAllSounds();
    // No Pause() follows, so the deletion may still be under way while the loop below registers
    // and plays the same waves.
    Engine.DeleteMarkedSounds();
    for (int i = 0; i < 8; i++) {
      const std::string name = "w" + std::to_string(i) + ".wav";
      // The placement flips with each round, so two rounds ask for each of the 8 names both flat
      // and in 3D. That gives the 16 entries expected at the end, however often they are released
      // and reloaded.
      ASSERT_GE(Engine.FindWave(name.c_str(), (round + i) % 2 == 0), 0);
      Engine.PlayWave(nullptr, name.c_str(), false, true, 1.0f);
    }
  }
  Engine.Pause();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Engine.GetWaveCount(), 16);
}

// The main thread moves a stub and the listener while the sound thread reads both every tick:
// each reading is whole (ThreadSanitizer watches the exchange).
TEST_F(SoundEngineTest, StubsAndTheListenerChangeWhileTheSoundThreadReadsThem) {
  StartEngine();
  Engine.InitializeDevice(nullptr);
  Engine.Resume();
  std::atomic<int> deleted{0};
  auto* stub = new CCountedStub(&deleted);
  Engine.AddStub(stub);
  // Waits until the stub has been linked, then sets the thread going again, so the loop below
  // changes a stub that the sound thread already walks.
  Engine.Pause();
  Engine.Resume();
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  for (int i = 0; std::chrono::steady_clock::now() < until; i++) {
    stub->UpdatePosition(Vector(float(i % 50), 0, 0, 1), i % 3);
    stub->SetRange(float(10 + i % 5));
    const float position[4] = {0, float(i % 7), 0, 1};
    Engine.SetListener(identity, position);
    // A short rest every 64 steps gives the sound thread room to run on a busy machine.
    if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Engine.Pause();
  EXPECT_GT(Device.stubsWalked.load(), 0) << "the sound thread never walked the stub";
  // From here the stub belongs to the sound thread and must not be touched again by the test.
  Engine.DeleteStub(stub);
  Engine.Pause();
  EXPECT_EQ(deleted.load(), 1);
}

// The sound thread starts, analyses and stops speech while the main thread reads its level: the
// lip-sync table and the speech flags are exchanged safely (ThreadSanitizer watches).
TEST_F(SoundEngineTest, SpeechStartsAndStopsWhileTheMainThreadReadsItsLevel) {
  // Needs the sox tool on the machine. It writes one second of a 300 Hz tone, so there is a real
  // file to decode.
  ASSERT_EQ(std::system("sox -q -V1 -n -r 22050 -c 1 Sounds/line.ogg synth 1 sine 300"), 0);
  // Takes the place of the recording device, since real speech handling is wanted here. It is
  // local and dies before the fixture's engine, so the test stops the engine and unsets the device
  // before it returns.
  CSoundDevice output;
  output.SetLoopback(true);
  Engine.SetDevice(&output);
  StartEngine();
  Engine.InitializeDevice(nullptr);
  ASSERT_TRUE(Engine.IsInitialised());
  std::vector<std::shared_ptr<std::atomic<int>>> flags;
  for (int i = 0; i < 30; i++) {
    // -1 stands for a request not answered yet. The sound thread sets the flag to 1 when the
    // speech starts and to 0 once it has ended.
    flags.push_back(std::make_shared<std::atomic<int>>(-1));
    Engine.PlaySpeech("Sounds/line.ogg", flags.back(), nullptr);
    for (int q = 0; q < 20; q++) Engine.GetSpeechLevel(0.01f * float(q));
    if (i % 3 == 0) Engine.StopSpeech();
    if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Engine.Pause();
  int started = 0;
  // A speech that was already stopped or replaced holds 0 and counts as answered; only -1 does
  // not.
  for (const auto& flag : flags) started += flag->load() >= 0;
  EXPECT_EQ(started, 30) << "a speech request was never answered";
  // StopSpeech() last ran for i = 27, so the speech of i = 29 is still playing here.
  EXPECT_EQ(flags.back()->load(), 1);
  EXPECT_GT(Engine.GetLipSync().GetEntryCount(), 0);
  Engine.Stop();
  EXPECT_EQ(flags.back()->load(), 0) << "the stop ends the speech";
  Engine.SetDevice(nullptr);
}

}  // namespace
