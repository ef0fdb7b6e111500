// The mesh hierarchy optimiser: hierarchies of walls merged into one object of a generated
// template, the hierarchies it must leave alone, and undoing the merge.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/Console.h"
#include "world/objects/LightObject.h"
#include "world/templates/TemplatePlug.h"
#include "world/WallTemplate.h"
#include "world/WorldFixture.h"

namespace {

using test_support::CWallTemplate;

// Returns what the step writes to stderr. Google Test allows one such capture at a time, so calls
// must not be nested. The console gets its code before the capture ends, so output caused by that
// is included as well.
std::string Printed(const std::function<void()>& step) {
  testing::internal::CaptureStderr();
  step();
  if (gConsole) gConsole->SendCode(27);
  return testing::internal::GetCapturedStderr();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The three wall templates differ in their Optimizable_hierarchy setting, so a test picks the
// optimiser's treatment of a member by the template it is made from.
class HierarchyOptimizerTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Forced->Optimizable_hierarchy = CMeshTemplate::OPTIMIZE_FORCE;
    Disabled->Optimizable_hierarchy = CMeshTemplate::OPTIMIZE_DISABLE;
    // With -1 the table picks a free slot itself.
    for (CWallTemplate* t : {Wall, Forced, Disabled}) Templates.PutTemplate(t, -1);
    Lamp = Templates.AddTemplate(OBJ_LIGHT | OBJ_POINT_LIGHT, "Lamp", nullptr);
  }

  // x is relative to the parent: a child at 20 under a root at 4000 stands at 4020 in the world.
  CMeshObject* MakeWall(CWallTemplate* t, const char* name, CBaseObject* parent, float x) {
    auto* wall = static_cast<CMeshObject*>(Make(*t, parent));
    std::snprintf(wall->Name, sizeof wall->Name, "%s", name);
    wall->SetPosition(Vector(x, 0, 0, 1));
    return wall;
  }
  // A root wall with two wall children; the second child of the template given.
  CMeshObject* MakeHouse(const char* name, CWallTemplate* second = nullptr) {
    // The members are called name, name_a and name_b, and stand at 4000, 4020 and 4040 in the
    // world.
    CMeshObject* root = MakeWall(Wall, name, nullptr, 4000);
    MakeWall(Wall, (std::string(name) + "_a").c_str(), root, 20);
    MakeWall(second ? second : Wall, (std::string(name) + "_b").c_str(), root, 40);
    return root;
  }
  static int Count(CBaseObject* root) { return root->CountAllDowntree(); }
  // The merged object is named after the root with "~" in front, so null here means that no merge
  // took place.
  CBaseObject* Result(const char* rootName) {
    return Manager->FindObjectByName((std::string("~") + rootName).c_str());
  }

  CWallTemplate* Wall = new CWallTemplate("Wall");
  CWallTemplate* Forced = new CWallTemplate("ForcedWall");
  CWallTemplate* Disabled = new CWallTemplate("FixedWall");
  CBaseTemplate* Lamp = nullptr;
};

