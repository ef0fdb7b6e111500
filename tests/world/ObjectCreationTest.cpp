// In-game creation, duplication and deletion, the change of a character into another object, the
// editor's creation from a template slot, the list append and the nearest-path lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WorldScriptFixture.h"
#include "properties/EditFeel.h"
#include "properties/GameDebugFeel.h"
#include "world/objects/FlagObject.h"
#include "world/objects/ItemObject.h"
#include "world/objects/PathObject.h"
#include "world/objects/TestBoxObject.h"

namespace {

using test_support::CProbeCharacter;
using test_support::CProbeObject;
using test_support::gLife;

// A probe that keeps a reference to another object by id.
class CHolder : public CBaseObject {
 public:
  void Draw(int) override {}
  // Called when one object takes another's place. Only a matching id is rewritten, so a holder of
  // some third object keeps its reference. TheNewFormTakesTheNameAndTheReferences reads HeldID
  // afterwards to see that the change of the guard came through here.
  void ReplaceReference(uint32_t oldID, uint32_t newID) override {
    if (HeldID == oldID) HeldID = newID;
  }
  uint32_t HeldID = kNoObjectID;
};

class CTestItem : public CItemObject {
 public:
  void Draw(int) override {}
};

using test_support::CFileTemplate;

class ObjectCreationTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    // Each handler records its bare name in gLife, beside the lines the probe objects write with
    // their object's name in front. Comparing gLife therefore shows script events and C++ steps in
    // one sequence. GameStart is empty and leaves no entry.
    gLua.DoString(
        "Probe = {}"
        " function Probe:GameStart() end"
        " function Probe:OnInit() Record('OnInit') end"
        " function Probe:OnInitLevel() Record('OnInitLevel') end"
        " function Probe:OnLevelReloaded() Record('OnLevelReloaded') end"
        " function Probe:OnDelete() Record('OnDelete') end");
    TakeLines();
  }

  // The template's name and its file name are two separate keys: CreateObject takes the file's
  // stem ("relic"), while CreateObjectFromTemplateName and the console message use "RelicT".
  // UNIQUE_ONE_INSTANCE makes a second live object an error in the game and a silent null in the
  // editor's calls.
  CFileTemplate<CProbeObject>& Relic =
      Keep(new CFileTemplate<CProbeObject>("RelicT", "templates\\relic.tmpdata",
                                           CBaseTemplate::UNIQUE_ONE_INSTANCE));
  // Unlike Lamp it passes an explicit null as the last argument. Its objects run none of the
  // recorded script events and stay at status -3, which makes them plain bodies for the tests of
  // lists, parents and distances.
  CFileTemplate<CProbeObject>& Stone =
      Keep(new CFileTemplate<CProbeObject>("StoneT", "templates\\stone.tmpdata",
                                           CBaseTemplate::UNIQUE_NONE, nullptr));
  CFileTemplate<CProbeObject>& Lamp =
      Keep(new CFileTemplate<CProbeObject>("LampT", "templates\\lamp.tmpdata"));
  CFileTemplate<CHolder>& HolderT =
      Keep(new CFileTemplate<CHolder>("HolderT", "templates\\holder.tmpdata"));
  CFileTemplate<CProbeCharacter>& Guard =
      Keep(new CFileTemplate<CProbeCharacter>("GuardT", "templates\\guard.tmpdata"));
  CFileTemplate<CProbeCharacter>& Wolf =
      Keep(new CFileTemplate<CProbeCharacter>("WolfT", "templates\\wolf.tmpdata"));
  CFileTemplate<CPathObject>& PathT =
      Keep(new CFileTemplate<CPathObject>("PathT", "templates\\path.tmpdata"));
  CFileTemplate<CFlagObject>& FlagT =
      Keep(new CFileTemplate<CFlagObject>("FlagT", "templates\\flag.tmpdata"));
};

