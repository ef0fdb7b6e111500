// The scene iterator's walks: their orders and filters, the terrain grid, the end of a walk, and
// a script's walk whose current object was deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixture.h"
#include "world/objects/MeshObject.h"
#include "world/scene/SceneIterator.h"

namespace {

using test_support::WorldFixture;

// A mesh that draws nothing and whose obstacle answer is a plain flag, so a test decides which
// meshes the obstacle walk may pick.
class CTestMesh : public CMeshObject {
 public:
  void Draw(int) override {}
  bool IsObstacle() const override { return obstacle; }
  bool obstacle = false;
};

class SceneIteratorTest : public WorldFixture {
 protected:
  // The name is cut to fit the object's fixed buffer. The object is returned so that naming can
  // wrap a creation in one expression.
  CBaseObject* Named(const char* name, CBaseObject* object) {
    std::snprintf(object->Name, sizeof object->Name, "%s", name);
    return object;
  }
  CBaseObject* Add(const char* name, CBaseObject* parent = nullptr) {
    return Named(name, Make(Box, parent));
  }
  // The mesh is created here rather than by Make, so it must be attached by hand: under the given
  // parent, or under the root when there is none.
  CTestMesh* AddMesh(const char* name, CBaseObject* parent = nullptr) {
    auto* mesh = new CTestMesh;
    Named(name, mesh);
    (parent ? parent : Root())->AddChild(mesh);
    return mesh;
  }
  // Runs a fresh walk to its end and joins the names with single spaces, so one string comparison
  // checks order and filter together. A walk that yields nothing gives "".
  std::string Walk(int mode) {
    std::string names;
    CSceneIterator walk(Manager, mode);
    while (CBaseObject* o = walk.Next()) names += std::string(names.empty() ? "" : " ") + o->Name;
    return names;
  }
};

TEST_F(SceneIteratorTest, TreeModesWalkParentsBeforeChildrenAndFilter) {
  CBaseObject* a = Add("A");
  CBaseObject* a1 = Add("A1", a);
  Add("A2", a1);
  CBaseObject* b = Add("B");
  CTestMesh* plain = AddMesh("Plain", b);
  CTestMesh* item = AddMesh("ItemMesh", b);
  // The bit is added to the kind the mesh already has; it alone keeps ItemMesh out of the
  // buildings below.
  item->kind |= OBJ_ITEM;
  CTestMesh* source = AddMesh("Source");
  // Value 1 keeps a mesh among the obstacles but out of the buildings; value 2, on Result, does
  // the reverse.
  source->Optimized = 1;
  CTestMesh* result = AddMesh("Result");
  result->Optimized = 2;
  // All four are obstacles, so the two mesh walks can differ only through kind and Optimized.
  plain->obstacle = item->obstacle = source->obstacle = result->obstacle = true;
  // A1 is selected beneath a selected A: the top-selected walk leaves it out and the all-selected
  // walk keeps it.
  a->isSelected = a1->isSelected = b->isSelected = 1;

  EXPECT_EQ(Walk(GS_ALLNODES), "#SCENE# A A1 A2 B Plain ItemMesh Source Result");
  EXPECT_EQ(Walk(GS_TOPSELECTED), "A B");
  EXPECT_EQ(Walk(GS_ALLSELECTED), "A A1 B");
  EXPECT_EQ(Walk(99), "A A1 B");  // an unknown mode selects as mode 1
  EXPECT_EQ(Walk(GS_BUILDINGS), "Plain Result");
  EXPECT_EQ(Walk(GS_OBSTACLES), "Plain ItemMesh Source");
}

TEST_F(SceneIteratorTest, AnEmptyTreeYieldsTheRootAloneAndTheEndStaysTheEnd) {
  EXPECT_EQ(Walk(GS_ALLNODES), "#SCENE#");
  EXPECT_EQ(Walk(GS_ALLSELECTED), "");
  EXPECT_EQ(Walk(GS_UPDATE), "");
  CSceneIterator walk(Manager, GS_ALLNODES);
  EXPECT_EQ(walk.Next(), Root());
  // Calls past the end keep giving null; only Restart sets the walk going again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(walk.Next(), nullptr);
  walk.Restart(GS_ALLNODES);
  EXPECT_EQ(walk.Next(), Root());
}

TEST_F(SceneIteratorTest, UpdateModeFollowsTheListAndObjectsAddedAheadAreReached) {
  CBaseObject* first = Add("First");
  CBaseObject* second = Add("Second");
  // Added in the opposite order to their creation, so the walk shows that it follows the update
  // list and not the tree.
  Manager->AddObjectToUpdateList(second);
  Manager->AddObjectToUpdateList(first);
  CSceneIterator walk(Manager, GS_UPDATE);
  EXPECT_EQ(walk.Next(), second);
  Manager->AddObjectToUpdateList(Add("Late"));
  EXPECT_EQ(walk.Next(), first);
  // The next line reads a name through Next's result, so the test stops here if the walk holds no
  // object.
  ASSERT_NE(walk.current, nullptr);
  EXPECT_STREQ(walk.Next()->Name, "Late");
  EXPECT_EQ(walk.Next(), nullptr);
  EXPECT_EQ(walk.Next(), nullptr);
}

class CGridTerrain : public CTerrain {
 public:
  // Three filled cells are enough to show the order: with x fastest (3,0) comes before (0,1),
  // while with z fastest (0,1) would come first. Cell (63,63) shows that the walk gets as far as
  // that corner.
  CTerrainBlock* GetBlock(int x, int z) const override {
    if (x == 3 && z == 0) return const_cast<CTerrainBlock*>(&blocks[0]);
    if (x == 0 && z == 1) return const_cast<CTerrainBlock*>(&blocks[1]);
    if (x == 63 && z == 63) return const_cast<CTerrainBlock*>(&blocks[2]);
    return nullptr;
  }
  CTerrainBlock blocks[3];
};

TEST_F(SceneIteratorTest, TerrainModeRunsTheColumnFastestAndYieldsNoObjects) {
  auto* terrain = new CGridTerrain;
  // The manager holds a single terrain pointer, so the old terrain is deleted before the grid
  // takes its place.
  delete Manager->Terrain;
  Manager->Terrain = terrain;
  CSceneIterator walk(Manager, GS_TERRAIN);
  EXPECT_EQ(walk.NextBlock(), &terrain->blocks[0]);
  EXPECT_EQ(walk.NextBlock(), &terrain->blocks[1]);
  EXPECT_EQ(walk.NextBlock(), &terrain->blocks[2]);
  EXPECT_EQ(walk.NextBlock(), nullptr);
  EXPECT_EQ(walk.NextBlock(), nullptr);
  // A block is no object: the object walk of the mode yields nothing.
  walk.Restart(GS_TERRAIN);
  EXPECT_EQ(walk.Next(), nullptr);
  CSceneIterator objects(Manager, GS_ALLNODES);
  EXPECT_EQ(objects.NextBlock(), nullptr);
}

TEST_F(SceneIteratorTest, AScriptsWalkWhoseCurrentObjectWasDeletedEnds) {
  CBaseObject* a = Add("A");
  Add("A1", a);
  Add("B");
  CSceneIterator walk = CSceneIterator::instance(GS_ALLNODES);
  EXPECT_EQ(walk.Next(), Root());
  ASSERT_EQ(walk.Next(), a);
  // B is still in the tree after A, yet the walk does not skip ahead to it: both calls below give
  // null.
  a->DeleteChildrenAndDetach();
  delete a;
  // The walk stood on A: following its links would read freed memory.
  EXPECT_EQ(walk.Next(), nullptr);
  EXPECT_EQ(walk.Next(), nullptr);

  // Deleting an object the walk has passed changes nothing ahead of it.
  CSceneIterator again = CSceneIterator::instance(GS_UPDATE);
  CBaseObject* c = Add("C");
  CBaseObject* d = Add("D");
  Manager->AddObjectToUpdateList(c);
  Manager->AddObjectToUpdateList(d);
  // The walk was made before C and D joined the update list, so it is started again to begin at C.
  again.Restart(GS_UPDATE);
  ASSERT_EQ(again.Next(), c);
  delete d;  // the walk's current now: it must not be read
  EXPECT_EQ(again.Next(), nullptr);
}

// Three objects share a name. The search by name gives the first in walking order, the parent A
// before its child and its later sibling; the id still tells the child apart. Names match by exact
// case.
TEST_F(SceneIteratorTest, LookupsWalkTheTreeInOrder) {
  CBaseObject* a = Add("Twin");
  CBaseObject* b = Add("Twin", a);
  Add("Twin");
  EXPECT_EQ(Manager->FindObjectByName("Twin"), a);
  EXPECT_EQ(Manager->FindObjectByID(b->id), b);
  EXPECT_EQ(Manager->FindObjectByName("twin"), nullptr);
}

}  // namespace