TEST_F(HierarchyOptimizerTest, AHierarchyOfWallsBecomesOneMarkedObject) {
  while (Manager->GetLayerCount() < 3) Manager->AddLayer("walls");
  CMeshObject* house = MakeHouse("house");
  // Layer and shadow settings are given unusual values so that their copying from the root to the
  // result can be seen.
  house->Layer = 2;
  house->Cast_shadow = 0;
  house->Receive_shadow = 0;
  MakeWall(Wall, "lonely", nullptr, 4100);  // no children: nothing to merge
  const int templatesBefore = Templates.GetCount();
  const std::string printed = Printed([&] { Manager->OptimizeHierarchies(false); });

  EXPECT_TRUE(Has(printed, "optimizing hierarchy of house (3 objects)")) << printed;
  EXPECT_TRUE(Has(printed, "Optimized: 3->1 objects, 3->1 materials")) << printed;
  auto* result = dynamic_cast<CMeshObject*>(Result("house"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->belongsTo, Root());
  // Optimized is 2 on a merged result, 1 on an object merged into one, and 0 on anything else.
  EXPECT_EQ(result->Optimized, 2);
  EXPECT_EQ(result->Fixed, 1);
  EXPECT_EQ(result->Layer, 2);
  EXPECT_EQ(result->Cast_shadow, 0);
  EXPECT_EQ(result->Receive_shadow, 0);
  EXPECT_EQ(Templates.GetCount(), templatesBefore + 1);
  auto* t = dynamic_cast<CMeshTemplate*>(result->Template);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Unique, CBaseTemplate::UNIQUE_ONE_INSTANCE);
  EXPECT_EQ(t->UpToDate, 0) << "the saver must write it";
  EXPECT_EQ(t->GetMainModel()->kind, uint32_t(MESH_OPTIMISED_LIST));
  // Each wall has two triangles, and three walls make six.
  EXPECT_EQ(t->GetMainModel()->TriangleCount(), 6) << "the three walls' triangles";
  // Each wall where it stands in the world, the children placed through their parent: the root
  // from x 4000, the children 20 and 40 further.
  CBoundingBox merged;
  // A wall reaches 20 from its own x, so the last child ends at 4000 + 40 + 20 = 4060. Left in
  // their local places, the children would lie near 0 instead.
  t->GetMainModel()->GetBoundingBox(merged);
  EXPECT_FLOAT_EQ(merged.min.x, 4000);
  EXPECT_FLOAT_EQ(merged.max.x, 4060);
  // The members stay, each naming the result.
  for (const char* name : {"house", "house_a", "house_b"}) {
    CBaseObject* member = Manager->FindObjectByName(name);
    ASSERT_NE(member, nullptr) << name;
    EXPECT_EQ(member->Optimized, 1) << name;
    // The source mark holds the id of the result, which is how a removal later finds the members
    // that belong to it.
    EXPECT_EQ(uint32_t(member->Optimized_source), result->id) << name;
  }
  EXPECT_EQ(Manager->FindObjectByName("lonely")->Optimized, 0);

  // A second run finds the house marked and merges nothing more.
  const std::string again = Printed([&] { Manager->OptimizeHierarchies(false); });
  EXPECT_TRUE(Has(again, "Optimized: 0->0 objects, 0->0 materials")) << again;
  EXPECT_EQ(Templates.GetCount(), templatesBefore + 1);
}

