// Damage modifiers on a character: the life drain at any frame rate, restarts, the freeze with its
// crystal and thaw, the senses, drowning and hypnosis, the damage look, the common string, and
// the saved record with the start-of-game restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "characters/DamageModifier.h"
#include "characters/MovementModesFixture.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "properties/CategoryTable.h"
#include "effects/EffectStrings.h"
#include "world/manager/EffectElement.h"

namespace {

using test_support::CTestCharacter;
using test_support::CTestCharacterTemplate;
using test_support::gCharacterCalls;
using test_support::gLife;

// The elements the stand-in kind table made: kind and parameters.
std::vector<std::string> gMade;
// The character whose blindness multiplier the script function Sense() reads. It is a global
// because the Lua callback in SetUp captures nothing; while it is null, Sense() gives -1.
CBaseCharacterObject* gSensing = nullptr;

// Stands in for the maker of effect elements and notes each request in gMade as the kind, then a
// space and the parameters if there are some. Kind "ice-crystal" with "life = 5.000000" becomes
// "ice-crystal life = 5.000000"; null or empty parameters leave the kind alone, as in "sound".
CEffectElement* MakeRecorded(CCombatEffect*, const char* kind, const char* parameters) {
  gMade.push_back(std::string(kind) + (parameters && *parameters ? " " + std::string(parameters) : ""));
  return new CEffectElement;
}

class DamageModifierTest : public test_support::MovementModesFixture {
 protected:
  void SetUp() override {
    MovementModesFixture::SetUp();
    // The script side of a character: Life starts at 100 and SetLife writes the field that Life()
    // below reads back. OnDamageStop also records Sense(), so a test can tell whether the senses
    // were already restored when the event ran.
    gLua.DoString(
        "Guard.Life = 100"
        " function Guard:SetLife(v) self.Life = v end"
        " function Guard:OnDamageStart(n) Record('start ' .. n) end"
        " function Guard:OnDamageStop(n) Record('stop ' .. n .. ' ' .. Sense()) end");
    // A lambda without captures, since Lua takes a plain function pointer.
    lua_register(gLua.State, "Sense", [](lua_State* L) -> int {
      lua_pushnumber(L, gSensing ? gSensing->GetBlindnessMultiplier() : -1);
      return 1;
    });
    SetEffectKindMaker(&MakeRecorded);
    // The category table is global and outlives a test, so it is filled just when its row 3 is
    // still empty.
    if (gCategoryTable.GetNameCount(3) == 0) gCategoryTable.FillDefaultRows();
    // The manager reads the frame's length through this pointer into the fixture. TearDown has to
    // clear it, because the fixture object dies with its test.
    CObjectManager::FrameElapsed = &Step;
    C = MakeCharacter(Hero);
    gSensing = C;
    // Cleared last, so that what making the character recorded does not count in a test.
    gMade.clear();
    gLife.clear();
    gCharacterCalls.clear();
  }
  void TearDown() override {
    SetEffectKindMaker(nullptr);
    CObjectManager::FrameElapsed = nullptr;
    gSensing = nullptr;
    MovementModesFixture::TearDown();
  }
  // The game time and the world's frame time, which times the elements.
  void At(double t) {
    // Both clocks must move together: the modifiers go by the game time, their elements by the
    // frame time of the timed events.
    Now(t);
    if (Manager->TimedEvents) Manager->TimedEvents->SetFrameTime(test_support::Seconds(t));
  }
  float Life(CBaseCharacterObject* c) { return Manager->ScriptHost->GetObjectNumber(c, "Life"); }
  // Frames of 1/fps from the time until the time plus the seconds.
  void Run(double& t, double seconds, int fps) {
    // Sets the frame length along with the clock, so that a drain per frame adds up to the same
    // amount per second. The time is passed by reference and carries on from one run to the next:
    // 3.2 seconds are 96 frames at 30 fps and 384 at 120.
    Step = 1.0f / float(fps);
    const int frames = int(std::lround(seconds * fps));
    for (int i = 0; i < frames; ++i) {
      t += 1.0 / fps;
      At(t);
      C->PlayDamageEffects();
    }
  }
  // Compares the whole recorded string, so an element made with parameters must be asked for with
  // them.
  int Made(const std::string& kind) const {
    return int(std::count(gMade.begin(), gMade.end(), kind));
  }

