// The object and template managers, the free-space map and the two distance functions as scripts
// see them.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>

#include "navigation/FreeSpaceMap.h"
#include "terrain/Terrain.h"
#include "world/scene/Scene.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::CFileTemplate;
using test_support::CProbeCharacter;
using test_support::CProbeObject;

// A map with the geometry of a corridor along x: every stored triangle is a wall across it at its
// first corner's x, and every character of the manager stands across it at its own x. Segments
// meet the nearest of them strictly ahead of their start.
class CCorridorMap : public CFreeSpaceMap {
 public:
  // Looks at x alone: the y and z of the segment are ignored, and t is the share of dx travelled
  // to reach the hit. Characters are tried before walls and both share best, so a nearer wall
  // replaces a character already found and a farther one is dropped. From x 0 to 100, the guard at
  // 25 gives 25 / 100 = 0.25, while a wall at 60 gives 0.6 and loses to it.
  int IntersectLine(const Vector& from, const Vector& to, float* t, Vector* plane, int flags,
                    const COctBox*, const CBaseCharacterObject*, const CBaseObject* ignore1,
                    const CBaseObject* ignore2) const override {
    float best = 1;
    int kind = CI_NONE;
    const float dx = to.x - from.x;
    // Lowers best as a side effect when it accepts x, so it must be asked about real candidates
    // alone. A segment without extent in x yields -1 and meets nothing; a candidate exactly at the
    // start (s = 0) or at the end (s = 1, the initial best) is refused too.
    auto meets = [&](float x) {
      const float s = dx != 0 ? (x - from.x) / dx : -1;
      if (s <= 0 || s >= best) return false;
      best = s;
      return true;
    };
    if (!(flags & INTERSECT_TURNOFF_CHARACTERS) && gObjectManager) {
      for (CBaseCharacterObject* c = AsCharacter(gObjectManager->Characters.first); c;
           c = AsCharacter(c->CharactersNode.next)) {
        // The ignore tests come before meets: the other way round, an ignored character would
        // still shorten best and hide a wall behind it.
        if (c == ignore1 || c == ignore2 || !meets(c->renderMatrix[3].x)) continue;
        kind = CI_CHARACTER;
        // Stays set when a nearer wall wins afterwards or a later query misses; ResultKind tells
        // whether it applies.
        LastCharacter = c;
      }
    }
    for (const sFsmTriangle& wall : TriangleList.Triangles) {
      if (!meets(wall.a[0])) continue;
      kind = CI_WALL;
      // The material comes from the first info whichever wall was hit; a map without infos reports
      // 0.
      Material = TriangleList.Infos.count ? TriangleList.Infos.data[0].material : 0;
    }
    // The fraction is written on a miss too, where it is still 1. The plane is left alone then; on
    // a hit it has normal -x and passes through the hit point, so from.x = 0, dx = 100 and best =
    // 0.25 put 25 in its w.
    if (t) *t = best;
    if (plane && kind != CI_NONE) *plane = Vector(-1, 0, 0, from.x + best * dx);
    ResultKind = kind;
    return kind;
  }
  bool IsLineOfSight(const CBaseCharacterObject*, const CBaseObject*, int flags,
                     const Vector*) const override {
    SightFlags = flags;
    return true;
  }
  // The height is the same at any point. The plane y = Floor is written as (0, 1, 0, -Floor), so
  // the default of 20 puts -20 in w.
  float GetHeightAt(const Vector& point, Vector* plane, int,
                    const CBaseCharacterObject*) const override {
    if (plane) *plane = Vector(0, 1, 0, -Floor);
    return Floor;
  }

  // Adds the triangle and its info as a pair, so the two lists keep the same length. IntersectLine
  // uses the first corner's x; the 9 is the material that a hit reports.
  void AddWall(float x) {
    const sFsmTriangle wall{{x, 0, 0}, {x, 10, 0}, {x, 0, 10}};
    TriangleList.Triangles.Add(wall);
    const sFsmTriangleInfo info{1, 9, {0, 0}, -1, 0, 0, x};
    TriangleList.Infos.Add(info);
  }

