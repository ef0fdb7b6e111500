// The animation manager over a scratch data folder: shared sets and their counts, the stubs
// running out, Softimage names that never touch a cache, the cache out of a built archive in the
// game's start mode, the cache choice by the animation-only flag, the setting and the file times,
// the "nobin" flag, old caches rebuilt, and failed loads and reloads that leave no set behind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/DistReport.h"
#include "core/FileTestSupport.h"
#include "core/PakFile.h"
#include "mesh/animation/AnimationManager.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/xsi/XsiScene.h"
#include "properties/EngineFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"

namespace {

// The paths handed to RecordParse, in call order. The tests read from it whether the source was
// parsed and how often.
std::vector<std::string> gParsed;

// Stands in for the dotXSI scene reader: a set of one track "parsed" for any file whose name
// does not contain "broken".
bool RecordParse(const char* path, std::unique_ptr<CAnimationSet>& set) {
  // Recorded before the check for "broken", so failed parses count as well.
  gParsed.push_back(path);
  if (std::strstr(path, "broken")) return false;
  set = std::make_unique<CAnimationSet>();
  set->state = CAnimationSet::STATE_BINARY;
  set->SetName("parsed");
  // The track name tells the origin of a set: "parsed" comes from here, while the caches the tests
  // write carry other names such as "cached".
  set->AddTrack(std::make_unique<CAnimationTrack>("parsed", 1));
  return true;
}

// Runs a fresh manager over the scratch folder with settings of its own and RecordParse in place
// of the scene reader. All of these hang on globals, so SetUp saves what was there and TearDown
// puts it back.
class AnimationManagerTest : public filetest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    savedMode = gFileSystem.IsGameMode();
    // Loose files are the normal case here; the archive test switches game mode on itself.
    gFileSystem.SetGameMode(false);
    savedEngine = gEngineFeel;
    savedDebug = gGameDebugFeel;
    savedMain = gMainFeel;
    gEngineFeel = &engine;
    gGameDebugFeel = &debug;
    gMainFeel = &main;
    std::snprintf(main.Main_data_directory, sizeof main.Main_data_directory, "%s", Data().c_str());
    std::snprintf(main.Globals_directory, sizeof main.Globals_directory, "globals");
    savedParse = CAnimationManager::ParseXsiAnimation;
    CAnimationManager::ParseXsiAnimation = RecordParse;
    gParsed.clear();
    // Made last, once the settings and the parser it works with are in place.
    manager = std::make_unique<CAnimationManager>();
  }
  void TearDown() override {
    // The manager goes first, while the fixture's settings and parser are still installed.
    manager.reset();
    // The flag is global and some tests turn it on; it is cleared rather than restored.
    SetAnimationLoadFlag(false);
    CAnimationManager::ParseXsiAnimation = savedParse;
    gEngineFeel = savedEngine;
    gGameDebugFeel = savedDebug;
    gMainFeel = savedMain;
    gFileSystem.SetGameMode(savedMode);
    ScratchTest::TearDown();
  }
  // Path gives the name as the manager is asked for it, with a backslash; Real gives the same file
  // for the test's own reading and writing.
  std::string Path(const std::string& name) const { return Data() + "\\" + name; }
  filetest::fs::path Real(const std::string& name) const { return Root / "data" / name; }
  // A cache with one track of that name.
  void WriteCache(const std::string& name, const char* track) {
    CAnimationSet set;
    set.AddTrack(std::make_unique<CAnimationTrack>(track, 5));
    filetest::WriteBytes(Real(name), set.MakeXsibin());
  }
  // Expects success, which includes failed loads, as they still hand out a set. A test that
  // expects a refusal has to call the manager directly.
  CAnimationSet* Acquire(const std::string& name, bool reload = false) {
    CAnimationSet* set = nullptr;
    EXPECT_TRUE(manager->Acquire(Path(name).c_str(), &set, reload)) << name;
    return set;
  }
  // The result of Acquire is dropped, so the caller has to check the set before using it.
  static std::string Printed(CAnimationManager& m, const std::string& path, CAnimationSet** set) {
    testing::internal::CaptureStderr();
    m.Acquire(path.c_str(), set, false);
    return testing::internal::GetCapturedStderr();
  }

  CEngineFeel engine;
  CGameDebugFeel debug;
  CMainFeel main;
  std::unique_ptr<CAnimationManager> manager;

 private:
  bool savedMode = true;
  CEngineFeel* savedEngine = nullptr;
  CGameDebugFeel* savedDebug = nullptr;
  CMainFeel* savedMain = nullptr;
  bool (*savedParse)(const char*, std::unique_ptr<CAnimationSet>&) = nullptr;
};

