// The object manager's twenty-one lists, each through its own node and its own seven operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WorldFixture.h"

namespace {

using test_support::CTestObject;

// Supplies an empty Draw so that objects of these classes can be made here; what the lists use
// comes from T itself.
template <class T>
struct TestKind : T {
  void Draw(int) override {}
};

// What the character lists hold; the whole character comes with the floor above.
struct ListedStandIn : TestKind<CListedCharacter> {
  CBaseCharacterObject* Character() override { return nullptr; }
};

// Walks the list both ways and checks that the two walks agree and the flags match.
template <class T, sListNode<T> T::*Node>
std::vector<T*> Members(const CObjectList<T, Node>& list) {
  // Follows next from the first member and prev from the last. The limit of 100 ends a walk whose
  // links have closed into a ring, so a broken list fails a check instead of hanging the test.
  std::vector<T*> forward, backward;
  for (T* o = list.first; o && forward.size() < 100; o = (o->*Node).next) forward.push_back(o);
  for (T* o = list.last; o && backward.size() < 100; o = (o->*Node).prev) backward.insert(backward.begin(), o);
  EXPECT_EQ(forward, backward) << "the links disagree between the two directions";
  for (T* o : forward) EXPECT_TRUE(list.IsOn(o));
  return forward;
}

// Node is the link pair inside T that the list runs through, so one object can be on several lists
// at once. It is deduced from the list argument; T is given by the caller so that a lambda can
// convert to the std::function.
template <class T, sListNode<T> T::*Node>
void Exercise(const char* name, CObjectList<T, Node>& list, const std::function<T*()>& make) {
  SCOPED_TRACE(name);
  T* a = make();
  T* b = make();
  T* c = make();
  using V = std::vector<T*>;

  list.Add(a);
  list.Add(a);
  EXPECT_EQ(Members(list), V({a}));
  list.Remove(b);  // not a member
  EXPECT_EQ(Members(list), V({a}));
  list.Remove(a);  // the only member
  EXPECT_EQ(Members(list), V({}));
  EXPECT_FALSE(list.IsOn(a));

  for (T* removed : {a, b, c}) {  // first, middle, last
    list.Add(a);
    list.Add(b);
    list.Add(c);
    list.Remove(removed);
    V expected;
    for (T* o : {a, b, c})
      if (o != removed) expected.push_back(o);
    EXPECT_EQ(Members(list), expected);
    EXPECT_FALSE(list.IsOn(removed));
    list.Clear();
  }

  // A removed object keeps stale links; adding it again at the tail overwrites them.
  list.Add(a);
  list.Add(b);
  list.Add(c);
  list.Remove(a);
  list.Add(a);
  EXPECT_EQ(Members(list), V({b, c, a}));
  // After the removal a's next still pointed to b. Had Add left it, the walk would run b, c, a, b
  // without end.
  EXPECT_EQ((a->*Node).next, nullptr);
  EXPECT_EQ(list.FindByID(b->id), b);

  list.Clear();
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  // Clear has to reset the flag of every member too: Add skips an object that counts as listed, so
  // a leftover flag would keep it off the list.
  for (T* o : {a, b, c}) EXPECT_FALSE(list.IsOn(o));

  // The moves, which take members only.
  list.Add(a);
  list.MoveToFront(a);
  EXPECT_EQ(Members(list), V({a}));
  list.Add(b);
  list.Add(c);
  // With a, b, c linked, moving a behind c changes both ends at once: b becomes the first and a
  // the last.
  list.MoveAfter(a, c);
  EXPECT_EQ(Members(list), V({b, c, a}));
  list.MoveToFront(c);
  EXPECT_EQ(Members(list), V({c, b, a}));
  // The list is emptied before its members are deleted, or it would be left holding dangling
  // pointers.
  list.Clear();
  delete a;
  delete b;
  delete c;
}

class ObjectLists : public test_support::WorldFixture {};

TEST_F(ObjectLists, EveryListKeepsItsEndsAndFlagsThroughAddRemoveAndClear) {
  CObjectManager& m = *Manager;
  auto base = [] { return static_cast<CBaseObject*>(new CTestObject); };
  auto character = [] { return static_cast<CListedCharacter*>(new ListedStandIn); };
  auto box = [] { return static_cast<CTestBoxObject*>(new TestKind<CTestBoxObject>); };
  auto mesh = [] { return static_cast<CMeshObject*>(new TestKind<CMeshObject>); };
  // Effects get their ids by hand, as FindByID in Exercise has to tell b from a and c. The counter
  // is captured by reference, so it runs on through copies of the lambda: 100 to 102 for Attacks,
  // 103 to 105 for Effects.
  uint32_t effectIDs = 100;
  auto effect = [&effectIDs] {
    auto* e = new CCombatEffect;
    e->id = effectIDs++;
    return e;
  };
  Exercise<CBaseObject>("Usable", m.Usable, base);
  Exercise<CBaseObject>("Targetable", m.Targetable, base);
  Exercise<CBaseObject>("Update", m.Update, base);
  Exercise<CBaseObject>("Visible", m.Visible, base);
  Exercise<CListedCharacter>("PlayerCharacters", m.PlayerCharacters, character);
  Exercise<CBaseObject>("Fliers", m.Fliers, base);
  Exercise<CListedCharacter>("Characters", m.Characters, character);
  Exercise<CBaseObject>("Animated", m.Animated, base);
  Exercise<CTestBoxObject>("TestBoxes", m.TestBoxes, box);
  Exercise<CTestBoxObject>("MoveableTestBoxes", m.MoveableTestBoxes, box);
  Exercise<CLightObject>("Lights", m.Lights, [] { return new TestKind<CLightObject>; });
  Exercise<CFlagObject>("Flags", m.Flags, [] { return new TestKind<CFlagObject>; });
  Exercise<CItemObject>("Items", m.Items, [] { return new TestKind<CItemObject>; });
  Exercise<CPathObject>("Paths", m.Paths, [] { return new TestKind<CPathObject>; });
  Exercise<CBaseObject>("Temporary", m.Temporary, base);
  Exercise<CMeshObject>("DCMeshes", m.DCMeshes, mesh);
  Exercise<CMeshObject>("Platforms", m.Platforms, mesh);
  Exercise<CCombatEffect>("Attacks", m.Attacks, effect);
  Exercise<CCombatEffect>("Effects", m.Effects, effect);
  Exercise<CBaseObject>("Noticeable", m.Noticeable, base);
  Exercise<CBaseObject>("Faded", m.Faded, base);
}

TEST_F(ObjectLists, NamedOperationsReachTheirOwnListOnly) {
  CBaseObject* a = Make(Box);
  ASSERT_NE(a, nullptr);
  // Usable and Targetable hold the same object type, so a named operation wired to the wrong one
  // would still compile; the checks on both lists would show it.
  Manager->AddObjectToUsableList(a);
  EXPECT_TRUE(Manager->IsOnUsableList(a));
  EXPECT_FALSE(Manager->IsOnTargetableList(a));
  EXPECT_EQ(Manager->FindUsableListObjectByID(a->id), a);
  EXPECT_EQ(Manager->FindTargetableListObjectByID(a->id), nullptr);
  Manager->RemoveObjectFromUsableList(a);
  EXPECT_EQ(Manager->Usable.first, nullptr);
}

}  // namespace