  // Seconds of the current frame, read through CObjectManager::FrameElapsed; zero until Run or a
  // test sets it.
  float Step = 0;
  CTestCharacterTemplate& Hero = Keep(new CTestCharacterTemplate("Hero"));
  // The character that Run plays. A test that makes another one must assign it here to have its
  // frames played.
  CTestCharacter* C = nullptr;
};

TEST_F(DamageModifierTest, FireDrainsTheLifeOfItsSecondsAtAnyFrameRate) {
  for (int fps : {30, 120}) {
    SCOPED_TRACE(fps);
    // A new character for each rate starts again at 100 life, and Run plays it through C. Sense()
    // still reads the character from SetUp, whose multiplier stays 1.
    CTestCharacter* c = C = MakeCharacter(Hero, "burning");
    gLife.clear();
    double t = 10;
    Now(t);
    c->StartDamageEffect(CDamageModifier::kFire, 10, 3);
    EXPECT_EQ(c->DamageLook, CDamageModifier::LOOK_BURNING);
    // Runs past the end at 3 seconds: 10 a second for 3 seconds takes 30 of the 100, whatever the
    // rate.
    Run(t, 3.2, fps);
    EXPECT_NEAR(Life(c), 70, 0.5);
    EXPECT_EQ(gLife, (std::vector<std::string>{"start 3", "stop 3 1"}));
    EXPECT_EQ(c->DamageLook, 0);
  }
}

TEST_F(DamageModifierTest, EarthBurningDrainsOnlyOnTheGroundAndNoDrainGoesBelowZero) {
  double t = 10;
  C->OnGround = false;
  C->StartDamageEffect(CDamageModifier::kEarthBurning, 10, 5);
  Run(t, 1, 30);
  EXPECT_FLOAT_EQ(Life(C), 100) << "in the air";
  C->OnGround = true;
  Run(t, 1, 30);
  EXPECT_NEAR(Life(C), 90, 0.01);
  // The earth burning still runs beside the poison. One frame of this poison would take over
  // 33000, so the life must stop at exactly 0.
  C->StartDamageEffect(CDamageModifier::kPoison, 1e6f, 5);
  Run(t, 0.1, 30);
  EXPECT_EQ(Life(C), 0);
}

TEST_F(DamageModifierTest, ARestartMovesTheEndWithoutNewItemsAndAZeroDurationStopsNextFrame) {
  // Entries are parted by # and name a damage with its effect in brackets. Starting the poison
  // makes its own entry's item and leaves the fire's alone.
  Hero.Damage_effects = "Poison(sound)#Fire(flare)";
  double t = 10;
  C->StartDamageEffect(CDamageModifier::kPoison, 1, 2);
  CDamageModifier& poison = *C->DamageModifiers[CDamageModifier::kPoison];
  EXPECT_EQ(gMade, std::vector<std::string>{"sound"});
  EXPECT_EQ(poison.HasElements, 1);
  Run(t, 1, 30);
  C->StartDamageEffect(CDamageModifier::kPoison, 1, 5);
  EXPECT_EQ(gMade.size(), 1u) << "no items for an active modifier";
  // One second has run, so the time is 11: the end moves from 12 to 16, while the start stays at
  // 10.
  EXPECT_NEAR(poison.EndTime.TimeDifference(CGameTime::ZERO), t + 5, 1e-6);
  EXPECT_NEAR(poison.StartTime.TimeDifference(CGameTime::ZERO), 10, 1e-6);

  gLife.clear();
  C->StartDamageEffect(CDamageModifier::kStandard, 1, 0);
  // Played at the same game time as the start, so the modifier is still active although its
  // duration is zero; the single later frame below ends it.
  C->PlayDamageEffects();
  EXPECT_TRUE(C->DamageModifiers[0]->Active) << "the start's own frame";
  Run(t, 1.0 / 30, 30);
  EXPECT_FALSE(C->DamageModifiers[0]->Active);
  EXPECT_EQ(gLife, (std::vector<std::string>{"start 0", "stop 0 1"}));
}

TEST_F(DamageModifierTest, AFreezeParalysesWithItsCrystalThawsOnceInItsLastSecondAndFrees) {
  Hero.Damage_effects = "Defroze(sound)";
  double t = 10;
  C->CurrentMovementMode = MM_RUN;
  C->StartDamageEffect(CDamageModifier::kFreeze, 0, 5);
  EXPECT_EQ(C->CurrentMovementMode, MM_PARALYZED);
  EXPECT_TRUE(C->Paralyzed);
  EXPECT_EQ(gMade, std::vector<std::string>{"ice-crystal life = 5.000000"});
  EXPECT_EQ(C->DamageLook, CDamageModifier::LOOK_FROZEN);
  // Zero means not thawed yet; afterwards it holds the seconds from the start of the freeze to the
  // first frame that made the thaw's sound.
  double thawedAt = 0;
  Step = 0.1f;
  // Goes half a second past the end at 15, so that the thaw, the release and the cleared look all
  // fall within the loop.
  while (t < 15.5) {
    t += 0.1;
    At(t);
    C->PlayDamageEffects();
    if (!thawedAt && Made("sound")) thawedAt = t - 10;
  }
  EXPECT_EQ(Made("sound"), 1);
  EXPECT_GE(thawedAt, 4);
  EXPECT_LE(thawedAt, 5);
  EXPECT_FALSE(C->Paralyzed);
  EXPECT_EQ(C->DamageLook, 0);

  // A freeze whose character dies stops its elements and ends on the next check.
  C->StartDamageEffect(CDamageModifier::kFreeze, 0, 5);
  CDamageModifier& freeze = *C->DamageModifiers[CDamageModifier::kFreeze];
  ASSERT_FALSE(freeze.Elements.empty());
  C->Dead = 1;
  C->PlayDamageEffects();
  EXPECT_TRUE(freeze.Active);
  EXPECT_TRUE(freeze.Elements.empty()) << "its elements end at once and go";
  // One frame is enough, though the freeze had nearly all of its five seconds left.
  Run(t, 0.1, 10);
  EXPECT_FALSE(freeze.Active);
}

TEST_F(DamageModifierTest, SensesDrowningAndHypnosisSetAndClearTheirState) {
  double t = 10;
  C->StartDamageEffect(CDamageModifier::kBlindness, 0.5f, 1);
  EXPECT_FLOAT_EQ(C->GetBlindnessMultiplier(), 0.5f);
  Run(t, 1.1, 10);
  EXPECT_EQ(C->GetBlindnessMultiplier(), 1.0f);
  // The 6 is the modifier's number and the 1 is what Sense() returned inside the event: the
  // multiplier was reset before the script was called.
  EXPECT_EQ(gLife.back(), "stop 6 1") << "whole again before the event";

  C->StartDamageEffect(CDamageModifier::kDrowning, 0, 1);
  // Starting an active drowning again must not ask for the action a second time, hence the single
  // recorded call.
  C->StartDamageEffect(CDamageModifier::kDrowning, 0, 1);
  EXPECT_EQ(gCharacterCalls, std::vector<std::string>{"action " + std::to_string(AM_DROWNING)});
  Run(t, 1.1, 10);
  EXPECT_EQ(gCharacterCalls.back(), "action " + std::to_string(AM_FREE));

  C->CurrentMovementMode = MM_RUN;
  C->StartDamageEffect(CDamageModifier::kHypnosis, 0, 1);
  EXPECT_EQ(C->CurrentMovementMode, MM_HYPNOTISED);
  EXPECT_TRUE(C->Hypnotised);
  Run(t, 1.1, 10);
  EXPECT_FALSE(C->Hypnotised);
}

TEST_F(DamageModifierTest, TheLookChangesOnlyWhenItDiffersAndNoCommonsKeepsTheGlobalsOut) {
  Globals.Damage_effects = "Fire(flare)";
  Hero.Damage_effects = "Fire(sound)";
  double t = 10;
  C->StartDamageEffect(CDamageModifier::kFire, 0, 2);
  // The template's own effect comes first, then the one from the global settings.
  EXPECT_EQ(gMade, (std::vector<std::string>{"sound", "flare"}));
  Run(t, 1, 10);
  C->StartDamageEffect(CDamageModifier::kFire, 0, 4);
  // The restart at 11 keeps the burning look, so its start stays at 10 and just its end follows
  // the modifier.
  EXPECT_NEAR(C->DamageLookStartTime.TimeDifference(CGameTime::ZERO), 10, 1e-6);
  EXPECT_EQ(C->DamageLookEndTime, C->DamageModifiers[CDamageModifier::kFire]->EndTime);

  CTestCharacterTemplate& other = Keep(new CTestCharacterTemplate("Other"));
  // The no-commons entry keeps the global flare from being added to this template's sound.
  other.Damage_effects = "Fire(no-commons)#Fire(sound)";
  gMade.clear();
  MakeCharacter(other, "other")->StartDamageEffect(CDamageModifier::kFire, 0, 2);
  EXPECT_EQ(gMade, std::vector<std::string>{"sound"});
}

class DamageModifierSaveTest : public DamageModifierTest {
 protected:
  std::string Path() const {
    // Named after the running test, so that the tests of this class do not share a file.
    return std::string(::testing::TempDir()) + "damage_modifier_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".chunks";
  }
  // Transfer serves both directions; the mode the file was opened in decides whether it writes or
  // reads. A failed ASSERT leaves this helper, not the test that called it.
  void Save(CDamageModifier& m) {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
    m.Transfer(file);
    ASSERT_TRUE(file.Close());
  }
  void Load(CDamageModifier& m) {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
    m.Transfer(file);
    file.Close();
  }
  // The file's bytes.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(Path().c_str(), "rb")) {
      // An int, not a byte, so that a 0xFF in the file is told apart from EOF.
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
      std::fclose(f);
    }
    return bytes;
  }
};