  float Floor = 20;
  mutable int SightFlags = -1;
};

// Puts a CCorridorMap behind the manager and a crate and a guard into the world, with script
// globals for them, so that a script call passes through the bindings and its effect can be
// checked from C++. The map belongs to the fixture and is lent to the manager from SetUp to
// TearDown.
class ManagerBindingsTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    // Done before the script reads om.fsmap below, so that its global map refers to this Map.
    Manager->FreeSpaceMap = &Map;
    Crate = Spawn(Keep(new CFileTemplate<CProbeObject>("CrateT", "templates\\crate.tmpdata",
                                                       CBaseTemplate::UNIQUE_NONE, nullptr)),
                  "Crate");
    Guard = static_cast<CProbeCharacter*>(Spawn(GuardT, "Guard"));
    // IntersectLine walks this list, so the guard can be hit once it is in it.
    Manager->AddObjectToCharactersList(Guard);
    Hand("crate", Crate, "CBaseObject");
    Hand("guard", Guard, "CBaseCharacterObject");
    ASSERT_EQ(Run("om = gObjectManager  tm = gTemplateManager  map = om.fsmap"
                  "  here = CVector3:instance(0, 0, 0)  hit = Vector:instance(0, 0, 0, 0)"),
              "");
  }
  void TearDown() override {
    // The manager gets its own map back while Map is still alive, before the base class tears
    // down.
    Manager->FreeSpaceMap = Manager->OwnFreeSpaceMap;
    WorldScriptFixture::TearDown();
  }

  // Places the object's origin and its tile box.
  static void Place(CBaseObject* o, float x, float y, float z, const COctBox& tiles) {
    o->renderMatrix[3] = Vector(x, y, z, 1);
    o->tileBox = tiles;
  }

  CCorridorMap Map;
  CFileTemplate<CProbeCharacter>& GuardT = Keep(new CFileTemplate<CProbeCharacter>(
      "GuardT", "templates\\guard.tmpdata", CBaseTemplate::UNIQUE_NONE, "CBaseCharacterObject"));
  CFileTemplate<CProbeObject>& GateT = Keep(new CFileTemplate<CProbeObject>(
      "GateT", "templates\\gate.tmpdata", CBaseTemplate::UNIQUE_ONE_INSTANCE, nullptr));
  CBaseObject* Crate = nullptr;
  CProbeCharacter* Guard = nullptr;
};

TEST_F(ManagerBindingsTest, ObjectLookupsAndTheScene) {
  EXPECT_EQ(Eval("om:FindObjectByName('Crate') == crate"), "true");
  EXPECT_EQ(Eval("om:FindObjectByName('crate')"), "nil");  // letter case counts
  EXPECT_EQ(Eval("om:FindObjectByName(nil)"), "nil");
  EXPECT_EQ(Eval("om:FindObjectByID(" + std::to_string(Crate->id) + ") == crate"), "true");
  EXPECT_EQ(Eval("om:FindObjectByID(987654)"), "nil");
  // A C++ true reaches the script as 1 and false as nil, whereas a comparison made in Lua reads as
  // true or false.
  EXPECT_EQ(Eval("om:IsObjectPointerValid(crate)"), "1");
  EXPECT_EQ(Eval("om:IsObjectPointerValid(nil)"), "nil");
  ASSERT_EQ(Run("om:DeleteObject(crate)"), "");
  EXPECT_EQ(Manager->FindObjectByName("Crate"), nullptr);
  // The script's crate still holds the value of the deleted object; asking about it must answer
  // nil and not raise an error.
  EXPECT_EQ(Eval("om:IsObjectPointerValid(crate)"), "nil");

  // The root is a CScene whatever script class it is given.
  Manager->GetScene()->LUA_class = "CMeshObject";
  lua_State* L = gLua.State;
  ASSERT_EQ(Run("root = om:GetScene()"), "");
  lua_getglobal(L, "root");
  const sScriptValue* root = ToScriptValue(L, -1);
  ASSERT_NE(root, nullptr);
  // The pointer is compared as void*, the way the script value stores it, and the tag with that of
  // CScene, so the name put into LUA_class must have had no effect.
  EXPECT_EQ(root->Pointer, static_cast<void*>(Manager->GetScene()));
  EXPECT_EQ(root->Tag, FindScriptTag(L, "CScene"));
  lua_pop(L, 1);
}

