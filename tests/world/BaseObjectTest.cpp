// The object base: defaults, names, copies, property access by name, the child list and the
// cached matrices.
#include <gtest/gtest.h>

#include <string>

#include "world/math/MathTestSupport.h"
#include "WorldFixture.h"

namespace {

using namespace test_support;

// The fixture adds nothing of its own: Make, Root, Keep and templates such as Box, Crate and Solo
// come from WorldFixture.
class BaseObjectTest : public WorldFixture {};

TEST_F(BaseObjectTest, ANewObjectHasTheDefaultPlacementAndState) {
  CBaseObject* o = Make(Box);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(Near(o->Position, Vector(4000, 0, 4000, 1), 0));
  EXPECT_TRUE(Near(o->Rotation, Vector(0, 0, 0, 1), 0));
  EXPECT_TRUE(Near(o->Scale, Vector(1, 1, 1, 1), 0));
  EXPECT_EQ(o->Fog_enabled, 1);
  EXPECT_EQ(o->enabled, 1);
  EXPECT_STREQ(o->Difficulty_levels, "0123456789");
  EXPECT_EQ(o->GetItemType(), ITEM_OBJECT);
  // The matrices already hold the placement: the world origin of the object is its position.
  EXPECT_TRUE(Near(o->renderMatrix[3], Vector(4000, 0, 4000, 1), 0));
  // Box of 10 each way around (4000, 0, 4000) in cells of 5, y shifted by 1024.
  EXPECT_EQ(o->tileBox.min.x, 798);
  // The box reaches from -10 to 10 in height, which is cells -2 and 2, and the shift makes them
  // 1022 and 1026. The x and z cells get no shift: 3990 / 5 = 798 and 4010 / 5 = 802.
  EXPECT_EQ(o->tileBox.min.y, 1022);
  EXPECT_EQ(o->tileBox.max.z, 802);
  EXPECT_EQ(o->tileBox.max.y, 1026);
}

// A one-instance template such as Solo gives its plain name, while Box appends a dash and the next
// object id.
TEST_F(BaseObjectTest, NamesComeFromTheTemplateWithinTheField) {
  EXPECT_STREQ(Make(Solo)->Name, "Solo");
  CObjectManager::SetNextObjectID(17);
  EXPECT_STREQ(Make(Box)->Name, "Box-17");

  const std::string sixty(60, 'L');
  CFakeTemplate& longName = Keep(new CFakeTemplate(sixty.c_str()));
  EXPECT_STREQ(longName.Name, sixty.c_str());
  CObjectManager::SetNextObjectID(123);
  CBaseObject* o = Make(longName);
  EXPECT_EQ(std::string(o->Name), sixty) << "the number is cut, the field is not overrun";
  // 57 letters plus "-4567" would be 62 characters. The name stops at 60, so the first two digits
  // of the number survive.
  CFakeTemplate& almost = Keep(new CFakeTemplate(std::string(57, 'a').c_str()));
  CObjectManager::SetNextObjectID(4567);
  CBaseObject* p = Make(almost);
  EXPECT_EQ(std::string(p->Name), std::string(57, 'a') + "-45");
}

TEST_F(BaseObjectTest, UpdatePropertiesReplacesBlanksPointsAndQuestionMarks) {
  CBaseObject* o = Make(Box);
  o->SetObjectAttribute("Name", "my box.old?");
  o->UpdateProperties();
  EXPECT_STREQ(o->Name, "my_box_old_");
  o->Layer = 5;  // one layer only: the default
  o->UpdateProperties();
  EXPECT_EQ(o->Layer, 0);
}

// "Crate-0" is already in use, so the search for a free suffix goes on to "Crate-1". A null parent
// puts the copy under the root, and the schematic x moves by 30 (100 to 130) while y stays.
TEST_F(BaseObjectTest, DuplicateTakesTheNextFreeNameAndCopiesTheSubtree) {
  CBaseObject* crate = Make(Crate);
  std::snprintf(crate->Name, sizeof crate->Name, "Crate");
  CBaseObject* taken = Make(Crate);
  std::snprintf(taken->Name, sizeof taken->Name, "Crate-0");
  crate->Hidden = 1;
  crate->Schematic_position_X = 100;
  crate->Schematic_position_Y = 50;
  CBaseObject* child = Make(Box, crate);
  CBaseObject* member = Make(Box, crate);
  member->groupMember = 1;

  CBaseObject* copy = crate->Duplicate(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->Name, "Crate-1");
  EXPECT_EQ(copy->Hidden, 1);
  EXPECT_EQ(copy->belongsTo, Root());
  EXPECT_EQ(copy->Schematic_position_X, 130);
  EXPECT_EQ(copy->Schematic_position_Y, 50);
  ASSERT_EQ(copy->objCount, 1) << "group members come from the template, not the copy";
  EXPECT_EQ(copy->objfirst->Template, child->Template);
  // The three uses are crate, taken and the copy, so a duplicate counts as a use of the template
  // like any other object.
  EXPECT_EQ(Crate.UseCount, 3);

  // A copy made under the original itself is not copied again into itself.
  CBaseObject* inner = crate->Duplicate(crate);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->belongsTo, crate);
  // By now crate holds child, member and inner itself. The single entry is the copy of child:
  // member is skipped as a group member and inner must not contain itself.
  EXPECT_EQ(inner->objCount, 1);
  EXPECT_EQ(Make(Solo)->Duplicate(nullptr), nullptr) << "a one-instance template makes no copy";
}