TEST_F(AnimationManagerTest, TwoHoldersShareOneSet) {
  CAnimationSet* a = Acquire("walk.xsi");
  CAnimationSet* b = Acquire("walk.xsi");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(gParsed.size(), 1u);
  sAnimationStub* stub = manager->FindStubBySet(a);
  ASSERT_NE(stub, nullptr);
  // The second Acquire found the first one's stub by name and only raised its count, hence one
  // parse for two holders.
  EXPECT_EQ(stub->references, 2);
  EXPECT_EQ(manager->FindStubByName(Path("walk.xsi").c_str()), stub);
  EXPECT_TRUE(manager->Release(a));
  EXPECT_EQ(manager->UsedStubCount(), 1);
  EXPECT_TRUE(manager->Release(b));
  EXPECT_EQ(manager->UsedStubCount(), 0);
  // The stub itself outlives its use: it belongs to the manager and is only marked free. With no
  // stub holding the set any more, a third Release answers false.
  EXPECT_TRUE(stub->IsFree());
  EXPECT_FALSE(manager->Release(a));
}

TEST_F(AnimationManagerTest, TheThousandAndFirstNameFindsNoStub) {
  std::vector<CAnimationSet*> held;
  // Every name differs, so each takes a stub of its own and none is shared.
  for (int i = 0; i < CAnimationManager::kStubCount; ++i)
    held.push_back(Acquire("a" + std::to_string(i) + ".xsi"));
  CAnimationSet* set = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager->Acquire(Path("last.xsi").c_str(), &set, false));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(set, nullptr);
  EXPECT_NE(printed.find("Not enough free animation stubs (1000). Soft will die."),
            std::string::npos) << printed;
  EXPECT_NE(printed.find("animation manager error: not enough animation stubs (1000)"),
            std::string::npos);
  // Giving the sets back frees their stubs, and the name refused above then loads.
  for (CAnimationSet* s : held) manager->Release(s);
  EXPECT_EQ(manager->UsedStubCount(), 0);
  EXPECT_NE(Acquire("last.xsi"), nullptr);
}

TEST_F(AnimationManagerTest, OtherNamesAreSoftimageTextAndNeverACache) {
  filetest::WriteText(Real("wave.hrc"), "HIER_NAME MDL-arm.1 3\nHIER_END\n");
  // Both a cache beside the file and the animation-only flag are provided, so a manager that
  // looked for a cache here would return the track "cached".
  WriteCache("wave.hrc.bin", "cached");
  SetAnimationLoadFlag(true);
  CAnimationSet* set = Acquire("wave.hrc");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->state, CAnimationSet::STATE_HRC);
  ASSERT_EQ(set->GetTrackCount(), 1);
  // The node name MDL-arm.1 loses its prefix and its number and becomes "arm".
  EXPECT_STREQ(set->GetTrack(0)->name, "arm");
  EXPECT_TRUE(gParsed.empty());
}

