// Value cells: the kind an object gives a cell, which kinds match, and what an assignment keeps.
#include <gtest/gtest.h>

#include "characters/BaseCharacterObject.h"
#include "world/objects/EValue.h"
#include "world/objects/FlagObject.h"
#include "world/objects/ItemObject.h"
#include "world/objects/LightObject.h"
#include "world/objects/PathObject.h"
#include "world/objects/TestBoxObject.h"

namespace {

// Stands in for a world object with nothing but kind bits. Its constructor overwrites the whole
// kind word instead of adding to it, so the cell kind depends on the listed bits alone and not on
// what CBaseObject set.
class CKindObject : public CBaseObject {
 public:
  explicit CKindObject(uint32_t bits) { kind = bits; }
  void Draw(int) override {}
};

TEST(EValueTest, TheObjectsKindBitsChooseTheCellKindFirstMatchWinning) {
  // Rows with several bits pin the precedence: a path wins over a character, a character over a
  // vehicle, and a weapon or weapon module over an item. A bare mesh falls through to KIND_OBJECT.
  const struct {
    uint32_t bits;
    int32_t kind;
  } cases[] = {
      {OBJ_MESH, sEValue::KIND_OBJECT},
      {OBJ_GROUP | OBJ_FLAG, sEValue::KIND_FLAG},
      {OBJ_MESH | OBJ_CHARACTER | OBJ_VEHICLE, sEValue::KIND_CHARACTER},
      {OBJ_GROUP | OBJ_PATH | OBJ_CHARACTER, sEValue::KIND_PATH},
      {OBJ_MESH | OBJ_ITEM | OBJ_WEAPON, sEValue::KIND_WEAPON},
      {OBJ_MESH | OBJ_WEAPON_MODULE | OBJ_ITEM, sEValue::KIND_WEAPON_MODULE},
      {OBJ_MESH | OBJ_ITEM, sEValue::KIND_ITEM},
      {OBJ_LIGHT | OBJ_POINT_LIGHT, sEValue::KIND_LIGHT},
      {OBJ_GROUP | OBJ_CAMERA, sEValue::KIND_CAMERA},
      {OBJ_TEST_BOX | OBJ_SPHERE, sEValue::KIND_TESTBOX},
  };
  for (const auto& c : cases) {
    CKindObject object(c.bits);
    CKindObject other(OBJ_MESH);
    const sEValue cell = sEValue::FromObject(&object, &other);
    EXPECT_EQ(cell.kind, c.kind) << std::hex << c.bits;
    EXPECT_EQ(cell.GetObject(), &object);
    EXPECT_EQ(cell.target, &other);
  }
}

TEST(EValueTest, KindsMatchNumbersWithConstantsAndObjectsWithObjects) {
  // Equal kinds do not match by themselves: 7 matches 7, but 8, 9 and 99 fail against themselves,
  // so a shortcut on a == b would break these rows.
  const struct {
    int32_t a, b;
    bool compatible;
  } cases[] = {
      {10, 7, true}, {6, 0, true},  {13, 4, true}, {11, 12, true}, {7, 7, true},
      {7, 0, false}, {8, 8, false}, {9, 0, false}, {9, 9, false},  {0, 10, false},
      {3, 8, false}, {99, 99, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sEValue::AreKindsCompatible(c.a, c.b), c.compatible) << c.a << ", " << c.b;
}

TEST(EValueTest, AssignmentCopiesOnlyTheWordsOfTheKind) {
  CKindObject held(OBJ_MESH), targetObject(OBJ_MESH);
  sEValue cell = sEValue::FromObject(&held, &targetObject);
  cell = sEValue::FromNumber(2.5f);
  EXPECT_EQ(cell.kind, sEValue::KIND_NUMBER);
  EXPECT_EQ(cell.number, 2.5f);
  EXPECT_EQ(cell.target, &targetObject);  // the old target word stays
  EXPECT_EQ(cell.GetObject(), nullptr);   // a number holds no object

  // An unset cell brings over its kind alone, so the object word still points at held.
  sEValue unset;
  unset.SetUnset();
  sEValue object = sEValue::FromObject(&held, &targetObject);
  object = unset;
  EXPECT_EQ(object.kind, sEValue::KIND_UNSET);
  EXPECT_EQ(object.object, &held);
}

TEST(EValueTest, NoObjectIsAnErrorThatLeavesTheCellUnsetWithItsWords) {
  CKindObject held(OBJ_MESH);
  sEValue cell = sEValue::FromObject(&held, nullptr);
  // On null, SetObject changes the kind and nothing else: the object word keeps &held from
  // FromObject, and the &held passed as target here is not stored.
  cell.SetObject(nullptr, &held);
  EXPECT_EQ(cell.kind, sEValue::KIND_UNSET);
  EXPECT_EQ(cell.object, &held);
  EXPECT_EQ(cell.target, nullptr);
  EXPECT_STREQ(sEValue::GetKindName(12), "weapon-module");
  // A number without a name gives an empty string, not null.
  EXPECT_STREQ(sEValue::GetKindName(14), "");
}

}  // namespace