TEST_F(ManagerBindingsTest, CreateObjectMakesFindsAndRefuses) {
  ASSERT_EQ(Run("gate = om:CreateObject('gate', nil, here)"), "");
  EXPECT_EQ(Eval("gate ~= nil and om:IsObjectPointerValid(gate)"), "1");
  EXPECT_EQ(Eval("om:FindObjectByID(gate.id) == gate"), "true");
  // Reading the log lines also empties them, so this drops earlier output and the next read holds
  // just what the refusal wrote.
  Lines();
  EXPECT_EQ(Eval("om:CreateObject('gate', nil, here)"), "nil");  // one instance only
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Error: Cannot create object in game (probable reasons: duplicated unique object or "
            "template not found).");
  EXPECT_EQ(lines[1], "Template GateT");
  // An unknown or nil template name gives nil without a log line, unlike the refused second gate,
  // which wrote two.
  EXPECT_EQ(Eval("om:CreateObject('nothing', nil, here)"), "nil");
  EXPECT_EQ(Eval("om:CreateObject(nil, nil, here)"), "nil");
  EXPECT_TRUE(Lines().empty());
  ExpectRaises("om:CreateObject('crate', nil, nil)", "error (nil passed as reference)");
  ExpectRaises("om:DuplicateObject(crate, nil)", "error (nil passed as reference)");
  ExpectRaises("CObjectManager.CreateObject(nil, 'crate', nil, here)",
               "invalid 'self' in function 'CreateObject'");
}

TEST_F(ManagerBindingsTest, TemplateSlotsAreReadWhereTheyExist) {
  const int gate = Templates.FindTemplateByFileName("gate");
  ASSERT_GE(gate, 0);
  const std::string slot = std::to_string(gate);
  EXPECT_EQ(Eval("tm:FindTemplateByFileName('gate')"), slot);
  EXPECT_EQ(Eval("tm:FindTemplateByFileName('unknown')"), "-1");
  EXPECT_EQ(Eval("tm:FindTemplateByFileName(nil)"), "-1");
  // Counts results: GetTemplate returns no value at all, where a returned nil would count as 1.
  EXPECT_EQ(Eval("select('#', tm:GetTemplate(" + slot + "))"), "0");
  EXPECT_EQ(Eval("tm:GetTemplateFileName(" + slot + ")"), "templates\\gate.tmpdata");
  EXPECT_EQ(Eval("tm:GetTemplateName(" + slot + ")"), "GateT");
  EXPECT_EQ(Eval("tm:GetTemplateType(" + slot + ")"), std::to_string(GateT.Type));
  const std::string count = std::to_string(Templates.GetCount());
  // The count is the first slot past the end, -1 is what a failed lookup returns, and 1e12 does
  // not fit a 32-bit int. A number out of range answers nil, while text raises an error.
  for (const std::string& outside : {count, std::string("-1"), std::string("1e12")}) {
    EXPECT_EQ(Eval("tm:GetTemplateType(" + outside + ")"), "nil") << outside;
    EXPECT_EQ(Eval("tm:GetTemplateName(" + outside + ")"), "nil") << outside;
    EXPECT_EQ(Eval("tm:GetTemplateFileName(" + outside + ")"), "nil") << outside;
  }
  ExpectRaises("tm:GetTemplateType('x')", "error in function 'GetTemplateType'.");
}