// A read that can't be served gives a neutral value instead of failing: 0 for a number, null for a
// string, a zero vector for a vector. The same holds for a field of the wrong kind, as with the
// string read of Hidden.
TEST_F(BaseObjectTest, PropertiesByName) {
  CBaseObject* o = Make(Box);
  // Reading a vector field as a number yields its first component, here the x of the default
  // position.
  EXPECT_FLOAT_EQ(o->GetFloatObjectAttribute("Position"), 4000);
  EXPECT_EQ(o->GetFloatObjectAttribute("No_such_field"), 0);
  EXPECT_EQ(o->GetFloatObjectAttribute("name"), 0) << "names compare exactly";
  o->SetObjectAttribute("LUA_class", "Door");
  EXPECT_STREQ(o->GetStringObjectAttribute("LUA_class"), "Door");
  EXPECT_STREQ(o->GetScriptClassName(), "Door");
  EXPECT_EQ(o->GetStringObjectAttribute("Hidden"), nullptr);
  o->SetObjectAttribute("Scale", "2 3 4 1");
  EXPECT_TRUE(Near(o->GetVectorObjectAttribute("Scale"), Vector(2, 3, 4, 1), 0));
  EXPECT_TRUE(Near(o->GetVectorObjectAttribute("Name"), Vector(0, 0, 0, 0), 0));
  // Writing to an unknown name has no result to check; the line passes if the call simply returns.
  o->SetObjectAttribute("Nothing", "1");
  EXPECT_STREQ(o->GetStringTemplateAttribute("Name"), "Box");
  EXPECT_EQ(o->GetStringTemplateAttribute("No_such_field"), nullptr);
  o->LUA_class.clear();
  EXPECT_STREQ(o->GetScriptClassName(), "CBaseObject");
}

TEST_F(BaseObjectTest, ChildListKeepsOrderCountsAndRefusesCycles) {
  CBaseObject* parent = Make(Box);
  CBaseObject* a = Make(Box, parent);
  CBaseObject* b = Make(Box, parent);
  CBaseObject* c = Make(Box, parent);
  CBaseObject* grandchild = Make(Box, b);
  EXPECT_EQ(parent->objCount, 3);
  // The count includes the object it starts from: parent, a, b, c and grandchild.
  EXPECT_EQ(parent->CountAllDowntree(), 5);
  EXPECT_EQ(grandchild->GetTopParent(), parent);
  EXPECT_TRUE(grandchild->HasParent(parent));

  Dynarray<CBaseObject*> list;
  // The list starts with b in it, so five entries at the end, not six, show that the walk skips
  // what is already listed. The order is depth first, each parent before its children.
  list.Add(b);
  parent->ListMeAndChildren(list, true);
  ASSERT_EQ(list.count, 5);
  EXPECT_EQ(list[1], parent);
  EXPECT_EQ(list[2], a);
  EXPECT_EQ(list[3], grandchild) << "b is not listed again, but its children are visited";
  EXPECT_EQ(list[4], c);

  testing::internal::CaptureStderr();
  // This link would close a loop between parent, b and grandchild, and every walk up or down the
  // tree relies on there being none. The call is refused with a message and parent stays under the
  // root.
  grandchild->AddChild(parent);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("its own ancestor"), std::string::npos);
  EXPECT_EQ(parent->belongsTo, Root());

  parent->RemoveChild(a);
  EXPECT_EQ(parent->objfirst, b);
  EXPECT_EQ(b->prev, nullptr);
  parent->RemoveChild(c);
  EXPECT_EQ(parent->objlast, b);
  EXPECT_EQ(b->next, nullptr);
  parent->RemoveChild(c);  // not a child any more
  EXPECT_EQ(parent->objCount, 1);
  // An object deleted while still linked leaves its parent's list whole.
  Make(Box, parent);
  delete b;
  EXPECT_EQ(parent->objCount, 1);
  EXPECT_EQ(parent->objfirst, parent->objlast);
  // RemoveChild only unlinked a and c, so both are still alive and can be linked again.
  parent->AddChild(a);
  parent->AddChild(c);
  const int before = Root()->CountAllDowntree();
  parent->DeleteChildrenAndDetach();
  // The four that leave the tree are parent, a, c and the box made just before b was deleted. The
  // children are destroyed, but parent is merely detached and is still the test's to delete.
  EXPECT_EQ(Root()->CountAllDowntree(), before - 4);
  delete parent;
}