TEST_F(DamageModifierSaveTest, TheRecordHoldsItsFieldsInPlaceAndTheFreezeResumesWithItsTimeLeft) {
  double t = 10;
  C->StartDamageEffect(CDamageModifier::kFreeze, 0.25f, 5);
  Run(t, 2, 10);
  CDamageModifier& freeze = *C->DamageModifiers[CDamageModifier::kFreeze];
  Save(freeze);
  const std::vector<uint8_t> bytes = Bytes();
  const std::string text(bytes.begin(), bytes.end());
  size_t at = text.find("da_1");
  ASSERT_NE(at, std::string::npos);
  // The tag, then the size, then the payload.
  const uint8_t* record = bytes.data() + at + 8;
  // The last field is the 8-byte end time at offset 28, which brings the payload to 36 bytes.
  EXPECT_EQ(LoadU32(bytes.data() + at + 4), 36u);
  EXPECT_EQ(LoadI32(record + 4), CDamageModifier::kFreeze);
  EXPECT_EQ(LoadF32(record + 8), 0.25f);
  EXPECT_EQ(record[13], 1);
  for (int i : {14, 15, 16, 17, 18, 19}) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(int64_t(LoadU64(record + 20)), freeze.StartTime.Value);
  EXPECT_EQ(int64_t(LoadU64(record + 28)), freeze.EndTime.Value);
  size_t previous = at;
  for (const char* tag : {"trgC", "srcC", "trgP", "srcP", "pdef"}) {
    const size_t found = text.find(tag);
    EXPECT_GT(found, previous) << tag;
    previous = found;
  }

  // A new game loads it: the freeze resumes at the saved time with three seconds left.
  CTestCharacter* loaded = MakeCharacter(Hero, "loaded");
  gMade.clear();
  // Loading fills the modifier the new character already owns; RestartDamageEffects then brings
  // the effect back to life, with the crystal made for the time left (5 - 2 = 3).
  Load(*loaded->DamageModifiers[CDamageModifier::kFreeze]);
  loaded->RestartDamageEffects();
  CDamageModifier& resumed = *loaded->DamageModifiers[CDamageModifier::kFreeze];
  EXPECT_NEAR(resumed.EndTime.TimeDifference(CGameTime(gGlobalTimer.GetTime())), 3, 1e-3);
  EXPECT_EQ(gMade, std::vector<std::string>{"ice-crystal life = 3.000000"});
  EXPECT_TRUE(loaded->Paralyzed);
}

