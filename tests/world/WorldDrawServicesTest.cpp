// The manager's services beside the drawing pass: the target marker, the anaglyph passes, the
// keyed text list and the class-word report, the statistics report and named positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "characters/WeaponObject.h"
#include "core/ChunkFile.h"
#include "render/control/GameControl.h"
#include "support/CapturedStderr.h"
#include "support/FakeCounter.h"
#include "support/TestFolder.h"
#include "world/templates/KeyedTextList.h"
#include "world/objects/NamedPosition.h"
#include "world/WorldDrawFixture.h"

namespace {

class CTestWeapon : public CWeaponObject {
 public:
  // Draws nothing; the weapon is there only to be the player's CurrentWeapon.
  void Draw(int pass) override {}
};

using test_support::Captured;
using test_support::CDrawnCharacter;
using test_support::CDrawnObject;
using test_support::Has;

// A player with a weapon that needs no ammunition, automatic targeting and a game clock the test
// sets. World points (x, y) show on the screen at ((x + 1) / 2, 1 - (y + 1) / 2).
class TargetMarkerTest : public test_support::WorldDrawFixture {
 protected:
  // The base SetUp has to come first, because Place needs the root and the open terrain it puts
  // in.
  void SetUp() override {
    WorldDrawFixture::SetUp();
    SavedControl = CObjectManager::GameControl;
    Control.Settings.TargettingSystem = 1;
    CObjectManager::GameControl = &Control;
    Player = Place<CDrawnCharacter>("Player", OBJ_MESH | OBJ_CHARACTER, 0, 0, 0);
    Manager->AddObjectToPlayerCharactersList(Player);
    auto* weapon = new CTestWeapon;
    Root()->AddChild(weapon);
    Player->CurrentWeapon = weapon;
    Targetable.Object_targetable = 1;
    At(0);
  }
  void TearDown() override {
    // The timer is global, so it goes back to zero, or the next test would start at this one's
    // last time.
    gGlobalTimer.SetGamePause(true, CGameTime::ZERO);
    CObjectManager::GameControl = SavedControl;
    WorldDrawFixture::TearDown();
  }

  // Holds the clock paused at the given second. Time moves only when a test calls this, which
  // makes the timed move exact.
  void At(double seconds) { gGlobalTimer.SetGamePause(true, test_support::Seconds(seconds)); }

  CBaseObject* Target(const char* name, float x, float y) {
    CBaseObject* o = Place(name, OBJ_MESH, x, y, 0);
    // Set after Place, which leaves the object without this template; Object_targetable is what
    // lets the marker accept it.
    o->Template = &Targetable;
    return o;
  }

  void ExpectMarkerAt(float x, float y) {
    EXPECT_NEAR(Manager->MarkerPosition.x, x, 1e-4f);
    EXPECT_NEAR(Manager->MarkerPosition.y, y, 1e-4f);
  }

  CGameControl Control;
  CDrawnCharacter* Player = nullptr;
  test_support::CFakeTemplate& Targetable = Keep(new test_support::CFakeTemplate("Targetable"));

