// Objects in a saved game: each object's items and blocks, and the object manager's "OBJM" with
// the tree, the ordered lists, the selections and flights, saved and loaded into a new manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SavedWorld.h"
#include "WorldFixture.h"
#include "support/FileBytes.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "world/objects/CameraObject.h"
#include "world/templates/CameraTemplate.h"
#include "world/objects/FlagObject.h"
#include "world/templates/FlagTemplate.h"
#include "world/objects/FlightController.h"
#include "world/objects/PathObject.h"
#include "world/templates/PathTemplate.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

using test_support::FileBytes;

// The payload offset and size of the first item or chunk with the tag at or after `from`.
long FindTag(const std::vector<uint8_t>& bytes, const char* tag, long from, uint32_t* size) {
  for (size_t i = size_t(from); i + 8 <= bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, tag, 4) == 0) {
      *size = LoadU32(bytes.data() + i + 4);
      return long(i + 8);
    }
  }
  return -1;
}

std::vector<std::string> Names(CBaseObject* first, sListNode<CBaseObject> CBaseObject::*node) {
  std::vector<std::string> names;
  for (CBaseObject* o = first; o && names.size() < 50; o = (o->*node).next) names.push_back(o->Name);
  return names;
}

class ObjectSaveTest : public test_support::WorldFixture {
 protected:
  CBaseObject* Named(CBaseTemplate& t, const char* name, CBaseObject* parent = nullptr) {
    CBaseObject* object = Make(t, parent);
    std::snprintf(object->Name, sizeof object->Name, "%s", name);
    return object;
  }

  void Save() { Saved.Save(*Manager); }
  void Load() { Saved.Load(Manager); }

  test_support::CSavedWorld Saved{"object-save"};
  std::string& Path = Saved.Path;
  CChunkFile& File = Saved.File;
};

// The tree, the names and placements, the order of the three saved lists and the selections
// come back in a new manager.
TEST_F(ObjectSaveTest, ARoundTripKeepsTheTreeListsAndSelections) {
  CBaseObject* a = Named(Box, "alpha");
  CBaseObject* b = Named(Crate, "bravo", a);
  CBaseObject* c = Named(Box, "charlie");
  Named(Box, std::string(59, 'n').c_str());
  a->Position = Vector{12, 3, 4, 1};
  b->Rotation = Vector{0, 90, 0, 1};
  for (CBaseObject* o : {c, a, b}) Manager->AddObjectToUpdateList(o);
  for (CBaseObject* o : {b, c}) Manager->AddObjectToAnimatedList(o);
  Manager->AddObjectToNoticeableList(a);
  Manager->SelectedObject = b;
  Manager->SceneID = "000120261214193000000000";
  a->blend.channels[1] = {1, 77, 2.5f, 0.25f, 1};
  Save();
  Load();

  CBaseObject* root = Root();
  std::vector<std::string> children;
  for (CBaseObject* o = root->objfirst; o; o = o->next) children.push_back(o->Name);
  EXPECT_EQ(children, (std::vector<std::string>{"alpha", "charlie", std::string(59, 'n')}));
  CBaseObject* alpha = Manager->FindObjectByName("alpha");
  CBaseObject* bravo = Manager->FindObjectByName("bravo");
  ASSERT_TRUE(alpha && bravo);
  EXPECT_EQ(bravo->belongsTo, alpha);
  EXPECT_EQ(alpha->objfirst, bravo);
  EXPECT_EQ(bravo->Template, &Crate);
  EXPECT_FLOAT_EQ(alpha->Position.x, 12);
  EXPECT_FLOAT_EQ(bravo->Rotation.y, 90);
  EXPECT_EQ(alpha->blend.channels[1].startTime, 77);
  EXPECT_FLOAT_EQ(alpha->blend.channels[1].duration, 2.5f);
  EXPECT_EQ(Names(Manager->Update.first, &CBaseObject::UpdateNode),
            (std::vector<std::string>{"charlie", "alpha", "bravo"}));
  EXPECT_EQ(Manager->Update.last, bravo);
  EXPECT_EQ(Names(Manager->Animated.first, &CBaseObject::AnimatedNode),
            (std::vector<std::string>{"bravo", "charlie"}));
  EXPECT_EQ(Names(Manager->Noticeable.first, &CBaseObject::NoticeableNode),
            (std::vector<std::string>{"alpha"}));
  EXPECT_EQ(Manager->SelectedObject, bravo);
  EXPECT_EQ(Manager->SceneID, "000120261214193000000000");
}