TEST_F(DamageModifierSaveTest, EndlessAndFarEndsRestartEndlessAndAWrongSizedRecordIsRefused) {
  CDamageModifier& blindness = *C->DamageModifiers[CDamageModifier::kBlindness];
  C->StartDamageEffect(CDamageModifier::kBlindness, 0.5f, INFINITY);
  const CGameTime now(gGlobalTimer.GetTime());
  // An infinite duration is stored as 2^31 seconds in ticks, a finite number that can be added to
  // the current time.
  const int64_t endless = CDamageModifier::DurationTicks(2147483648.0);
  EXPECT_EQ(blindness.EndTime.Value, now.Value + endless);
  // The endless length itself, the largest tick value and one tick past the endless length must
  // all restart as endless from now.
  for (int64_t end : {endless, INT64_MAX, endless + 1}) {
    blindness.EndTime = CGameTime(end);
    Save(blindness);
    CDamageModifier* fresh = CDamageModifier::Create(CDamageModifier::kBlindness);
    Load(*fresh);
    EXPECT_EQ(fresh->Multiplier, 0.5f) << "modi";
    // This modifier was made by itself and not by a character, so the test gives it its source
    // before the restart and deletes it afterwards.
    fresh->SetSource(C);
    fresh->Restart(now);
    EXPECT_EQ(fresh->EndTime.Value, now.Value + endless) << end;
    delete fresh;
  }
  // An end far in the past stops at once; NaN counts as no time.
  blindness.EndTime = CGameTime(INT64_MIN);
  blindness.Restart(now);
  EXPECT_LE(blindness.EndTime.Value, now.Value);
  C->StartDamageEffect(CDamageModifier::kDeafness, 0.5f, NAN);
  EXPECT_EQ(C->DamageModifiers[CDamageModifier::kDeafness]->EndTime, now);

  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
    uint8_t shorter[20] = {};
    // Offset 8 is where a full record keeps its value, so a record that was read in spite of its
    // 20 bytes would show up as a Value of 7.
    StoreF32(shorter + 8, 7);
    file.Item("da_1", shorter, 20);
    ASSERT_TRUE(file.Close());
  }
  CDamageModifier* fresh = CDamageModifier::Create(CDamageModifier::kPoison);
  // Drops the lines logged so far, so that the count below covers the load alone.
  Lines();
  Load(*fresh);
  int refusals = 0;
  for (const auto& line : TakeLines()) refusals += line.first == 1;
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(fresh->Value, 0);
  EXPECT_EQ(fresh->Active, 0);
  delete fresh;
}

}  // namespace
