// The event-name dictionary: the reserved codes, how names are told apart, and the use counts.
#include <gtest/gtest.h>

#include <string>

#include "mesh/animation/EventNames.h"

namespace {

// Stored data and code can both rely on these numbers, so the order of the reserved names must not
// change. The thirteen entries take codes 0 to 12.
TEST(EventNamesTest, ReservedNamesHaveTheirFixedCodesAndGlobals) {
  const struct {
    const char* name;
    int32_t code;
    const int32_t* global;
  } reserved[] = {
      {"NONE", 0, &gEventNone},
      {"DEATH", 1, &gEventDeath},
      {"!PICKUP", 2, &gEventPickup},
      {"!ACTION", 3, &gEventAction},
      {"!ATTACK", 4, &gEventAttack},
      {"!SFX-WEAPON-SHOW", 5, &gEventSfxWeaponShow},
      {"!SFX-WEAPON-HIDE", 6, &gEventSfxWeaponHide},
      {"SFX-PHASE-0", 7, &gEventSfxPhase[0]},
      {"SFX-PHASE-1", 8, &gEventSfxPhase[1]},
      {"SFX-PHASE-2", 9, &gEventSfxPhase[2]},
      {"SFX-PHASE-3", 10, &gEventSfxPhase[3]},
      {"!DLGANIMEND", 11, &gEventDialogAnimEnd},
      {"LUA-CALL", 12, &gEventLuaCall},
  };
  for (const auto& entry : reserved) {
    EXPECT_EQ(*entry.global, entry.code) << entry.name;
    // This goes through the program-wide dictionary and raises its use counts. The other tests
    // make dictionaries of their own, so their codes and counts do not depend on which test ran
    // first.
    EXPECT_EQ(GetEventCode(entry.name), entry.code) << entry.name;
    EXPECT_STREQ(gEventNames.GetName(entry.code), entry.name);
  }
}

TEST(EventNamesTest, BlankNamesAreNoneAndOtherNamesAreExact) {
  CEventNames names;
  EXPECT_EQ(names.GetCode(""), 0);
  EXPECT_EQ(names.GetCode("   "), 0);
  EXPECT_EQ(names.GetCode(nullptr), 0);
  EXPECT_EQ(names.GetCode("NONE"), 0);
  // The thirteen reserved names are there from construction; blank, null and "NONE" requests all
  // end at code 0 without an entry.
  EXPECT_EQ(names.GetCount(), 13);  // nothing added for them

  EXPECT_EQ(names.GetCode("!ATTACK"), 4);
  const int32_t lower = names.GetCode("!attack");
  EXPECT_EQ(lower, 13);  // the first name after the reserved ones; case counts
  const int32_t padded = names.GetCode("  X");
  EXPECT_EQ(padded, 14);
  EXPECT_NE(names.GetCode("X"), padded);  // leading blanks are part of the name
  EXPECT_STREQ(names.GetName(padded), "  X");
  EXPECT_STREQ(names.GetName(4), "!ATTACK");
  // A code outside the table, above or below, gives an empty text and not a null pointer.
  EXPECT_STREQ(names.GetName(99), "");
  EXPECT_STREQ(names.GetName(-1), "");
}

TEST(EventNamesTest, ANewNameIsCountedTwiceAndEachLaterRequestOnce) {
  CEventNames names;
  const int32_t code = names.GetCode("OPEN-DOOR");
  EXPECT_EQ(names.GetUseCount(code), 2);
  EXPECT_EQ(names.GetCode("OPEN-DOOR"), code);
  EXPECT_EQ(names.GetCode("OPEN-DOOR"), code);
  // Two for the first request and one for each of the two repeats: 2 + 1 + 1 = 4.
  EXPECT_EQ(names.GetUseCount(code), 4);
  // "NONE" is never counted.
  const int32_t before = names.GetUseCount(0);
  names.GetCode("NONE");
  EXPECT_EQ(names.GetUseCount(0), before);
}

TEST(EventNamesTest, ManyNamesKeepTheirCodesAndTextsAsThePoolGrows) {
  CEventNames names;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "EVENT-" + std::to_string(i);
    // Codes are handed out in sequence after the reserved ones, so name i gets 13 + i.
    ASSERT_EQ(names.GetCode(name.c_str()), 13 + i);
  }
  // The second pass runs after all growth is over. It checks both directions, code to text and
  // text to code, on every 97th name; a text lost or moved without its entry following would show
  // here.
  for (int i = 0; i < 2000; i += 97) {
    const std::string name = "EVENT-" + std::to_string(i);
    EXPECT_STREQ(names.GetName(13 + i), name.c_str());
    EXPECT_EQ(names.GetCode(name.c_str()), 13 + i);
  }
}

}  // namespace