TEST_F(AnimationManagerTest, GameModeReadsTheCacheOutOfTheArchive) {
  WriteCache("walk.xsi.bin", "packed");
  const filetest::fs::path archive = Root / "templates.pak";
  {
    gDistReport = true;  // the archive writer records entries only for the report
    CPakFile writer;
    ASSERT_TRUE(writer.CreateEmpty(archive.string().c_str()));
    // The first path is the file to read from disk, the last the name it is stored under, which
    // must be the one the manager will ask for.
    ASSERT_TRUE(writer.AddFileToSession(Real("walk.xsi.bin").string().c_str(), false,
                                        Path("walk.xsi.bin").c_str()));
    ASSERT_TRUE(writer.WriteDirectory());
    gDistReport = false;
  }
  ASSERT_TRUE(gTemplatesPak.Load(archive.string().c_str()));
  // With the loose file gone, the track "packed" can come only from the archive.
  filetest::fs::remove(Real("walk.xsi.bin"));
  gFileSystem.SetGameMode(true);
  debug.Report_loaded_animations = 1;
  CAnimationSet* set = nullptr;
  const std::string printed = Printed(*manager, Path("walk.xsi"), &set);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetTrackCount(), 1);
  EXPECT_STREQ(set->GetTrack(0)->name, "packed");
  EXPECT_NE(printed.find("Loading animation (bin): '" + Path("walk.xsi.bin") + "'"),
            std::string::npos) << printed;
  // A name the archive lacks still gives a set, the empty "<Not_loaded>" one, and game mode does
  // not fall back to parsing the source.
  CAnimationSet* missing = Acquire("run.xsi");
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing->name, "<Not_loaded>");
  EXPECT_TRUE(gParsed.empty());
  // The archive is global, so its entries would otherwise stay visible to later tests.
  gTemplatesPak.ClearEntries();
}

// walk.xsi and a cache of it one hour older.
struct CacheCase {
  // The first three fields are the conditions: the animation load flag,
  // Force_loading_bin_animations, and whether the file globals/nobin exists. The rest is the
  // expected outcome, with message a part of what is printed.
  bool animationOnly;
  bool force;
  bool nobin;
  const char* track;     // the set's track: "cached" or "parsed"
  bool cacheRewritten;
  const char* message;
};

TEST_F(AnimationManagerTest, TheCacheIsChosenByFlagSettingAndTimes) {
  // The cache is stale in every row. Forcing takes it all the same; without forcing the source is
  // parsed and the cache rewritten, unless nobin forbids the writing. Without the animation-only
  // flag the cache is neither read nor written, even when forced.
  const CacheCase cases[] = {
      {true, true, false, "cached", false, "Loading animation (bin)"},
      {true, false, false, "parsed", true, "Compressing XSI to XSI.BIN '"},
      {true, false, true, "parsed", false, "'globals\\nobin' didnt allow to write XSI.BIN '"},
      {false, true, false, "parsed", false, "Loading animation: '"},
  };
  debug.Report_loaded_animations = 1;
  for (const CacheCase& c : cases) {
    filetest::WriteText(Real("walk.xsi"), "xsi");
    WriteCache("walk.xsi.bin", "cached");
    // Counted from the source's own file time and not from the clock, so the cache is older by
    // exactly the hour.
    const auto hourAgo = filetest::fs::last_write_time(Real("walk.xsi")) - std::chrono::hours(1);
    filetest::fs::last_write_time(Real("walk.xsi.bin"), hourAgo);
    // Clears the nobin file of an earlier row, which would otherwise still forbid writing in the
    // next.
    filetest::fs::remove_all(Real("globals"));
    filetest::fs::create_directories(Real("globals"));
    if (c.nobin) filetest::WriteText(Real("globals/nobin"), "");
    SetAnimationLoadFlag(c.animationOnly);
    engine.Force_loading_bin_animations = c.force;
    gParsed.clear();
    // The sets are not released between rows, so the old manager would share the walk.xsi it
    // already holds instead of loading again.
    manager = std::make_unique<CAnimationManager>();
    CAnimationSet* set = nullptr;
    const std::string printed = Printed(*manager, Path("walk.xsi"), &set);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetTrackCount(), 1);
    EXPECT_STREQ(set->GetTrack(0)->name, c.track) << c.message;
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    EXPECT_EQ(filetest::fs::last_write_time(Real("walk.xsi.bin")) != hourAgo, c.cacheRewritten)
        << c.message;
    // The file time shows only that something was written; reading the cache back shows what it
    // holds now.
    CAnimationSet reread;
    const std::vector<uint8_t> bytes = filetest::ReadBytes(Real("walk.xsi.bin"));
    ASSERT_TRUE(reread.ReadXsibin(bytes.data(), bytes.size()));
    EXPECT_STREQ(reread.GetTrack(0)->name, c.cacheRewritten ? "parsed" : "cached");
  }
}