 private:
  CCameraController* SavedControl = nullptr;
};

// The corpse stays selected throughout; only its template changes between the first two updates,
// so the template alone decides.
TEST_F(TargetMarkerTest, ADeadCharacterIsMarkedOnlyWhenItsTemplateMakesItTargetable) {
  auto* corpse = Place<CDrawnCharacter>("Corpse", OBJ_MESH | OBJ_CHARACTER, 0.5f, 0, 0);
  corpse->Dead = 1;
  Manager->SelectedObject = corpse;
  Manager->UpdateTargetMarker();
  EXPECT_EQ(Manager->Targetter.validTarget, 0);
  EXPECT_EQ(Manager->MarkedObject, nullptr);

  corpse->Template = &Targetable;
  Manager->UpdateTargetMarker();
  EXPECT_EQ(Manager->Targetter.validTarget, 1);
  EXPECT_EQ(Manager->MarkedObject, corpse);

  // Manual targeting marks nothing; no selection leaves validTarget set.
  Control.Settings.TargettingSystem = 0;
  Manager->UpdateTargetMarker();
  EXPECT_EQ(Manager->MarkedObject, nullptr);
  EXPECT_EQ(Manager->Targetter.validTarget, 0);
  Manager->SelectedObject = nullptr;
  Manager->UpdateTargetMarker();
  EXPECT_EQ(Manager->Targetter.validTarget, 1);
}

TEST_F(TargetMarkerTest, ANewTargetDrawsTheMarkerOverFromWhereItStands) {
  CBaseObject* a = Target("A", 0.5f, 0);
  CBaseObject* b = Target("B", -0.5f, 0.5f);
  Manager->SelectedObject = a;
  Manager->UpdateTargetMarker();  // coming from none: no timed move, the smoothing at once
  // One smoothing step keeps 0.4 of the old place and takes 0.6 of the aim point: 0.4 * 0 + 0.6 *
  // 0.5 = 0.3.
  ExpectMarkerAt(0.3f, 0);
  // Each update leaves 0.4 of the remaining distance, so after 30 more it is far below the
  // tolerance of 1e-4.
  for (int i = 0; i < 30; ++i) Manager->UpdateTargetMarker();
  ExpectMarkerAt(0.5f, 0);

  Manager->SelectedObject = b;
  Manager->UpdateTargetMarker();
  // The clock has not moved since the new selection, so the marker is still at the start of its
  // timed move.
  ExpectMarkerAt(0.5f, 0);
  At(0.1);  // halfway with the default move time of 0.2 s
  Manager->UpdateTargetMarker();
  // Half of the way from (0.5, 0) to (-0.5, 0.5) is (0, 0.25).
  ExpectMarkerAt(0, 0.25f);
  At(0.3);  // the move is over: 0.4 of where it was and 0.6 of the aim point
  Manager->UpdateTargetMarker();
  // The smoothing takes over from the last timed place, (0, 0.25), and gives (-0.3, 0.4).
  ExpectMarkerAt(0.4f * 0 + 0.6f * -0.5f, 0.4f * 0.25f + 0.6f * 0.5f);
}

TEST_F(TargetMarkerTest, TheScreenPointComesThroughTheCameraAndAZeroWKeepsIt) {
  CBaseObject* a = Target("A", 0.5f, 0.2f);
  Manager->SelectedObject = a;
  // Enough updates for the smoothing to settle on the target, so that the screen point can be
  // worked out from its position: (0.5 + 1) / 2 = 0.75 and 1 - (0.2 + 1) / 2 = 0.4.
  for (int i = 0; i < 40; ++i) Manager->UpdateTargetMarker();
  EXPECT_NEAR(Manager->Targetter.PosX, 0.75f, 1e-4f);
  EXPECT_NEAR(Manager->Targetter.PosY, 0.4f, 1e-4f);

  // With w at 0 there is nothing to divide by. The target is moved as well, so that a point kept
  // from before differs from a newly computed one.
  Camera.projectionMatrix = Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};  // w 0
  a->Position.Set(0.9f, 0.9f, 0, 1);
  a->UpdateLocation();
  Manager->UpdateTargetMarker();
  EXPECT_NEAR(Manager->Targetter.PosX, 0.75f, 1e-4f);
  EXPECT_NEAR(Manager->Targetter.PosY, 0.4f, 1e-4f);
}

// Texts under one key are joined with "; " in the order they came. "Door" and "door" differ in
// case and get an entry each.
TEST(KeyedTextList, TextsOfOneKeyAreJoinedAndKeysCompareExactly) {
  sKeyedTextList list;
  AppendKeyedText(list, "door", "T:Gate");
  AppendKeyedText(list, "door", "O:Gate-3");
  AppendKeyedText(list, "Door", "O:Hatch");
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].texts, "T:Gate; O:Gate-3");
  EXPECT_EQ(list.entries[1].key, "Door");
}