TEST_F(ManagerBindingsTest, ListHeadsAndTheNoticeableList) {
  EXPECT_EQ(Eval("om.Noticeable_first"), "nil");
  EXPECT_EQ(Eval("om.Characters_first == guard"), "true");
  EXPECT_EQ(Eval("om.Characters_last == guard"), "true");
  ASSERT_EQ(Run("om:AddObjectToNoticeableList(crate)"), "");
  EXPECT_EQ(Eval("om.Noticeable_first == crate"), "true");
  ASSERT_EQ(Run("om:AddObjectToNoticeableList(guard)  om:AddObjectToNoticeableList(crate)"), "");
  EXPECT_EQ(Eval("om.Noticeable_first == guard"), "true");  // inserted at the head, once
  EXPECT_EQ(Eval("om.Noticeable_last == crate"), "true");
  ASSERT_EQ(Run("om:RemoveObjectFromNoticeableList(guard)  om:AddObjectToNoticeableList(nil)"),
            "");
  EXPECT_EQ(Eval("om.Noticeable_first == crate"), "true");
  EXPECT_EQ(Run("om.Noticeable_first = guard"), "");  // read-only: the list stays
  EXPECT_EQ(Manager->Noticeable.first, Crate);
}

TEST_F(ManagerBindingsTest, ManagerGlobalsAndRecordsAssignedWhole) {
  EXPECT_EQ(Run("gObjectManager = gObjectManager  gTemplateManager = gTemplateManager"), "");
  ExpectRaises("gObjectManager = nil", "invalid type in variable assignment.");
  ExpectRaises("gTemplateManager = crate", "invalid type in variable assignment.");
  EXPECT_EQ(gObjectManager, Manager);

  CTargetter other;
  other.PosX = 0.75f;
  other.info = 3;
  other.triangle.u = 0.5f;
  Hand("aim", &other, "CTargetter");
  // Assignment copies the fields into the manager's own record, the nested triangle included. The
  // second one assigns the record to itself and must keep its values.
  ASSERT_EQ(Run("om.Targetter = aim  om.Targetter = om.Targetter"), "");
  EXPECT_FLOAT_EQ(Manager->Targetter.PosX, 0.75f);
  EXPECT_EQ(Manager->Targetter.info, 3);
  EXPECT_FLOAT_EQ(Manager->Targetter.triangle.u, 0.5f);
  other.PosX = 0;
  EXPECT_EQ(Eval("om.Targetter.PosX"), "0.75");
  ExpectRaises("om.Targetter = nil", "invalid type in variable assignment.");
  ExpectRaises("om.fsmap = crate", "invalid type in variable assignment.");
  // The script global aim still refers to this stack object, so its script side is dropped before
  // other goes out of scope.
  other.ForgetScriptSide(gLua);
}

TEST_F(ManagerBindingsTest, LineAndBoxQueriesReturnTheirResultsInOrder) {
  // Nothing between: result 0 and the whole segment, whatever fraction was passed.
  ASSERT_EQ(Run("to = CVector3:instance(100, 0, 0)"
                "  r, t = map:IntersectLine(here, to, 0.3, hit, INTERSECT_TURNOFF_CHARACTERS,"
                " nil, nil)"),
            "");
  EXPECT_EQ(Global("r"), "0");
  EXPECT_EQ(Global("t"), "1");

  Place(Guard, 25, 0, 0, COctBox());
  // With flags of 0 characters count, so the guard at 25 of 100 gives kind 2, which is
  // CI_CHARACTER.
  ASSERT_EQ(Run("r, t = map:IntersectLine(here, to, 0.3, hit, 0, nil, nil)"), "");
  EXPECT_EQ(Global("r"), "2");
  EXPECT_EQ(Global("t"), "0.25");
  EXPECT_EQ(Eval("map:GetCollisionInfo() == CI_CHARACTER"), "true");
  EXPECT_EQ(Eval("map:GetIntersectingObject() == guard"), "true");
  EXPECT_EQ(Eval("map:GetIntersectingCharacter() == guard"), "true");
  EXPECT_EQ(Eval("hit.w"), "25");  // the plane written into the script's own vector
  // The character is skipped: the wall behind it is hit instead, with its material.
  Map.AddWall(60);
  ASSERT_EQ(Run("r, t = map:IntersectLine(here, to, 0.3, hit, 0, nil, nil, guard)"), "");
  EXPECT_EQ(Global("r"), "1");
  EXPECT_EQ(Eval("map:GetIntersectingMaterial()"), "9");
  // The earlier hit left LastCharacter at the guard; a wall result must give nil all the same.
  EXPECT_EQ(Eval("map:GetIntersectingObject()"), "nil");

  // Three results; the material passed in is replaced by the one touched (none).
  ASSERT_EQ(Run("box = CBoundingBox:instance(CVector3:instance(-1, -1, -1),"
                " CVector3:instance(1, 1, 1))"
                "  r, t, m = map:IntersectBox(here, box, to, box, 0.5, hit, 7, 0, nil)"),
            "");
  EXPECT_EQ(Global("r"), "0");
  EXPECT_EQ(Global("t"), "1");
  EXPECT_EQ(Global("m"), "0");

  ASSERT_EQ(Run("seen = map:IsLineOfSight(guard, crate)"), "");
  // The script passed no flags, so this is the value the call falls back on.
  EXPECT_EQ(Map.SightFlags, INTERSECT_AS_BULLET);
  EXPECT_EQ(Global("seen"), "1");
  EXPECT_EQ(Eval("map:GetHeightAt(here, hit, 0, nil)"), "20");
  EXPECT_EQ(Eval("hit.w"), "-20");
}