TEST_F(HierarchyOptimizerTest, HierarchiesThatCannotBeMergedStayAsTheyWere) {
  // Each case spoils a fresh house and names the start of the reason expected in the report. A
  // null reason means that the merge must succeed.
  struct Case {
    const char* what;
    std::function<void(CMeshObject* root)> spoil;
    const char* reason;  // none: merged
  } const cases[] = {
      {"a light",
       [&](CMeshObject* root) {
         CBaseObject* lamp = Make(*Lamp, root);
         std::strcpy(lamp->Name, "lamp");
       },
       "contains other types of objects, i.e. lamp"},
      {"a member that needs updates",
       [&](CMeshObject* root) { root->objlast->Object_class_modifier = "lever"; },
       "UPDATE list members, i.e. "},
      {"a member that needs updates, forced",
       [&](CMeshObject* root) {
         // The same modifier on a wall of the forcing template no longer stops the merge.
         CMeshObject* lever = MakeWall(Forced, "lever", root, 60);
         lever->Object_class_modifier = "lever";
       },
       nullptr},
      {"a member that must not be merged",
       [&](CMeshObject* root) { MakeWall(Disabled, "fixed", root, 60); },
       "not optimizable members, i.e. fixed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The houses of earlier cases stay in the scene, so the index of the case keeps the names
    // apart: house0 to house3.
    const std::string name = "house" + std::to_string(&c - cases);
    CMeshObject* house = MakeHouse(name.c_str());
    c.spoil(house);
    // Counted after spoiling, since some cases add a member: the house with the lamp is reported
    // with 4 objects, the one with only a changed child with 3.
    const int members = Count(house);
    const std::string printed = Printed([&] { EXPECT_EQ(Manager->OptimizeHierarchy(house), !c.reason); });
    if (c.reason) {
      EXPECT_TRUE(Has(printed, "hierarchy of " + name + " (" + std::to_string(members) +
                                   " objects) cannot be optimized (reason: " + c.reason))
          << printed;
      EXPECT_EQ(Result(name.c_str()), nullptr);
      EXPECT_EQ(house->Optimized, 0);
    } else {
      ASSERT_NE(Result(name.c_str()), nullptr) << printed;
      EXPECT_EQ(house->Optimized, 1);
    }
    EXPECT_EQ(Count(house), members) << "the members stay";
  }
}

TEST_F(HierarchyOptimizerTest, AFullTemplateTableLeavesTheHierarchyAlone) {
  CMeshObject* house = MakeHouse("house");
  // A merge needs a free slot for the template it generates, so with none left it must fail.
  while (Templates.GetCount() < CTemplateManager::kSlotCount)
    Templates.PutTemplate(new CTemplatePlug(OBJ_MESH, "filler", 1, nullptr), -1);
  const std::string printed = Printed([&] { EXPECT_FALSE(Manager->OptimizeHierarchy(house)); });
  EXPECT_TRUE(Has(printed, "hierarchy of house cannot be optimized")) << printed;
  EXPECT_EQ(Result("house"), nullptr);
  // The walk covers the house and everything below it: a failed merge must not leave a single
  // member marked.
  for (CBaseObject* o = house; o; o = NextObjectDowntree(o, house)) EXPECT_EQ(o->Optimized, 0);
}

TEST_F(HierarchyOptimizerTest, OnlySelectedHierarchiesAreMergedWhenAsked) {
  CMeshObject* picked = MakeHouse("picked");
  MakeHouse("other");
  // Selecting the root is enough to pick its whole hierarchy.
  picked->Select(1);
  Printed([&] { Manager->OptimizeHierarchies(true); });
  EXPECT_NE(Result("picked"), nullptr);
  EXPECT_EQ(Result("other"), nullptr);
}

TEST_F(HierarchyOptimizerTest, RemovingTheOptimisationsDeletesTheResultsAndClearsTheMarks) {
  MakeHouse("house");
  MakeHouse("barn");
  Printed([&] { Manager->OptimizeHierarchies(false); });
  CBaseObject* result = Result("house");
  ASSERT_NE(result, nullptr);
  // Something hung under a result goes to the result's parent.
  CMeshObject* sign = MakeWall(Wall, "sign", result, 0);
  Manager->RemoveOptimizations(false);
  // The results are looked up by name again, because the pointer taken before the removal now
  // refers to a deleted object.
  EXPECT_EQ(Result("house"), nullptr);
  EXPECT_EQ(Result("barn"), nullptr);
  EXPECT_EQ(sign->belongsTo, Root());
  for (CBaseObject* o = Root(); o; o = NextObjectDowntree(o, Root())) {
    EXPECT_EQ(o->Optimized, 0) << o->Name;
    EXPECT_EQ(o->Optimized_source, 0) << o->Name;
  }
}

TEST_F(HierarchyOptimizerTest, ASelectedResultWithoutSourcesIsReportedAndKept) {
  MakeHouse("house");
  MakeHouse("barn");
  Printed([&] { Manager->OptimizeHierarchies(false); });
  CBaseObject* house = Result("house");
  CBaseObject* barn = Result("barn");
  // Both pointers are needed below, for the id and for the selection.
  ASSERT_TRUE(house && barn);
  // The house's sources forget it, as a merge of an older optimiser left them.
  for (CBaseObject* o = Root(); o; o = NextObjectDowntree(o, Root()))
    if (o->Optimized == 1 && uint32_t(o->Optimized_source) == house->id) o->Optimized = 0;
  house->Select(1);
  barn->Select(1);
  // With true only selected results are undone. The house has no source left that is marked 1, so
  // deleting its result would leave nothing to restore it from; it is reported and kept.
  const std::string printed = Printed([&] { Manager->RemoveOptimizations(true); });
  EXPECT_TRUE(Has(printed, "Error. Cannot remove optimization of ~house. Mesh was built by "
                           "previous version of optimizer."))
      << printed;
  EXPECT_EQ(Result("house"), house);
  // The failure with the house does not stop the run, and the barn is still undone.
  EXPECT_EQ(Result("barn"), nullptr);
  EXPECT_EQ(Manager->FindObjectByName("barn")->Optimized, 0);
}

}  // namespace