TEST_F(ObjectCreationTest, ASecondUniqueObjectIsRefusedUntilTheFirstIsDeleted) {
  const CVector3 anywhere(0, 0, 0);
  CBaseObject* first = Manager->CreateObject("relic", nullptr, anywhere);
  ASSERT_NE(first, nullptr);
  std::FILE* missing = std::tmpfile();
  ASSERT_NE(missing, nullptr);
  // The refused creation writes the template's name to this list. The pointer goes back to null
  // before the file is closed, because a later refusal would otherwise write through a closed
  // handle.
  gMissingTemplatesList = missing;
  TakeLines();
  EXPECT_EQ(Manager->CreateObject("relic", nullptr, anywhere), nullptr);
  gMissingTemplatesList = nullptr;
  const test_support::ConsoleLines expected = {
      {1, "Error: Cannot create object in game (probable reasons: duplicated unique object or "
          "template not found)."},
      {1, "Template RelicT"}};
  EXPECT_EQ(TakeLines(), expected);
  std::rewind(missing);
  char listed[64] = "";
  ASSERT_NE(std::fgets(listed, sizeof listed, missing), nullptr);
  EXPECT_STREQ(listed, "RelicT\n");
  std::fclose(missing);

  Manager->DeleteObject(first);
  EXPECT_NE(Manager->CreateObject("relic", nullptr, anywhere), nullptr);
  // An unknown template is silent.
  EXPECT_EQ(Manager->CreateObject("nothing", nullptr, anywhere), nullptr);
  EXPECT_TRUE(TakeLines().empty());
}