// The expected texts separate three refusals: nil where a reference is required, arguments of the
// wrong type, and a missing self.
TEST_F(ManagerBindingsTest, MapErrorsNameTheQuery) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"map:IntersectLine(nil, here, 0, hit, 0, nil, nil)", "error (nil passed as reference)"},
      {"map:GetHeightAt(here, nil, 0, nil)", "error (nil passed as reference)"},
      // A nil reference is refused before the missing map.
      {"CFreeSpaceMap.GetHeightAt(nil, nil, hit, 0, nil)", "error (nil passed as reference)"},
      {"CFreeSpaceMap.GetHeightAt(nil, here, hit, 0, nil)",
       "invalid 'self' in function 'GetHeightAt'"},
      {"map:IntersectLine(here, here, 'x', hit, 0, nil, nil)",
       "error in function 'IntersectLine'."},
      {"map:SetMark(here, here)", "error in function 'SetMark'."},
  };
  for (const auto& c : cases) ExpectRaises(c.code, c.error);
}

TEST_F(ManagerBindingsTest, AnAssignedMapAnswersAsItsSourceAlone) {
  CCorridorMap source;
  source.AddWall(75);
  Hand("other", &source, "CFreeSpaceMap");
  // The geometry is copied into the map the manager already uses, and the manager does not switch
  // to source; that is why Map is the one examined below.
  ASSERT_EQ(Run("to = CVector3:instance(100, 0, 0)  om.fsmap = other"), "");
  // If the two maps shared geometry, the query below would meet this wall first and return 0.1
  // instead of 0.75.
  source.AddWall(10);  // a later change of the source
  ASSERT_EQ(Run("r, t = map:IntersectLine(here, to, 0, hit, INTERSECT_TURNOFF_CHARACTERS, nil,"
                " nil)"),
            "");
  EXPECT_EQ(Global("r"), "1");
  EXPECT_EQ(Global("t"), "0.75");
  EXPECT_EQ(Map.TriangleList.Triangles.count, 1);

  // A map assigned to itself keeps its geometry.
  ASSERT_EQ(Run("om.fsmap = om.fsmap"), "");
  // A copy that emptied its target before reading the source would leave no wall here.
  ASSERT_EQ(Map.TriangleList.Triangles.count, 1);
  EXPECT_FLOAT_EQ(Map.TriangleList.Triangles.data[0].a[0], 75);
  EXPECT_EQ(Map.TriangleList.Infos.count, 1);
}

