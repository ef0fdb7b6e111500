// Objects made from group templates: the members of the grouping text, and spawning.
#include <gtest/gtest.h>

#include <string>

#include "world/objects/GroupObject.h"
#include "world/templates/GroupTemplate.h"
#include "world/WorldFixture.h"

namespace {

using test_support::WorldFixture;

class GroupMembersTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    TestBox = Templates.AddTemplate(OBJ_TEST_BOX, "TestBox", nullptr);
    Group = static_cast<CGroupTemplate*>(Templates.AddTemplate(OBJ_GROUP, "House", nullptr));
    ASSERT_NE(TestBox, nullptr);
    ASSERT_NE(Group, nullptr);
    // Members are made only when this path is set, although their text is taken from GroupingText.
    // The path just has to be non-empty here.
    Group->GroupingFilePath = "house.group";
  }

  // The order matters: the text must be in the template and the name on the group before the
  // members are made, because they are named after the group, as in "House+0". EXPECT is used
  // since ASSERT cannot return from a function with a result.
  CBaseObject* MakeGroup(const std::string& groupingText) {
    Group->GroupingText = groupingText;
    CBaseObject* group = Manager->SpawnObjectByTemplate(Group, nullptr);
    EXPECT_NE(group, nullptr);
    if (group) {
      std::snprintf(group->Name, sizeof group->Name, "House");
      group->CreateGroupMembers();
    }
    return group;
  }

  CBaseTemplate* TestBox = nullptr;
  CGroupTemplate* Group = nullptr;
};

TEST_F(GroupMembersTest, MembersComeFromTheGroupingTextInOrder) {
  CBaseObject* house = MakeGroup(
      "words before the first block are skipped variables Hidden 1\n"
      "  based-on-template TestBox\n  variables\n    Position 1 2 3 1\n  end-variables\n"
      "  based-on-template TestBox\n  variables\n    Bogus Hidden 1\n    Name Kept\n"
      "  end-variables\n");
  ASSERT_NE(house, nullptr);
  EXPECT_TRUE(house->groupMembersCreated);
  ASSERT_EQ(house->objCount, 2);
  CBaseObject* first = house->objfirst;
  CBaseObject* second = first->next;
  EXPECT_STREQ(first->Name, "House+0");
  EXPECT_STREQ(second->Name, "House+1") << "the member's name is the group's, not the file's";
  EXPECT_TRUE(first->groupMember && second->groupMember);
  EXPECT_EQ(first->Template, TestBox);
  // Position is read as x y z w, so the 2 in "1 2 3 1" is y.
  EXPECT_FLOAT_EQ(first->Position.y, 2);
  EXPECT_EQ(first->Hidden, 0) << "the words before the first block are not fields";
  EXPECT_EQ(second->Hidden, 1) << "the unknown key's value word is read as the next key";
  // Each member counts as one use of its own template.
  EXPECT_EQ(TestBox->UseCount, 2);
}

TEST_F(GroupMembersTest, AnUnknownTemplateEndsTheMembersAndKeepsThoseMade) {
  testing::internal::CaptureStderr();
  CBaseObject* house = MakeGroup(
      "based-on-template TestBox variables end-variables\n"
      "based-on-template Shed variables end-variables\n"
      "based-on-template TestBox variables end-variables\n");
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_NE(house, nullptr);
  // Of three blocks only the first yields a member. The third names a known template but is never
  // reached.
  EXPECT_EQ(house->objCount, 1);
  EXPECT_NE(printed.find("Couldn't find a template 'Shed' which is a part of Group Template."),
            std::string::npos)
      << printed;
}

TEST_F(GroupMembersTest, AGroupObjectIsBoundToItsTemplateAndCountedUntilItDies) {
  CBaseObject* house = MakeGroup("");
  ASSERT_NE(house, nullptr);
  EXPECT_STREQ(house->GetClassName(), "CGroupObject");
  EXPECT_EQ(house->Template, Group);
  EXPECT_EQ(Group->UseCount, 1);
  // The group is taken out of the scene before it is deleted by hand. The use count falls only
  // with the deletion.
  Manager->GetScene()->RemoveChild(house);
  delete house;
  EXPECT_EQ(Group->UseCount, 0);
}

TEST_F(GroupMembersTest, ATemplateWithoutAGroupingFileMakesNoMembers) {
  // The text below is valid, so the cleared path alone is what prevents the members.
  Group->GroupingFilePath.clear();
  CBaseObject* house = MakeGroup("based-on-template TestBox variables end-variables\n");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->objCount, 0);
  EXPECT_FALSE(house->groupMembersCreated);
}

TEST_F(GroupMembersTest, AOneInstanceTemplateSpawnsAgainOnlyAfterItsObjectDies) {
  Group->Unique = CBaseTemplate::UNIQUE_ONE_INSTANCE;
  CBaseObject* first = Manager->SpawnObjectByTemplateName("House", nullptr);
  ASSERT_NE(first, nullptr);
  // The helper that sets a name is not used here, so the spawned object has taken the name of its
  // template.
  EXPECT_STREQ(first->Name, "House");
  // While the first object lives, spawning by index and by pointer is refused just as by name,
  // with a null result that callers must expect.
  EXPECT_EQ(Manager->SpawnObjectByTemplateIndex(Group->SlotIndex, nullptr), nullptr);
  EXPECT_EQ(Manager->SpawnObjectByTemplate(Group, nullptr), nullptr);
  Manager->GetScene()->RemoveChild(first);
  delete first;
  EXPECT_NE(Manager->SpawnObjectByTemplate(Group, nullptr), nullptr);
  // An unknown name and a null template also give null.
  EXPECT_EQ(Manager->SpawnObjectByTemplateName("Nowhere", nullptr), nullptr);
  EXPECT_EQ(Manager->SpawnObjectByTemplate(nullptr, nullptr), nullptr);
}

TEST_F(GroupMembersTest, ASpawnUnderAnotherObjectSitsAtItsOrigin) {
  CBaseObject* parent = Manager->SpawnObjectByTemplate(TestBox, nullptr);
  ASSERT_NE(parent, nullptr);
  // Position is written directly, so UpdateLocation has to follow to bring the placement up to
  // date. The values are far from zero, so a child that took over its parent's position would be
  // noticed.
  parent->Position.Set(500, 20, 700, 1);
  parent->UpdateLocation();
  CBaseObject* child = Manager->SpawnObjectByTemplateIndex(TestBox->SlotIndex, parent);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->belongsTo, parent);
  // A child's position is relative to its parent, so zero puts it exactly where the parent stands.
  EXPECT_FLOAT_EQ(child->Position.x, 0);
  EXPECT_FLOAT_EQ(child->Position.y, 0);
  EXPECT_FLOAT_EQ(child->Position.z, 0);
  CBaseObject* top = Manager->SpawnObjectByTemplate(TestBox, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_FLOAT_EQ(top->Position.x, 4000) << "under the root an object keeps its position";
}

}  // namespace