// "blk1" lands at its offsets; an object on none of the lists writes its three membership bytes
// as single zeros with no links; no flight writes "fly " 0 and nothing after it.
TEST_F(ObjectSaveTest, BlocksLandAtTheirOffsetsAndNonMembersWriteNoLinks) {
  CBaseObject* a = Named(Box, "lone");
  a->Position = Vector{1, 2, 3, 1};
  a->Hidden = 1;
  Save();
  const std::vector<uint8_t> bytes = FileBytes(Path);
  uint32_t size = 0;
  long tpl = FindTag(bytes, "tpl:", 0, &size);
  ASSERT_GT(tpl, 0);
  long blk1 = FindTag(bytes, "blk1", tpl, &size);
  ASSERT_GT(blk1, 0);
  EXPECT_EQ(size, 152u);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + blk1 + 8), "lone");
  for (int i = 8 + 5; i < 68; ++i) EXPECT_EQ(bytes[size_t(blk1 + i)], 0) << i;
  EXPECT_FLOAT_EQ(LoadF32(bytes.data() + blk1 + 68), 1);
  EXPECT_FLOAT_EQ(LoadF32(bytes.data() + blk1 + 76), 3);
  EXPECT_EQ(LoadI32(bytes.data() + blk1 + 116), 1);
  long blk2 = FindTag(bytes, "blk2", blk1, &size);
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(LoadU32(bytes.data() + blk2 + 4), a->id);
  // "^Up1", "^An1" and "^Sp1" follow each other: one zero byte each.
  long up = FindTag(bytes, "^Up1", blk2, &size);
  ASSERT_GT(up, 0);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(bytes[size_t(up)], 0);
  EXPECT_EQ(std::memcmp(bytes.data() + up + 1, "^An1", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + up + 1 + 9, "^Sp1", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + up + 1 + 18, "blen", 4), 0);
  long fly = FindTag(bytes, "fly ", up, &size);
  EXPECT_EQ(LoadU32(bytes.data() + fly), 0u);
  EXPECT_EQ(fly + 4, long(bytes.size()));  // the object's "elem" ends the file
  EXPECT_EQ(FindTag(bytes, "fd_1", 0, &size), -1);
}

// A path's "po_1", a camera's "camz" and a flag's "plSc" and "plSF" come back after the base
// items.
TEST_F(ObjectSaveTest, PathCameraAndFlagItemsRoundTrip) {
  auto* pathT = new CPathTemplate(-1, "PathT", nullptr);
  auto* cameraT = new CCameraTemplate(-1, "CameraT", nullptr);
  auto* flagT = new CFlagTemplate(-1, "FlagT", nullptr);
  for (CBaseTemplate* t : {static_cast<CBaseTemplate*>(pathT), static_cast<CBaseTemplate*>(cameraT),
                           static_cast<CBaseTemplate*>(flagT)}) {
    t->SetDefaults();
    Templates.PutTemplate(t, -1);
  }
  auto* path = static_cast<CPathObject*>(Named(*pathT, "track"));
  path->Path_type = CPathObject::PATH_SPLINE;
  path->Path_looped = 1;
  path->Wall_path = 1;
  path->Camera_path = 1;
  static_cast<CCameraObject*>(Named(*cameraT, "view", path))->Camera_zoom = 42.5f;
  auto* flag = static_cast<CFlagObject*>(Named(*flagT, "bank", path));
  flag->Play_script = "OnFarBank";
  flag->Play_script_for_flag = 1;
  Save();
  const std::vector<uint8_t> bytes = FileBytes(Path);
  uint32_t size = 0;
  EXPECT_GT(FindTag(bytes, "po_1", 0, &size), 0);
  EXPECT_EQ(size, 20u);
  EXPECT_GT(FindTag(bytes, "camz", 0, &size), 0);
  EXPECT_EQ(size, 4u);
  Load();

  auto* track = dynamic_cast<CPathObject*>(Manager->FindObjectByName("track"));
  auto* view = dynamic_cast<CCameraObject*>(Manager->FindObjectByName("view"));
  auto* bank = dynamic_cast<CFlagObject*>(Manager->FindObjectByName("bank"));
  ASSERT_TRUE(track && view && bank);
  EXPECT_EQ(track->Path_type, CPathObject::PATH_SPLINE);
  EXPECT_EQ(track->Path_looped, 1);
  EXPECT_EQ(track->Wall_path, 1);
  EXPECT_EQ(track->Camera_path, 1);
  EXPECT_FLOAT_EQ(view->Camera_zoom, 42.5f);
  EXPECT_EQ(bank->Play_script, "OnFarBank");
  EXPECT_EQ(bank->Play_script_for_flag, 1);
  EXPECT_TRUE(Manager->IsOnPathsList(track)) << "back on its list";
  EXPECT_TRUE(Manager->IsOnFlagsList(bank));
}