TEST_F(ManagerBindingsTest, Distances) {
  CBaseObject* far = Spawn(GateT, "Far");
  Hand("far", far, "CBaseObject");
  // Cell boxes x 0..1 and 4..5: two free cells between them on x, overlapping on y and z.
  Place(Crate, 3, 0, 0, COctBox(COctElement(0, 1024, 0), COctElement(1, 1024, 0)));
  Place(far, 6, 4, 0, COctBox(COctElement(4, 1024, 0), COctElement(5, 1025, 0)));
  // The origins differ by 3 in x and 4 in y: sqrt(9 + 16) = 5.
  EXPECT_EQ(Eval("distance(crate, far)"), "5");
  EXPECT_EQ(Eval("distance(crate, crate)"), "0");
  EXPECT_EQ(Eval("combatDistance(crate, far)"), "10");
  EXPECT_EQ(Eval("combatDistance(far, crate)"), "10");
  // The origins stay as they were, so the drop from 10 to 0 comes from the tile boxes alone.
  Place(far, 6, 4, 0, COctBox(COctElement(1, 1023, 0), COctElement(2, 1024, 0)));  // overlapping
  EXPECT_EQ(Eval("combatDistance(crate, far)"), "0");
  ExpectRaises("return distance(nil, far)", "error in function 'distance'.");
  ExpectRaises("return combatDistance(crate, nil)", "error in function 'combatDistance'.");
  ExpectRaises("return distance(crate)", "error in function 'distance'.");
}

// A terrain with one block, at (3, 5), that it also hands out for coordinates wrapped around the
// grid: only the manager's own bounds keep those from reaching it.
class COneBlockTerrain : public CTerrain {
 public:
  CTerrainBlock* GetBlock(int x, int z) const override {
    // A C++ remainder keeps the sign of its left operand, so 64 is added before the second one: 3
    // - 64 = -61 becomes 3 and matches, as 67 does.
    const bool wrapped = (x % 64 + 64) % 64 == 3 && (z % 64 + 64) % 64 == 5;
    return wrapped ? const_cast<CTerrainBlock*>(&Block) : nullptr;
  }
  CTerrainBlock Block;
};

TEST_F(ManagerBindingsTest, SelectionAndTerrainBlockFlags) {
  ASSERT_EQ(Run("om:SelectAll(1)"), "");
  EXPECT_TRUE(Crate->isSelected && Guard->isSelected);
  ASSERT_EQ(Run("om:SelectAll(2)"), "");
  EXPECT_FALSE(Crate->isSelected || Guard->isSelected);

  COneBlockTerrain terrain;
  // From here until own is put back the manager points to a stack object. The checks between are
  // EXPECTs, which carry on after a failure; an ASSERT would return early and leave the manager
  // with a dangling pointer.
  CTerrain* own = Manager->Terrain;
  Manager->Terrain = &terrain;
  EXPECT_EQ(Run("om:SetTerrainFog(3, 5, 0)  om:SetTerrainCloudShadow(3, 5, nil)"), "");
  EXPECT_EQ(terrain.Block.FogEnabled, 0);
  EXPECT_EQ(terrain.Block.CloudShadowEnabled, 0);
  // Outside the grid or where no block is, nothing happens.
  EXPECT_EQ(Run("om:SetTerrainFog(3 + 64, 5, 1)  om:SetTerrainFog(3 - 64, 5, 1)"
                "  om:SetTerrainFog(4, 5, 1)  om:SetTerrainCloudShadow(3, 5, 1)"),
            "");
  // The fog calls at x = 67 and -61 would reach the block through the wrapped lookup, so a 1 here
  // would mean that the manager let them past its bounds.
  EXPECT_EQ(terrain.Block.FogEnabled, 0);
  EXPECT_EQ(terrain.Block.CloudShadowEnabled, 1);
  Manager->Terrain = own;
}

// The demo's gate makes a mooring post from the demo's own template and finds it by its name.
TEST_F(ManagerBindingsTest, TheDemoGateSetsAMooringPost) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  const std::string data = std::string(source) + "/data";
  const std::string post = data + "/templates/objects/mooring_post.tmpdata";
  // Registered before the script places the post, which needs this template to exist.
  ASSERT_GE(Templates.RegisterTemplateFile(post.c_str(), false), 0);
  ASSERT_EQ(RunFile(data + "/globals/scripts/global.lua"), "");
  ASSERT_EQ(Run("post = GateTrigger.PlaceMooringPost(crate)"), "");
  EXPECT_EQ(Eval("post ~= nil and om:IsObjectPointerValid(post)"), "1");
  EXPECT_EQ(Eval("post:GetTemplateName()"), "mooring_post");
  EXPECT_EQ(Eval("om:FindObjectByName(post.Name) == post"), "true");
}

}  // namespace