// Rows start 150 left of the parent and step by 60, so the first runs from x 850 to 1150 at y 500
// - 30 = 470. The seventh child wraps to x 850, another 30 lower at 440.
TEST_F(BaseObjectTest, ArrangeChildrenLaysOutRowsOfSixBelowTheParent) {
  CBaseObject* parent = Make(Box);
  std::vector<CBaseObject*> children;
  for (int i = 0; i < 7; ++i) children.push_back(Make(Box, parent));
  parent->Schematic_position_X = 1000;
  parent->Schematic_position_Y = 500;
  parent->ArrangeChildren();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(children[i]->Schematic_position_X, 850 + 60 * i);
    EXPECT_EQ(children[i]->Schematic_position_Y, 470);
  }
  EXPECT_EQ(children[6]->Schematic_position_X, 850);
  EXPECT_EQ(children[6]->Schematic_position_Y, 440);
}

TEST_F(BaseObjectTest, WorldMatricesComposeTheParentsAndMirror) {
  CBaseObject* parent = Make(Box);
  parent->Position.Set(10, 0, 0, 1);
  parent->Scale.Set(2, 2, 2, 1);
  parent->Rotation.Set(0, 90, 0, 1);
  parent->UpdateLocation();
  CBaseObject* child = Make(Box, parent);
  child->Position.Set(1, 0, 0, 1);
  child->UpdateLocation();
  // Scaled by 2, then turned 90 degrees about y (x goes to -z), then moved by 10 along x.
  EXPECT_TRUE(Near(child->renderMatrix[3], Vector(10, 0, -2, 1), 1e-5f));
  Matrix product;
  product.Mult(child->renderMatrix, child->inverseRenderMatrix);
  EXPECT_TRUE(product.IsIdentity()) << Text(product);
  EXPECT_EQ(child->mirrored, 0);

  parent->Scale.Set(1, 1, -1, 1);
  // Only the parent is updated here, so the child's new flag shows that the update runs down the
  // tree. One negative axis flips the handedness.
  parent->UpdateLocation();
  EXPECT_EQ(child->mirrored, 1) << "the parent's mirroring reaches the child";

  CBoundingBox box;
  child->GetGlobalBB(box);
  EXPECT_TRUE(box.IsValid());
  // The parent's scale now has size 1 on each axis, so the width is the plain 10 + 10. A box still
  // using the earlier scale of 2 would measure 40.
  EXPECT_NEAR(box.SizeX(), 20, 1e-4f);
}

TEST_F(BaseObjectTest, TileBoxStaysInsideTheMap) {
  CBaseObject* o = Make(Box);
  // Each axis leaves the map: x gives cells near -20, y gives -1200 + 1024 = -176, and z gives
  // about 4000. They are clamped to 0, 0 and 2048.
  o->Position.Set(-100, -6000, 20000, 1);
  o->UpdateLocation();
  EXPECT_EQ(o->tileBox.min.x, 0);
  EXPECT_EQ(o->tileBox.min.y, 0);
  EXPECT_EQ(o->tileBox.max.z, 2048);
}

}  // namespace