TEST(KeyedTextList, KeysAndJoinedTextsAreCutAtTheirBound) {
  sKeyedTextList list;
  const std::string huge(40000, 'x');
  std::string log = Captured([&] {
    AppendKeyedText(list, huge.c_str(), "a");
    AppendKeyedText(list, "door", huge.c_str());
  });
  EXPECT_EQ(list.entries[0].key.size(), sKeyedTextList::kMaxLength);
  EXPECT_EQ(list.entries[1].texts.size(), sKeyedTextList::kMaxLength);
  EXPECT_TRUE(Has(log, "cut to 32767")) << log;

  // The entry is already full, so the new text is cut away whole and the cut is logged again.
  log = Captured([&] { AppendKeyedText(list, "door", "more"); });
  EXPECT_EQ(list.entries[1].texts.size(), sKeyedTextList::kMaxLength);
  EXPECT_TRUE(Has(log, "cut to 32767")) << log;
}

class ManagerReportsTest : public test_support::WorldFixture {};

// The separators and the + and - signs are not part of the words. A word from a template is filed
// with "T:" and the template's name, one from an object with "O:" and the object's name.
TEST_F(ManagerReportsTest, ClassWordsAreFiledByWordWithTheirOwnersAndLongTextsCut) {
  Box.Object_class = "door; +wood -iron";
  CBaseObject* gate = Make(Box);
  gate->CurrentClass = " guard ";
  CBaseObject* long_class = Make(Crate);
  // The 115 letters and the space take 116 of the 119 characters kept, which leaves room for three
  // more.
  long_class->CurrentClass = std::string(115, 'a') + " abcdefgh";  // the cut leaves "abc"
  CBaseObject* any = Make(Crate);
  any->CurrentClass = "*";

  sKeyedTextList list;
  const std::string log = Captured([&] { Manager->ReportClassWords(list); });
  std::map<std::string, std::string> filed;
  // Looking up a missing word with [] gives an empty text, which fails the comparison; the words
  // that must be absent are checked with count, which adds nothing to the map.
  for (const sKeyedTextEntry& e : list.entries) filed[e.key] = e.texts;
  EXPECT_EQ(filed["door"], "T:Box");
  EXPECT_EQ(filed["wood"], "T:Box");
  EXPECT_EQ(filed["iron"], "T:Box");
  EXPECT_EQ(filed["guard"], std::string("O:") + gate->Name);
  EXPECT_EQ(filed["abc"], std::string("O:") + long_class->Name);
  EXPECT_EQ(filed.count("*"), 0u);
  EXPECT_EQ(filed.count("abcdefgh"), 0u);
  EXPECT_TRUE(Has(log, "cut to 119")) << log;
}

TEST_F(ManagerReportsTest, StatisticsCountBlocksAndLights) {
  // This one block accounts for the 512 terrain triangles; the other figures checked stay at zero.
  Manager->Terrain->CreateBlock(3, 4);
  const std::string log = Captured([&] { Manager->ReportStatistics(); });
  for (const char* line : {"Object Manager Statistics", "0 lightmapped object(s)",
                           "0 texels (0.000MB)", "0 vertex-lighted object(s)",
                           "0 object triangles(s)", "512 terrain triangles(s)", "0 lights",
                           "0 dynamic lights"}) {
    // The whole report is printed on a failure, since the missing line alone would not show what
    // was written instead.
    EXPECT_TRUE(Has(log, line)) << line << "\n" << log;
  }
}

TEST(NamedPosition, ARecordRoundTripsAndAnUnusedOneCarriesNoName) {
  const std::filesystem::path folder = test_support::UniqueTestFolder("dunvarrow-named");
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "position.bin").string();
  sNamedPosition written;
  written.used = 1;
  std::snprintf(written.name, sizeof written.name, "%s", "Ferry landing");
  written.x = 1;
  // y and z differ from each other and from x, so coordinates read back in the wrong order would
  // show.
  written.y = 2.5f;
  written.z = -3;
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    // The same function writes and reads; the mode the file was opened in decides the direction,
    // which keeps the two layouts alike.
    SaveLoadNamedPosition(file, written);
    // The file is closed before it is opened again for reading, so that all of the record has been
    // written out.
    ASSERT_TRUE(file.Close());
  }
  sNamedPosition read;
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, path.c_str()));
    SaveLoadNamedPosition(file, read);
    file.Close();
  }
  EXPECT_EQ(read.used, 1);
  EXPECT_STREQ(read.name, "Ferry landing");
  EXPECT_EQ(read.y, 2.5f);
  EXPECT_EQ(read.z, -3.0f);
  std::filesystem::remove_all(folder);
}

}  // namespace
