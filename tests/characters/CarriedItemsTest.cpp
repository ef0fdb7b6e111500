// The carried-items description: its reading, the chance roll over a section, the items of the
// s section spawned on the character, the d section's drops queued once per character, the p
// section handed over, the description's errors and the collecting form that loads templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "InventoryFixture.h"
#include "characters/CarriedItems.h"
#include "core/Random.h"

namespace {

using namespace test_support;

// Adds views of the two places where made items can turn up, the character's children and the
// scene root, and of the request queue that stands between a call and the item.
class CarriedItemsTest : public InventoryFixture {
 protected:
  // Carries out what is queued at the current game tick. Items of the d and p sections do not
  // exist as objects before this runs.
  void RunRequests() { Manager->ProcessRequests(CGameTime(CBaseObject::GetGameTicks())); }
  // The children of the character by template name.
  std::vector<std::string> Carried(CBaseObject* character) {
    std::vector<std::string> names;
    for (CBaseObject* c = character->objfirst; c; c = c->next)
      names.push_back(c->Template ? c->Template->Name : "?");
    return names;
  }
  // The items lying at the root (made by requests), by template name and count.
  std::vector<CItemObject*> Lying() {
    // Walks the root's direct children alone, so an item held by a character is not counted as
    // lying.
    std::vector<CItemObject*> items;
    for (CBaseObject* o = Manager->GetScene()->objfirst; o; o = o->next)
      if (auto* item = dynamic_cast<CItemObject*>(o)) items.push_back(item);
    return items;
  }
  int PendingCreations() {
    // Goes through the whole fixed request table, since free and used entries may be mixed; each
    // comparison adds 0 or 1.
    int n = 0;
    for (int i = 0; i < CObjectManager::kRequestCount; ++i)
      n += Manager->GetRequest(i).kind == sObjectRequest::CREATE;
    return n;
  }
};

TEST(CarriedItemsText, LinesSectionsAndEntriesAreRead) {
  // The separators are the two characters backslash and n, not line feeds. The one real line feed,
  // after #D, joins the heading and the potion entry into a single line of five tokens.
  const std::vector<CarriedItemsLine> lines =
      SplitCarriedItemsLines("ignored 5\\n#s\\nsword  100\t2\\n\\n#D\npotion 50 4 4\\nbroken\\n");
  ASSERT_EQ(lines.size(), 5u) << "empty lines vanish";
  EXPECT_EQ(lines[1], (CarriedItemsLine{"#s"}));
  EXPECT_EQ(lines[2], (CarriedItemsLine{"sword", "100", "2"}));
  EXPECT_EQ(lines[3], (CarriedItemsLine{"#D", "potion", "50", "4", "4"}))
      << "a real line feed only separates tokens";
  EXPECT_EQ(lines[4], (CarriedItemsLine{"broken"}));
  // The section letter comes back in lower case, or 0 when the letter is unknown or more than one
  // follows the hash sign.
  EXPECT_EQ(CarriedItemsSectionOf(lines[1]), 's');
  EXPECT_EQ(CarriedItemsSectionOf(CarriedItemsLine{"#p"}), 'p');
  EXPECT_EQ(CarriedItemsSectionOf(CarriedItemsLine{"#X"}), 0);
  EXPECT_EQ(CarriedItemsSectionOf(CarriedItemsLine{"#SS"}), 0);

  // The rows show the reading rules: a missing or zero count becomes 1 and a missing extra 0, a
  // negative count or extra makes the entry invalid, a negative chance does not, and numbers too
  // large for an int stop at its limits.
  struct sCase {
    CarriedItemsLine line;
    bool valid;
    int chance, count, extra;
  } cases[] = {
      {{"sword", "100", "2"}, true, 100, 2, 0},
      {{"sword", "30"}, true, 30, 1, 0},
      {{"sword", "30", "0"}, true, 30, 1, 0},
      {{"sword"}, false, 0, 1, 0},
      {{"sword", "30", "-1"}, false, 30, -1, 0},
      {{"sword", "30", "2", "-4"}, false, 30, 2, -4},
      {{"sword", "99999999999", "99999999999", "5"}, true, INT_MAX, INT_MAX, 5},
      {{"sword", "-99999999999"}, true, INT_MIN, 1, 0},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.line.size());
    const sCarriedItemEntry entry = ReadCarriedItemEntry(c.line);
    EXPECT_EQ(entry.valid, c.valid);
    // A line with a name alone has no chance to compare; count and extra are likewise compared for
    // valid entries alone.
    if (c.line.size() > 1) {
      EXPECT_EQ(entry.chance, c.chance);
    }
    if (c.valid) {
      EXPECT_EQ(entry.count, c.count);
      EXPECT_EQ(entry.extra, c.extra);
    }
  }
}

