// Item and weapon-module objects: visibility by the withheld and carried bits and the carry
// place, the effects and script events of taking and dropping, floating above the ground after a
// teleport, the game-start statuses, modules leaving the weapons that loaded them, and the items'
// saved state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/math/MathTestSupport.h"
#include "SavedWorld.h"
#include "core/ChunkFile.h"
#include "world/ItemFixture.h"

namespace {

using namespace test_support;

// Runs on the item fixture's world, whose manager, script host and effect log are set up anew for
// each test. The tests set an item's flags and fields by hand and call its handlers directly, so
// each one isolates a single decision. Script events are then read from gLife and effect calls
// from Effects().
class ItemObjectTest : public ItemFixture {
 protected:
  // Swapping with an empty vector hands over the calls recorded since the last query and leaves
  // the log empty. Tests therefore also call it just to discard what their setup caused.
  std::vector<std::string> Effects() {
    std::vector<std::string> calls;
    calls.swap(gEffectCalls);
    return calls;
  }
};

TEST_F(ItemObjectTest, CarriedItemsShowOnlyInThePlacesThatShowThem) {
  CBaseCharacterObject* hero = MakeCharacter("hero");
  // The hero is the parent, but the carried bit is still clear. The first check shows that having
  // a character as parent is not enough for the carry place to hide the item.
  CItemObject* item = MakeItem(Potion, "flask", hero);
  item->Always_visible = 1;
  const Matrix view{};
  EXPECT_FALSE(item->IsInHiddenBranch()) << "lying free, it is the parent's answer";

  item->flags = CItemObject::FLAG_CARRIED;
  struct sPlace {
    int32_t place;
    bool shown;
  } places[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {5, true}, {6, true}, {7, false}};
  // Places 2, 3, 5 and 6 show the item. Both visibility queries are checked for hidden places,
  // because each must refuse by itself.
  for (const sPlace& p : places) {
    item->CarryPlace = p.place;
    EXPECT_EQ(item->IsInHiddenBranch(), !p.shown) << p.place;
    if (!p.shown) {
      EXPECT_FALSE(item->IsVisible(10, 0)) << p.place;
      EXPECT_FALSE(item->IsVisibleIn(view)) << p.place;
    } else {
      // In a shown place the item adds no verdict of its own, so the expected value is whatever
      // the mesh class answers rather than a fixed true.
      EXPECT_EQ(item->IsVisible(10, 0), item->CMeshObject::IsVisible(10, 0)) << p.place;
    }
  }
  EXPECT_FALSE(item->IsMeshObject());

  // The backpack and back into the hand.
  item->GoToBackpack();
  EXPECT_EQ(item->CarryPlace, CItemObject::PLACE_BACKPACK);
  EXPECT_TRUE(item->IsInHiddenBranch());
  item->GoToHand();
  EXPECT_EQ(item->CarryPlace, CItemObject::PLACE_HAND);
  EXPECT_FALSE(item->IsInHiddenBranch());

  // Withheld, even in the hand.
  item->flags |= CItemObject::FLAG_WITHHELD;
  // The carried bit and the hand place are both still set, so only the withheld bit can turn the
  // answer from shown to hidden.
  EXPECT_TRUE(item->IsInHiddenBranch());
  EXPECT_FALSE(item->IsVisible(10, 0));

  // Outside a character the carry place stays.
  CItemObject* loose = MakeItem(Potion, "loose");
  loose->GoToHand();
  EXPECT_EQ(loose->CarryPlace, 0);
  EXPECT_TRUE(loose->IsMeshObject());
}

TEST_F(ItemObjectTest, TakingAndDroppingPlayTheirEffectsAndRaiseTheirEvents) {
  CBaseCharacterObject* hero = MakeCharacter("hero");
  CItemObject* item = MakeItem(Potion, "flask", hero);
  // Before status 1 there are no effect players: nothing plays, nothing breaks.
  item->flags = CItemObject::FLAG_CARRIED;
  // The call has to cope with null effect players, and the script event must be raised even when
  // no effect can play.
  item->OnPickedUp(hero, false);
  EXPECT_TRUE(Effects().empty());
  EXPECT_EQ(gLife, std::vector<std::string>{"OnPickedUp"});

  item->OnStatus(0, 1, 1);  // the players, as a loaded item gets them
  gLife.clear();
  item->OnPickedUp(hero, false);
  // The taken effect starts before the floater is stopped. A stop is logged even though the
  // floater was never started here, and the log gives no name for it.
  EXPECT_EQ(Effects(), (std::vector<std::string>{"Item-taken flask", "stop"}));
  EXPECT_EQ(gLife, std::vector<std::string>{"OnPickedUp"});

  gLife.clear();
  item->flags = 0;
  // This is the same call with the same character. The cleared carried bit alone turns it into a
  // drop, so callers must update the flags before calling.
  item->OnPickedUp(hero, false);
  EXPECT_EQ(Effects(), (std::vector<std::string>{"Item-drop flask", "Item-floater flask"}));
  EXPECT_EQ(gLife, std::vector<std::string>{"OnDropped"});
  EXPECT_STREQ(item->FloatingEffect->Name, "Item-floater");
  EXPECT_TRUE(item->FloatingEffect->Started);

  // After loading, PostInit brings the effects in line without events.
  gLife.clear();
  item->flags = CItemObject::FLAG_CARRIED;
  // Only the floater's stop may appear. A taken effect or a script event here would replay the
  // pick-up each time a game is loaded.
  item->PostInit(0);
  EXPECT_EQ(Effects(), std::vector<std::string>{"stop"});
  EXPECT_TRUE(gLife.empty());
}

TEST_F(ItemObjectTest, AScriptDeletingTheItemOnItsEventEndsTheCall) {
  // Replaces the fixture's handler before the item is dropped. The drop effect, the event and the
  // floater come in that order, so the deletion falls between the two effects.
  gLua.DoString("function Potion:OnDropped(who) Record('OnDropped') DeleteObject(self) end");
  CItemObject* item = MakeItem(Potion, "flask");
  item->OnStatus(0, 1, 1);
  Effects();
  // After this call the item pointer must not be used, as the script has asked for the item's
  // deletion. No character is passed, which a drop has to accept.
  item->OnPickedUp(nullptr, false);
  EXPECT_EQ(gLife, std::vector<std::string>{"OnDropped"});
  EXPECT_EQ(Effects(), std::vector<std::string>{"Item-drop flask"}) << "no floater on a dead item";
}

TEST_F(ItemObjectTest, TeleportFloatsTheItemAboveTheGround) {
  CSlopedGround ground;
  // The manager only borrows this local ground. The fixture's TearDown puts the manager's own map
  // back before the world is taken down.
  Manager->FreeSpaceMap = &ground;
  CItemObject* item = MakeItem(Potion, "flask");
  item->OnStatus(0, 1, 1);
  Effects();

  for (float x : {1000.0f, 3000.0f}) {
    // The height of 999 is replaced: at x 1000 the ground is 100 and the item ends at 110, at x
    // 3000 it ends at 310. Each move stops the floater and starts it again at the new place.
    item->TeleportV(Vector(x, 999, 2000), Vector(0, 0, 0), 0);
    EXPECT_NEAR(item->Position.y, x / 10 + 10, 1e-3f) << "the floating height above the ground";
    EXPECT_NEAR(ground.asked.back().y, 1000, 1e-3f) << "asked one above the place";
  }
  EXPECT_EQ(Effects(), (std::vector<std::string>{"stop", "Item-floater flask", "stop",
                                                  "Item-floater flask"}));

  // Over no ground the item keeps the height it was given.
  item->TeleportV(Vector(7000, 321, 2000), Vector(0, 0, 0), 0);
  // At x 7000 the ground answers -FLT_MAX. Adding the floating height to that would throw the item
  // far below the world, so the answer must be recognised as no ground.
  EXPECT_NEAR(item->Position.y, 321, 1e-3f);

  // Under a parent the ground is looked up at the world place and the height set in its terms.
  CBaseObject* shelf = Spawn(Potion, "shelf");
  shelf->SetPosition(Vector(2000, 50, 2000));
  CItemObject* child = MakeItem(Potion, "child", shelf);
  child->TeleportV(Vector(100, 0, 0), Vector(0, 0, 0), 0);
  // The shelf at x 2000 and the local x 100 give world x 2100, where the ground is 210. The item
  // floats at 220 in the world, which is 170 above the shelf's own height of 50.
  EXPECT_NEAR(child->renderMatrix[3].y, 2100 / 10 + 10, 1e-3f);
  EXPECT_NEAR(child->Position.y, 2100 / 10 + 10 - 50, 1e-3f);
}

TEST_F(ItemObjectTest, GameStartSetsTheItemUp) {
  Potion.Autoselect_value = 250;
  Potion.Armor_multipliers_value.data[3] = 2.5f;
  Potion.Item_initializer = "#P 0 small 0 1 0 ";
  CItemObject* item = MakeItem(Potion, "flask");
  item->flags = CItemObject::FLAG_CARRIED;
  // Status 0 takes the starting values from the template, so the template fields above have to be
  // set before it. It also runs the initializer, whose single entry leaves "small " with its
  // trailing blank.
  item->OnStatus(0, 0, 0);
  EXPECT_EQ(item->CurrentBaseValue, 250.0f);
  ASSERT_EQ(item->Armor_multipliers_value.count, Potion.Armor_multipliers_value.count);
  EXPECT_EQ(item->Armor_multipliers_value.data[3], 2.5f);
  EXPECT_EQ(item->Armor_multipliers_time.data[10], 1.0f);
  EXPECT_EQ(item->InitializerResult, "small ");

  // Status 1 outside a character: no longer carried, set onto the ground.
  CSlopedGround ground;
  Manager->FreeSpaceMap = &ground;
  item->SetPosition(Vector(1500, 0, 1500));
  // The ground must be in place before status 1, which looks it up: at x 1500 it is 150, plus 10
  // for floating.
  item->OnStatus(0, 1, 0);
  EXPECT_EQ(item->flags & CItemObject::FLAG_CARRIED, 0u);
  EXPECT_NEAR(item->Position.y, 160, 1e-3f);
  EXPECT_NE(item->FloatingEffect, nullptr);
  EXPECT_NE(item->TakeDropEffect, nullptr);
  // Leaving the scene must undo what entering it set up, both the effect players and the entry on
  // the manager's items list.
  item->RemoveFromScene();
  EXPECT_EQ(item->FloatingEffect, nullptr);
  EXPECT_FALSE(Manager->IsOnItemsList(item));
}

TEST_F(ItemObjectTest, ModulesLeaveTheWeaponsThatLoadedThem) {
  Bolts.Size = 12;
  CBaseCharacterObject* hero = MakeCharacter("hero");
  auto* bow = MakeItem<CWeaponObject>(Crossbow, "bow", hero);
  auto* quiver = MakeItem<CWeaponModuleObject>(Bolts, "quiver", hero);
  ASSERT_NE(bow, nullptr);
  ASSERT_NE(quiver, nullptr);
  // The value -1 marks a module that has not been filled yet. Status 0 replaces it with the
  // template's size.
  EXPECT_EQ(quiver->CurrentBullets, -1);
  quiver->OnStatus(0, 0, 0);
  EXPECT_EQ(quiver->CurrentBullets, 12) << "a new module is full";
  EXPECT_EQ(quiver->GetGroupValue(), 12);

  // Still carried: the weapon keeps it; dropped: the weapon lets go.
  bow->CurrentAmmo = quiver;
  quiver->flags = CItemObject::FLAG_CARRIED;
  quiver->OnPickedUp(hero, true);
  EXPECT_EQ(bow->CurrentAmmo, quiver);
  quiver->flags = 0;
  quiver->OnPickedUp(hero, true);
  EXPECT_EQ(bow->CurrentAmmo, nullptr);

  // Deleted while loaded.
  bow->CurrentAmmo = quiver;
  // The weapon holds a plain pointer to the module, so deletion has to clear it or the weapon
  // would point at a dead object.
  Manager->DeleteObject(quiver);
  EXPECT_EQ(bow->CurrentAmmo, nullptr);
}

TEST_F(ItemObjectTest, ItemsWeaponsAndModulesRoundTrip) {
  CItemObject* item = MakeItem(Potion, "flask");
  // Each field gets a value unlike its default, so one that is skipped on saving or loading shows
  // up.
  item->InitializerResult = "large ";
  item->Item_count = 3;
  item->flags = CItemObject::FLAG_WITHHELD;
  item->CurrentBaseValue = 42;
  item->CarryPlace = 5;
  auto* bow = MakeItem<CWeaponObject>(Crossbow, "bow");
  bow->CarryPlace = 2;
  auto* quiver = MakeItem<CWeaponModuleObject>(Bolts, "quiver");
  quiver->CurrentBullets = 7;

  CSavedWorld saved("items");
  saved.Save(*Manager);
  saved.Load(Manager);
  // Objects are looked up by name after loading, because the pointers above belong to the world as
  // it was before.
  auto* flask = dynamic_cast<CItemObject*>(Manager->FindObjectByName("flask"));
  ASSERT_NE(flask, nullptr);
  EXPECT_EQ(flask->InitializerResult, "large ");
  EXPECT_EQ(flask->Item_count, 3.0f);
  EXPECT_EQ(flask->flags, uint32_t(CItemObject::FLAG_WITHHELD));
  EXPECT_EQ(flask->CurrentBaseValue, 42.0f);
  EXPECT_EQ(flask->CarryPlace, 5);
  EXPECT_NE(flask->FloatingEffect, nullptr) << "made afresh on loading";
  EXPECT_FALSE(flask->FloatingEffect->Started) << "but not started";
  EXPECT_TRUE(Manager->IsOnItemsList(flask));
  auto* loadedBow = dynamic_cast<CWeaponObject*>(Manager->FindObjectByName("bow"));
  ASSERT_NE(loadedBow, nullptr);
  EXPECT_EQ(loadedBow->CarryPlace, 2);
  // The bow never had a result, so it must come back empty and not with the text read for the
  // flask.
  EXPECT_EQ(loadedBow->InitializerResult, "");
  auto* loadedQuiver = dynamic_cast<CWeaponModuleObject*>(Manager->FindObjectByName("quiver"));
  ASSERT_NE(loadedQuiver, nullptr);
  EXPECT_EQ(loadedQuiver->CurrentBullets, 7);
}

TEST_F(ItemObjectTest, TheSavedBlockIsTwentyBytes) {
  CItemObject* item = MakeItem(Potion, "flask");
  item->Item_count = 2;
  item->CarryPlace = 6;
  // The process number keeps test processes running side by side from writing to the same file.
  const std::string path = Sys_GetUserFolder() + "/item-block-" + std::to_string(getpid()) + ".chk";
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
  item->Serialize(file);
  ASSERT_TRUE(file.Close());
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  // The file is removed before the checks on its bytes, so a failing check leaves nothing behind.
  std::remove(path.c_str());
  const size_t at = bytes.find("io_1");
  ASSERT_NE(at, std::string::npos);
  uint32_t size = 0;
  // The size follows the four-character tag, and the block's data starts 8 bytes after the tag's
  // first character. The bytes are copied out because an offset in a string need not be aligned
  // for a number.
  std::memcpy(&size, bytes.data() + at + 4, 4);
  EXPECT_EQ(size, 20u);
  float count = 0;
  int32_t place = 0;
  std::memcpy(&count, bytes.data() + at + 8 + 4, 4);
  // The carry place is the last field: it starts at byte 16 and its 4 bytes end the block at 20.
  // Moving or widening a field would break the reading of existing saves.
  std::memcpy(&place, bytes.data() + at + 8 + 16, 4);
  EXPECT_EQ(count, 2.0f);
  EXPECT_EQ(place, 6);
}

}  // namespace