TEST_F(ObjectCreationTest, CreatedObjectsStartInOrderAndThoseOffUpdateStillGetPostInit) {
  // The expected life of each kind. Lamp climbs from status -3 to 1, gets its three script events,
  // reaches 2 and ends with PostInit; Stone stays at -3 and still gets PostInit.
  const struct {
    const char* file;
    std::vector<std::string> life;
  } cases[] = {
      {"lamp",
       {"status -3", "status -2", "status -1", "status 0", "status 1", "OnInit", "OnInitLevel",
        "OnLevelReloaded", "status 2", "PostInit"}},
      {"stone", {"status -3", "PostInit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    gLife.clear();
    CBaseObject* o = Manager->CreateObject(c.file, nullptr, CVector3(0, 0, 0));
    ASSERT_NE(o, nullptr);
    std::vector<std::string> life;
    // The object's name is chosen at creation, so it is cut off before comparing. For an object
    // called "lamp_7", "lamp_7 status 0" loses 6 + 1 characters and becomes "status 0"; "OnInit"
    // has no such prefix and is kept whole.
    for (const std::string& entry : gLife)
      life.push_back(entry.rfind(o->Name, 0) == 0 ? entry.substr(std::strlen(o->Name) + 1)
                                                  : entry);
    EXPECT_EQ(life, c.life);
  }
}

TEST_F(ObjectCreationTest, ObjectsOnTheTemporaryListGetPostInitOnce) {
  CBaseObject* waiting = Manager->SpawnObjectByTemplate(&Stone, nullptr);
  std::snprintf(waiting->Name, sizeof waiting->Name, "waiting");
  Manager->AddObjectToTemporaryList(waiting);
  gLife.clear();
  // CreateObject finishes whatever is on the temporary list, not just its own object, and leaves
  // the list empty. An object still listed would get PostInit again at the next creation.
  CBaseObject* o = Manager->CreateObject("stone", nullptr, CVector3(0, 0, 0));
  ASSERT_NE(o, nullptr);
  int waited = 0;
  for (const std::string& entry : gLife) waited += entry == "waiting PostInit";
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(Manager->Temporary.first, nullptr);
}

TEST_F(ObjectCreationTest, ADuplicateCopiesAllButTheNameUnderTheRoot) {
  CBaseObject* parent = Manager->SpawnObjectByTemplate(&Stone, nullptr);
  CBaseObject* source = Manager->SpawnObjectByTemplate(&Lamp, parent);
  std::snprintf(source->Name, sizeof source->Name, "lamp_1");
  source->Position.Set(12, 3, 40, 1);
  source->Hidden = 1;
  source->Object_class_modifier = "+lit";
  CBaseObject* copy = Manager->DuplicateObject(source, CVector3(0, 0, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->belongsTo, Manager->GetScene());
  // The name has to differ, since FindObjectByName could not tell two objects of one name apart.
  // With a zero vector passed in, x and z equal the source's 12 and 40.
  EXPECT_STRNE(copy->Name, "lamp_1");
  EXPECT_EQ(copy->Position.x, 12);
  EXPECT_EQ(copy->Position.z, 40);
  EXPECT_EQ(copy->Hidden, 1);
  EXPECT_EQ(copy->Object_class_modifier, "+lit");
}

TEST_F(ObjectCreationTest, DeletingRunsTheDeleteEventsAndRefusesTheRoot) {
  Manager->DeleteObject(nullptr);
  CBaseObject* lamp = Manager->SpawnObjectByTemplate(&Lamp, nullptr);
  // A child under the lamp: deleting the parent has to delete it as well, hence two OnDelete
  // entries for one call.
  Manager->SpawnObjectByTemplate(&Lamp, lamp);
  gLife.clear();
  Manager->DeleteObject(lamp);
  EXPECT_EQ(gLife, (std::vector<std::string>{"OnDelete", "OnDelete"}));
  EXPECT_EQ(Manager->GetScene()->objfirst, nullptr);

  TakeLines();
  Manager->DeleteObject(Manager->GetScene());
  ASSERT_NE(Manager->GetScene(), nullptr);
  EXPECT_EQ(TakeLines().size(), 1u);
  EXPECT_NE(Manager->CreateObject("stone", nullptr, CVector3(0, 0, 0)), nullptr);
}

TEST_F(ObjectCreationTest, EditorCreationFollowsTheSettings) {
  // A one-instance template already used gives none, without a word.
  ASSERT_NE(Manager->CreateObjectFromTemplateIndex(Relic.SlotIndex, nullptr, false), nullptr);
  TakeLines();
  EXPECT_EQ(Manager->CreateObjectFromTemplateIndex(Relic.SlotIndex, nullptr, false), nullptr);
  EXPECT_EQ(Manager->CreateObjectFromTemplateName("RelicT", nullptr, false), nullptr);
  EXPECT_EQ(Manager->CreateObjectFromTemplateName("NoSuchT", nullptr, false), nullptr);
  EXPECT_TRUE(TakeLines().empty());

  // Under another parent the object sits at the parent's origin; under the root it keeps its
  // own position. The schematic position moves on by 60 and wraps after 300.
  Settings.Initial_X_position_on_Schematic_View = 250;
  Settings.Initial_Y_position_on_Schematic_View = 100;
  Manager->CurrentLayer = 1;
  CBaseObject* parent = Manager->CreateObjectFromTemplateName("StoneT", nullptr, false);
  CBaseObject* child = Manager->CreateObjectFromTemplateName("StoneT", parent, false);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(parent->Position.x, 4000);
  EXPECT_EQ(child->Position.x, 0);
  EXPECT_EQ(child->Position.z, 0);
  EXPECT_EQ(child->belongsTo, parent);
  // The first object takes the 250 it finds. 250 + 60 is 310, past 300, so the X for the next one
  // wraps to 0, and the child gets that along with a Y of 70.
  EXPECT_EQ(parent->Schematic_position_X, 250);
  EXPECT_EQ(child->Schematic_position_X, 0);
  EXPECT_EQ(child->Schematic_position_Y, 70);
  EXPECT_EQ(child->Layer, 1);

  // Each row gives the two settings and the editor flag, then whether the earlier selection
  // survives and whether the new object is selected. In the last row both settings are on but the
  // flag is off, so neither acts.
  const struct {
    int unselectFirst, selectCreated;
    bool editor, earlierKept, createdSelected;
  } cases[] = {
      {1, 1, true, false, true},
      {0, 1, true, true, true},
      {1, 0, true, false, false},
      {1, 1, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unselectFirst << c.selectCreated << c.editor);
    gEditFeel->Unselect_before_adding_new_object = c.unselectFirst;
    gEditFeel->Select_created_object = c.selectCreated;
    parent->Select(1);
    CBaseObject* made = Manager->CreateObjectFromTemplateIndex(Stone.SlotIndex, nullptr, c.editor);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(parent->isSelected != 0, c.earlierKept);
    EXPECT_EQ(made->isSelected != 0, c.createdSelected);
  }
}

TEST_F(ObjectCreationTest, AppendToListLinksAtTheTail) {
  struct sEntry {
    sEntry* previous = nullptr;
    sEntry* next = nullptr;
  } a, b, c;
  sEntry* head = nullptr;
  sEntry* tail = nullptr;
  // The last argument is the old tail's next link, worked out before the call moves the tail. For
  // a the list is empty, tail is null and a null pointer is passed; for b it is &a.next, which
  // then points to b.
  for (sEntry* e : {&a, &b, &c})
    CObjectManager::AppendToList(e, head, tail, e->previous, e->next, tail ? &tail->next : nullptr);
  EXPECT_EQ(head, &a);
  EXPECT_EQ(tail, &c);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.next, nullptr);
  EXPECT_EQ(a.previous, nullptr);
  EXPECT_EQ(c.previous, &b);
}

class ChangeRequestTest : public ObjectCreationTest {
 protected:
  CProbeCharacter* Character(const char* name) {
    auto* c = static_cast<CProbeCharacter*>(Manager->SpawnObjectByTemplate(&Guard, nullptr));
    std::snprintf(c->Name, sizeof c->Name, "%s", name);
    return c;
  }
};

TEST_F(ChangeRequestTest, TheNewFormTakesTheNameAndTheReferences) {
  CProbeCharacter* guard = Character("guard_1");
  guard->SetPosition(Vector{100, 0, 200, 1});
  Manager->AddObjectToPlayerCharactersList(guard);
  auto* holder = static_cast<CHolder*>(Manager->SpawnObjectByTemplate(&HolderT, nullptr));
  holder->HeldID = guard->id;
  Manager->AddObjectToUpdateList(holder);
  // Two children with different fates: the sword moves over to the new form, while the sphere,
  // given the class "System", is deleted with the old one.
  CBaseObject* sword = Manager->SpawnObjectByTemplate(&Stone, guard);
  CBaseObject* sphere = Manager->SpawnObjectByTemplate(&Stone, guard);
  sphere->ModifyClass("System");

  // Queuing only takes a request slot, counted in BusyWord; the change itself happens in
  // ProcessRequests, which frees the slot. The 5 travels with the request and ends in
  // ChangeAnimationsOff of the new form.
  Manager->QueueChangeRequest(guard, &Wolf, 5);
  EXPECT_EQ(Manager->BusyWord, 1);
  Manager->ProcessRequests(CGameTime(100));
  EXPECT_EQ(Manager->BusyWord, 0);

  CBaseObject* wolf = Manager->FindObjectByName("guard_1");
  ASSERT_NE(wolf, nullptr);
  EXPECT_EQ(wolf->Template, &Wolf);
  EXPECT_EQ(Manager->FindObjectByID(holder->HeldID), wolf);
  EXPECT_EQ(Manager->PlayerCharacters.first, wolf);
  EXPECT_EQ(sword->belongsTo, wolf);
  EXPECT_NEAR(wolf->renderMatrix[3].x, 100, 1e-3);
  EXPECT_EQ(static_cast<CProbeCharacter*>(wolf)->ChangeAnimationsOff, 5);
  // The old form went with its system objects.
  EXPECT_FALSE(Manager->Registry.IsAlive(sphere));

  // The player already has the form: nothing is queued.
  Manager->QueueChangeRequest(static_cast<CProbeCharacter*>(wolf), &Wolf, 0);
  EXPECT_EQ(Manager->BusyWord, 0);
}

TEST_F(ChangeRequestTest, ACharacterDeletedBeforeItsChangeLosesTheNewObject) {
  CProbeCharacter* guard = Character("guard_2");
  Manager->QueueChangeRequest(guard, &Wolf, 0);
  // The order matters: the request is queued while the guard lives and processed after its
  // deletion. Processing must then report one error, leave no object under the root and free the
  // slot.
  Manager->DeleteObject(guard);
  TakeLines();
  Manager->ProcessRequests(CGameTime(100));
  const auto lines = TakeLines();
  int errors = 0;
  for (const auto& line : lines) errors += line.first == 1;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(Manager->GetScene()->objfirst, nullptr);
  EXPECT_EQ(Manager->BusyWord, 0);
}

TEST_F(ChangeRequestTest, AFullTableLosesTheChange) {
  for (int i = 0; i < CObjectManager::kRequestCount; ++i)
    Manager->QueueCreateObject(&Stone, nullptr, nullptr);
  CProbeCharacter* guard = Character("guard_3");
  Manager->QueueChangeRequest(guard, &Wolf, 0);
  EXPECT_EQ(Manager->BusyWord, CObjectManager::kRequestCount);
  // BusyWord alone would look the same had the change overwritten a creation, so each slot's
  // callback is compared too.
  for (int i = 0; i < CObjectManager::kRequestCount; ++i)
    EXPECT_NE(Manager->GetRequest(i).callback, &CObjectManager::ProcessChangeRequest);
}

TEST_F(ObjectCreationTest, TheNearestPathIsTheFirstWithTheNearestFlag) {
  // Makes a path at the origin with one flag at flagX and a stone at 101. The stone is 1 from the
  // walker at 100: if it counted, all paths would tie and the first would win.
  auto makePath = [&](const char* word, float flagX) {
    auto* path = static_cast<CPathObject*>(Manager->SpawnObjectByTemplate(&PathT, nullptr));
    path->ModifyClass(word);
    Manager->AddObjectToPathsList(path);
    path->SetPosition(Vector{0, 0, 0, 1});
    CBaseObject* flag = Manager->SpawnObjectByTemplate(&FlagT, path);
    flag->SetPosition(Vector{flagX, 0, 0, 1});
    Manager->SpawnObjectByTemplate(&Stone, path)->SetPosition(Vector{101, 0, 0, 1});  // not a flag
    return path;
  };
  CBaseObject* walker = Manager->SpawnObjectByTemplate(&Stone, nullptr);
  walker->SetPosition(Vector{100, 0, 0, 1});
  // Flag distances from the walker are 12, 10, 10 and 2. The road at 2 has the wrong class word,
  // and of the two ferries at 10 the one listed earlier wins, so the order of adding is part of
  // the result.
  CPathObject* twelve = makePath("ferry", 112);
  CPathObject* ten = makePath("ferry", 110);
  CPathObject* tenToo = makePath("ferry", 90);  // a tie keeps the earlier path
  makePath("road", 102);
  EXPECT_EQ(Manager->GetNearestPath(walker, "ferry"), ten);
  EXPECT_NE(Manager->GetNearestPath(walker, "ferry"), twelve);
  EXPECT_NE(Manager->GetNearestPath(walker, "ferry"), tenToo);
  EXPECT_EQ(Manager->GetNearestPath(walker, "canal"), nullptr);
}

TEST_F(ObjectCreationTest, TheScenePakFilesOpenForWritingInTheirFolder) {
  const std::filesystem::path pakFolder = Data() / "scenes" / "town" / "Pak-Files";
  ASSERT_FALSE(std::filesystem::exists(pakFolder));  // the openers make it
  std::FILE* first = Manager->OpenSceneColorsPakForWriting();
  ASSERT_NE(first, nullptr);
  // Longer than the "pak" written later, so an opener that did not truncate would leave "paker and
  // longer contents".
  std::fputs("older and longer contents", first);
  std::fclose(first);
  for (std::FILE* file : {Manager->OpenSceneTgaPakForWriting(),
                          Manager->OpenSceneTexturePakForWriting(),
                          Manager->OpenSceneColorsPakForWriting()}) {
    ASSERT_NE(file, nullptr);
    std::fputs("pak", file);
    std::fclose(file);
  }
  for (const char* name : {"tga.pak", "texture.pak", "colors.pak"})
    EXPECT_EQ(FeelSandbox::ReadFile(pakFolder / name), "pak") << name;

  SetCurrentSceneFolder("");
  TakeLines();
  EXPECT_EQ(Manager->OpenSceneTgaPakForWriting(), nullptr);
  const auto lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 1);
  EXPECT_EQ(lines[0].second.rfind("Cannot open pak file", 0), 0u);
}

TEST_F(ObjectCreationTest, SearchesByClassWordPickByDistanceAndCondition) {
  CFileTemplate<CTestItem>& ItemT =
      Keep(new CFileTemplate<CTestItem>("ItemT", "templates\\item.tmpdata"));
  CFileTemplate<CTestBoxObject>& BoxT =
      Keep(new CFileTemplate<CTestBoxObject>("BoxT", "templates\\box.tmpdata"));
  auto place = [](CBaseObject* o, float x) {
    o->SetPosition(Vector{x, 0, 100, 1});
    return o;
  };
  CBaseObject* from = place(Manager->SpawnObjectByTemplate(&Stone, nullptr), 100);
  std::vector<CFlagObject*> flags;
  // From x = 100 these are 30, 10, 60 and 5 away. The nearest of all is a "bridge", so a search
  // that ignored the class word would return it.
  for (float x : {130.0f, 110.0f, 160.0f, 105.0f}) {
    auto* f = static_cast<CFlagObject*>(place(Manager->SpawnObjectByTemplate(&FlagT, nullptr), x));
    f->ModifyClass(x == 105.0f ? "bridge" : "mark");
    Manager->AddObjectToFlagsList(f);
    flags.push_back(f);
  }
  // Choice 0 picks the nearest and 1 the farthest, while 7 gives null. A word that no flag has
  // gives null for choice 2 as well, which otherwise may return any matching flag.
  EXPECT_EQ(Manager->FindFlagByClass("mark", 0, from), flags[1]);
  EXPECT_EQ(Manager->FindFlagByClass("mark", 1, from), flags[2]);
  EXPECT_EQ(Manager->FindFlagByClass("mark", 7, from), nullptr);
  EXPECT_EQ(Manager->FindFlagByClass("canal", 2, from), nullptr);
  for (int i = 0; i < 20; ++i) {
    CFlagObject* drawn = Manager->FindFlagByClass("mark", 2, from);
    EXPECT_TRUE(drawn == flags[0] || drawn == flags[1] || drawn == flags[2]);
  }

  auto* near = static_cast<CItemObject*>(place(Manager->SpawnObjectByTemplate(&ItemT, nullptr), 101));
  auto* far = static_cast<CItemObject*>(place(Manager->SpawnObjectByTemplate(&ItemT, nullptr), 150));
  Manager->AddObjectToItemsList(near);
  Manager->AddObjectToItemsList(far);
  near->flags = 2;  // carried: not lying there to be found
  EXPECT_EQ(Manager->FindItemByClass("", 0, from), far);

  auto character = [&](float x) {
    auto* c = static_cast<CProbeCharacter*>(place(Manager->SpawnObjectByTemplate(&Guard, nullptr), x));
    Manager->AddObjectToCharactersList(c);
    return c;
  };
  // The seeker is on the list too, at distance 0, and must not find itself. The others are 2
  // (dead), 20 and 4 away, so the nearest living one is outside.
  CProbeCharacter* seeker = character(100);
  CProbeCharacter* dead = character(102);
  dead->Dead = 1;
  CProbeCharacter* inside = character(120);
  CProbeCharacter* outside = character(104);
  // The box stands at 120, where inside is. Choices 5 and 6 use the box passed in; choice 3 looks
  // at the seeker's HeldTestBox and ignores the argument, so it gives null until that field is
  // set.
  auto* zone = static_cast<CTestBoxObject*>(place(Manager->SpawnObjectByTemplate(&BoxT, nullptr), 120));
  EXPECT_EQ(Manager->FindCharacterByClass("", 0, seeker, nullptr), outside);
  EXPECT_EQ(Manager->FindCharacterByClass("", 5, seeker, zone), inside);
  EXPECT_EQ(Manager->FindCharacterByClass("", 6, seeker, zone), inside);
  EXPECT_EQ(Manager->FindCharacterByClass("", 3, seeker, zone), nullptr);  // holds no box
  seeker->HeldTestBox = zone;
  EXPECT_EQ(Manager->FindCharacterByClass("", 3, seeker, nullptr), inside);
}

}  // namespace