// A box's "tb_1", "recv", "sece", "shEn" and "shEx" and a sphere's "ts_1" come back after the
// base items; a receiver that died is saved as none.
TEST_F(ObjectSaveTest, TriggerBoxAndSphereItemsRoundTrip) {
  auto* boxT = new CTestBoxTemplate(-1, "BoxT", nullptr);
  auto* sphereT = new CTestSphereTemplate(-1, "SphereT", nullptr);
  for (CBaseTemplate* t : {static_cast<CBaseTemplate*>(boxT), static_cast<CBaseTemplate*>(sphereT)}) {
    t->SetDefaults();
    Templates.PutTemplate(t, -1);
  }
  CBaseObject* holder = Named(Box, "holder");
  auto* gate = static_cast<CTestBoxObject*>(Named(*boxT, "gate"));
  gate->Size = Vector(30, 12, 8, 1);
  gate->Moveable = 1;
  gate->Check_for_player_only = 0;
  gate->Boundingbox_epsilon = 0.5f;
  gate->sectorEnabled = 0;
  gate->Enter_event_handler = "OnGateOpen";
  gate->Exit_event_handler.clear();
  gate->SetReceiver(holder);
  auto* ring = static_cast<CTestSphereObject*>(Named(*sphereT, "ring"));
  ring->SetScale(Vector(7, 7, 7, 1));
  ring->reserved[1] = 9;
  CBaseObject* gone = Named(Box, "gone");
  ring->SetReceiver(gone);
  delete gone;
  Save();
  const std::vector<uint8_t> bytes = FileBytes(Path);
  const struct {
    const char* tag;
    uint32_t size;
  } items[] = {{"tb_1", 44}, {"recv", 4}, {"sece", 1}, {"shEn", 11}, {"ts_1", 7}};
  for (const auto& item : items) {
    uint32_t size = 0;
    EXPECT_GT(FindTag(bytes, item.tag, 0, &size), 0) << item.tag;
    EXPECT_EQ(size, item.size) << item.tag;
  }
  Load();

  auto* box = dynamic_cast<CTestBoxObject*>(Manager->FindObjectByName("gate"));
  auto* sphere = dynamic_cast<CTestSphereObject*>(Manager->FindObjectByName("ring"));
  ASSERT_TRUE(box && sphere);
  EXPECT_EQ(box->Size.x, 30);
  EXPECT_EQ(box->Size.z, 8);
  EXPECT_EQ(box->Moveable, 1);
  EXPECT_EQ(box->Check_for_player_only, 0);
  EXPECT_EQ(box->Boundingbox_epsilon, 0.5f);
  EXPECT_EQ(box->sectorEnabled, 0);
  EXPECT_EQ(box->Enter_event_handler, "OnGateOpen");
  EXPECT_EQ(box->Exit_event_handler, "");
  ASSERT_NE(box->GetReceiver(), nullptr);
  EXPECT_STREQ(box->GetReceiver()->Name, "holder");
  EXPECT_TRUE(Manager->IsOnMoveableTestBoxesList(box)) << "back on its lists";
  EXPECT_EQ(sphere->GetReceiver(), nullptr);
  EXPECT_EQ(sphere->squaredRadius, 49.0f);
  EXPECT_EQ(sphere->reserved[1], 9);
}

// A flight resumes at its stored segment: its times and points come back and the object flies.
TEST_F(ObjectSaveTest, AFlightResumesAtItsStoredSegment) {
  CBaseObject* a = Named(Box, "flier");
  CBaseObject* path = Named(Crate, "route");
  a->flight = new CFlightController(a);
  CFlightController& f = *a->flight;
  f.path = reinterpret_cast<CPathObject*>(path);
  f.speed = 3.5f;
  f.active = 1;
  f.orient = 1;
  f.scriptFunction = "OnArrive";
  f.start = CVector3(1, 2, 3);
  f.end = CVector3(4, 5, 6);
  f.startTime = 1000;
  f.endTime = 5000;
  f.nextEndTime = 9000;
  f.radius = 1.5f;
  Save();
  Load();
  CBaseObject* flier = Manager->FindObjectByName("flier");
  ASSERT_TRUE(flier && flier->flight);
  const CFlightController& g = *flier->flight;
  EXPECT_EQ(g.object, flier);
  EXPECT_EQ(reinterpret_cast<CBaseObject*>(g.path), Manager->FindObjectByName("route"));
  EXPECT_FLOAT_EQ(g.speed, 3.5f);
  EXPECT_EQ(g.orient, 1);
  EXPECT_EQ(g.scriptFunction, "OnArrive");
  EXPECT_FLOAT_EQ(g.end.y, 5);
  EXPECT_EQ(g.startTime, 1000);
  EXPECT_EQ(g.endTime, 5000);
  EXPECT_EQ(g.nextEndTime, 9000);
  EXPECT_FLOAT_EQ(g.radius, 1.5f);
  EXPECT_TRUE(Manager->IsOnFliersList(flier));
}