TEST(CarriedItemsText, TheNumberRunsFromHalfToTwiceHalfInWideArithmetic) {
  sCarriedItemEntry entry;
  // The rows fit half of count plus extra, rounded down, and up to the same again by the draw. For
  // 4+4 the half is 4, giving 4 at draw 0, 6 at 16384 and 8 at 32767. For 3+0 the half is 1, so
  // the top is 2, not 3. For 1+0 the half is 0, yet the result is 1. The last row's sum does not
  // fit 32 bits.
  struct sCase {
    int count, extra, draw;
    int64_t number;
  } cases[] = {
      {1, 0, 32767, 1},     {4, 4, 0, 4},   {4, 4, 32767, 8}, {4, 4, 16384, 6},
      {3, 0, 32767, 2},     {0 + 1, 1, 32767, 2},
      {INT_MAX, INT_MAX, 32767, 2 * int64_t(INT_MAX)},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + "+" + std::to_string(c.extra));
    entry.count = c.count;
    entry.extra = c.extra;
    EXPECT_EQ(CarriedItemsNumber(entry, c.draw), c.number);
  }
}

TEST_F(CarriedItemsTest, OneRollChoosesOneEntryOfTheSection) {
  // The chances stack into bands: sword takes rolls 0 to 29, crossbow 30 to 59, potion 60 to 99. A
  // roll of 45 leaves 15 after the sword, inside the crossbow's 30. Roll 100 falls past the last
  // band, and the d section's sword must not catch it.
  const char* text = "#S\\nsword 30\\ncrossbow 30\\npotion 40\\n#D\\nsword 100";
  struct sCase {
    int roll;
    std::vector<std::string> made;
  } cases[] = {{0, {"Sword"}}, {45, {"Crossbow"}}, {75, {"Potion"}}, {100, {}}};
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.roll);
    CInventoryCharacter* guard = MakeGuard();
    // The result is true even for the roll that makes nothing: false is kept for errors.
    ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(guard, text, 's', nullptr, c.roll));
    EXPECT_EQ(Carried(guard), c.made);
    // Without this the guards of earlier cases would stay in the scene.
    Manager->DeleteObject(guard);
  }
}

TEST_F(CarriedItemsTest, TheSpawnedItemStartsOnTheCharacterUnlessAGameStartRuns) {
  CInventoryCharacter* guard = MakeGuard();
  // Empties the notes gathered so far, so that the later comparison sees just what the spawn
  // caused.
  Notes();
  // 99 is the highest roll that still falls under a chance of 100.
  ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(guard, "#S\\nsword 100", 's', nullptr, 99));
  auto* sword = dynamic_cast<CWeaponObject*>(guard->objfirst);
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->CurrentBaseValue, float(Sword.Autoselect_value)) << "status 0 ran";
  EXPECT_NE(sword->FloatingEffect, nullptr) << "status 1 ran";
  EXPECT_TRUE(sword->flags & CItemObject::FLAG_CARRIED) << "its holder took it";
  EXPECT_EQ(Notes(), std::vector<std::string>{"? OnInit"});
  EXPECT_TRUE(Manager->IsOnTemporaryList(sword));

  // During a game start the start's own passes give the rest.
  CInventoryCharacter* other = MakeGuard("other");
  // Raised just around the creating call; the second sword therefore gets its first step but no
  // floating effect.
  Manager->BeginGameRunning = 1;
  ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(other, "#S\\nsword 100", 's', nullptr, 0));
  Manager->BeginGameRunning = 0;
  auto* second = dynamic_cast<CWeaponObject*>(other->objfirst);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FloatingEffect, nullptr) << "no status 1 yet";
  EXPECT_TRUE(Manager->IsOnUpdateList(second)) << "status -3 ran";
  EXPECT_TRUE(Notes().empty());
}

TEST_F(CarriedItemsTest, DeathDropsAreQueuedOncePerCharacter) {
  const char* text = "#D\\npotion 50 4 4";
  CInventoryCharacter* guard = MakeGuard();
  guard->SetPosition(Vector(4000, 0, 4000, 1));
  guard->UpdateLocation();
  // The roll must be below the chance: 49 is under 50 and drops the potion, while 50 further down
  // does not.
  ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(guard, text, 'd', nullptr, 49));
  EXPECT_EQ(PendingCreations(), 1);
  EXPECT_TRUE(guard->DeathItemsCreated);
  // Roll 0 would choose the potion again; DeathItemsCreated stops it, and the call still reports
  // success.
  ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(guard, text, 'd', nullptr, 0));
  EXPECT_EQ(PendingCreations(), 1) << "a second death makes nothing more";

  Notes();
  RunRequests();
  std::vector<CItemObject*> dropped = Lying();
  ASSERT_EQ(dropped.size(), 1u);
  // Count 4 and extra 4 have a half of 4, so the number lies between 4 and 8 whatever is drawn.
  EXPECT_GE(dropped[0]->Item_count, 4);
  EXPECT_LE(dropped[0]->Item_count, 8);
  EXPECT_EQ(dropped[0]->CarryPlace, 8);
  EXPECT_FALSE(dropped[0]->flags & CItemObject::FLAG_CARRIED);
  const std::vector<std::string> notes = Notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(), "? OnInitInGame 1"), notes.end());

  // A roll at the chance makes nothing.
  CInventoryCharacter* lucky = MakeGuard("lucky");
  ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(lucky, text, 'd', nullptr, 50));
  EXPECT_EQ(PendingCreations(), 0);
}