TEST_F(AnimationManagerTest, CacheOlderThanKeyShapeTracksIsRebuiltFromItsSource) {
  filetest::WriteText(Real("walk.xsi"), "xsi");
  WriteCache("walk.xsi.bin", "cached");
  std::vector<uint8_t> old = filetest::ReadBytes(Real("walk.xsi.bin"));
  old[8] = 3;  // the version: otherwise the same bytes read as a version-3 cache
  filetest::WriteBytes(Real("walk.xsi.bin"), old);
  CAnimationSet oldSet;
  // The altered bytes still read without error, so the rebuild below is due to the version and not
  // to an unreadable cache.
  ASSERT_TRUE(oldSet.ReadXsibin(old.data(), old.size()));
  SetAnimationLoadFlag(true);
  CAnimationSet* set = nullptr;
  const std::string printed = Printed(*manager, Path("walk.xsi"), &set);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetTrackCount(), 1);
  EXPECT_STREQ(set->GetTrack(0)->name, "parsed");
  EXPECT_NE(printed.find("is of version 3, without key shapes; rebuilding it"), std::string::npos)
      << printed;
  const std::vector<uint8_t> rebuilt = filetest::ReadBytes(Real("walk.xsi.bin"));
  EXPECT_EQ(CAnimationSet::XsibinVersion(rebuilt.data(), rebuilt.size()),
            CAnimationSet::kCacheVersion);
}

TEST_F(AnimationManagerTest, FailedLoadsAndReloadsLeaveNothingBehind) {
  gParsed.clear();
  // Twice as many rounds as there are stubs, so a stub lost on each failure would run them out.
  // Odd rounds fail in the parser, even ones on a file that does not exist.
  for (int i = 0; i < 2000; ++i) {
    CAnimationSet* set = Acquire(i % 2 ? "broken.xsi" : "missing.hrc");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->name, "<Not_loaded>");
    EXPECT_EQ(set->GetTrackCount(), 0);
    EXPECT_TRUE(manager->Release(set));
  }
  EXPECT_EQ(manager->UsedStubCount(), 0);
  EXPECT_EQ(manager->LooseSetCount(), 0);

  // The loop left 1000 entries for broken.xsi; the count below is to cover only the two loads of
  // walk.xsi.
  gParsed.clear();
  CAnimationSet* first = Acquire("walk.xsi");
  CAnimationSet* reloaded = Acquire("walk.xsi", true);
  EXPECT_NE(first, reloaded);
  EXPECT_EQ(gParsed.size(), 2u);
  // The reloaded set takes over the stub with a count of its own, 1 and not 2. The earlier set
  // becomes a loose one, kept until its holder releases it.
  EXPECT_EQ(manager->FindStubBySet(reloaded)->references, 1);
  EXPECT_EQ(manager->LooseSetCount(), 1);
  EXPECT_STREQ(first->name, "parsed");  // still alive for its holder
  EXPECT_TRUE(manager->Release(first));
  EXPECT_TRUE(manager->Release(reloaded));
  EXPECT_EQ(manager->UsedStubCount(), 0);
  EXPECT_EQ(manager->LooseSetCount(), 0);
}

}  // namespace