// A selection of a deleted object saves as none; an element of a template no longer registered
// is skipped without losing its siblings; a saved object of a "Unique (1 instance)" template that
// is used already is still made (the save holds what the game held).
TEST_F(ObjectSaveTest, DeadSelectionsUniqueTemplatesAndUnknownTemplatesLoadSafely) {
  CBaseObject* gone = Named(Box, "gone");
  Named(Solo, "solo1");
  Named(Crate, "solo2");
  Named(Box, "lost");
  Named(Crate, "after");
  Manager->DeleteObject(gone);
  Manager->SelectedItem = gone;  // left dangling on purpose: the save must not follow it
  Save();
  std::vector<uint8_t> bytes = FileBytes(Path);
  uint32_t size = 0;
  long at = 0;
  while ((at = FindTag(bytes, "tpl:", at, &size)) > 0) {
    char* name = reinterpret_cast<char*>(bytes.data() + at);
    if (std::strcmp(name, "Crate") == 0) std::memcpy(name, "Solo\0", 6);
    if (std::strcmp(name, "Box") == 0) std::memcpy(name, "Zzz", 4);
  }
  test_support::WriteFileBytes(Path, bytes);
  Load();
  EXPECT_EQ(Manager->SelectedItem, nullptr);
  EXPECT_NE(Manager->FindObjectByName("solo1"), nullptr);
  EXPECT_NE(Manager->FindObjectByName("solo2"), nullptr);
  EXPECT_EQ(Manager->FindObjectByName("lost"), nullptr);
  EXPECT_NE(Manager->FindObjectByName("after"), nullptr);
}

// Counts that the chunk cannot hold, and a count of 0, read no objects beyond what is there.
TEST_F(ObjectSaveTest, ObjectCountsAreBoundedByTheChunk) {
  Named(Box, "one");
  Save();
  std::vector<uint8_t> bytes = FileBytes(Path);
  uint32_t size = 0;
  const long objs = FindTag(bytes, "Objs", 0, &size);
  ASSERT_GT(objs, 0);
  for (uint32_t count : {0u, 0xFFFFFFFFu}) {
    StoreU32(bytes.data() + objs, count);
    test_support::WriteFileBytes(Path, bytes);
    Load();
    EXPECT_EQ(Manager->FindObjectByName("one"), nullptr) << count;
    EXPECT_NE(Root(), nullptr);
  }
}

}  // namespace

namespace {

// A damaged file's links of an ordered list are not kept: a list whose links skip a member, or
// loop, is rebuilt from the membership bytes in tree order; sound links keep their order.
TEST_F(ObjectSaveTest, DamagedListLinksAreRebuiltInTreeOrder) {
  CBaseObject* a = Named(Box, "a");
  CBaseObject* b = Named(Box, "b");
  CBaseObject* c = Named(Box, "c");
  Dynarray<void*> loaded;
  for (CBaseObject* o : {Root(), a, b, c}) loaded.Add(o, true);
  auto link = [&](std::vector<CBaseObject*> order, CBaseObject* last) {
    for (CBaseObject* o : {Root(), a, b, c}) o->UpdateNode = sListNode<CBaseObject>();
    for (CBaseObject* o : {a, b, c}) o->UpdateNode.member = 1;
    Manager->Update.first = order.front();
    Manager->Update.last = last;
    for (size_t i = 0; i < order.size(); ++i) {
      order[i]->UpdateNode.prev = i ? order[i - 1] : nullptr;
      order[i]->UpdateNode.next = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
  };
  const std::vector<std::string> treeOrder{"a", "b", "c"};
  link({a, c}, c);  // b is a member the links skip
  Manager->RelinkLoadedTree(loaded);
  EXPECT_EQ(Names(Manager->Update.first, &CBaseObject::UpdateNode), treeOrder);
  EXPECT_EQ(Manager->Update.last, c);
  link({c, a, b}, b);
  b->UpdateNode.next = c;  // back to the start
  Manager->RelinkLoadedTree(loaded);
  EXPECT_EQ(Names(Manager->Update.first, &CBaseObject::UpdateNode), treeOrder);
  link({c, a, b}, b);
  Manager->RelinkLoadedTree(loaded);
  EXPECT_EQ(Names(Manager->Update.first, &CBaseObject::UpdateNode),
            (std::vector<std::string>{"c", "a", "b"}));
  Manager->Update.first = Manager->Update.last = nullptr;
  for (CBaseObject* o : {a, b, c}) o->UpdateNode = sListNode<CBaseObject>();
}

}  // namespace