TEST_F(CarriedItemsTest, HandedOverItemsReachTheirHolder) {
  CInventoryCharacter* guard = MakeGuard();
  ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(guard, "#P\\npotion 100 3", 'p', nullptr, 0));
  // Unlike the s section, which puts the item on the character during the call, this one queues
  // it; the guard has no item until the requests run.
  ASSERT_EQ(PendingCreations(), 1);
  Notes();
  RunRequests();
  auto* potion = dynamic_cast<CItemObject*>(guard->objfirst);
  ASSERT_NE(potion, nullptr);
  // Count 3 without extra has a half of 1, so one or two potions arrive, never three.
  EXPECT_GE(potion->Item_count, 1);
  EXPECT_LE(potion->Item_count, 2);
  EXPECT_EQ(potion->CarryPlace, 9);
  EXPECT_TRUE(potion->flags & CItemObject::FLAG_CARRIED);
  const std::vector<std::string> notes = Notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(), "? OnInitInGame 2"), notes.end());
}

TEST_F(CarriedItemsTest, BadDescriptionsStopWithAnErrorAndKeepWhatWasQueued) {
  CInventoryCharacter* guard = MakeGuard();
  // In the second row roll 50 passes over the potion's 10 and lands on the sword, which is queued;
  // the broken line then ends the reading with false, but the request stays. In the last row 70 is
  // past the unknown entry's 50, so its template is not looked up.
  struct sCase {
    const char* text;
    int roll;
    const char* error;
    int queued;
  } cases[] = {
      {"#P\\npotion", 0, "Bad carried items description in template guard", 0},
      {"#P\\npotion 10\\n#P\\nsword 100\\n#P\\nbroken", 50,
       "Bad carried items description in template guard", 1},
      {"#P\\npotion 50 -2", 0, "Bad carried items description in template guard", 0},
      {"#P\\nnothing 100", 0,
       "Bad carried items description in template guard: cannot find template nothing", 0},
      {"#P\\nnothing 50\\npotion 50", 70, nullptr, 1},  // the unknown entry is never chosen
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Works off what the case before queued, so that the count below belongs to this case; the
    // next line empties the log for the same reason.
    RunRequests();
    Lines();
    EXPECT_EQ(CBaseCharacterObject::CreateCarriedItems(guard, c.text, 'p', nullptr, c.roll),
              c.error == nullptr);
    EXPECT_EQ(PendingCreations(), c.queued);
    std::vector<std::string> lines = Lines();
    if (c.error) {
      ASSERT_EQ(lines.size(), 1u);
      // A prefix test: rfind starting at 0 can match at the front only, so longer messages pass as
      // well.
      EXPECT_EQ(lines[0].rfind(c.error, 0), 0u) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST_F(CarriedItemsTest, CollectingListsEveryEntryOfTheSectionQuietly) {
  // Passing a list changes the call's job: chances and the roll no longer matter, entries with
  // chance 0 are listed too, nothing is queued, and no character is needed.
  Dynarray<int> slots;
  ASSERT_TRUE(CBaseCharacterObject::CreateCarriedItems(
      nullptr, "#S\\nsword 0\\ncrossbow 0\\n#D\\npotion 100", 's', &slots, 99));
  ASSERT_EQ(slots.count, 2);
  EXPECT_EQ(slots[0], Sword.SlotIndex);
  EXPECT_EQ(slots[1], Bow.SlotIndex);
  EXPECT_EQ(PendingCreations(), 0);

  Lines();
  slots.Clear();
  EXPECT_FALSE(CBaseCharacterObject::CreateCarriedItems(nullptr, "#D\\npotion 5\\nghost 5", 'd',
                                                        &slots, 0));
  EXPECT_EQ(slots.count, 1) << "what came before the error is kept";
  EXPECT_TRUE(Lines().empty()) << "no character, no message";
  // Nothing is drawn for an empty description.
  RandomSetSeed(RANDOM_VISUAL, 7);
  // The roll is left to its default here. The seed still being 7 shows that the empty text took no
  // number from the visual stream.
  EXPECT_TRUE(CBaseCharacterObject::CreateCarriedItems(nullptr, "", 's', &slots));
  EXPECT_EQ(gRandomSeeds[RANDOM_VISUAL], 7u);
}

}  // namespace
