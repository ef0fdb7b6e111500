// The "efx3dvis" effect kind playing visualisations of the library: its life, the random pick of
// several names, an unknown name, copies of its own for every element, the sound and event
// primitives on their triggers, the rendering trace, and the kind reached through the effects'
// factory.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/Random.h"
#include "effects/EffectStrings.h"
#include "mesh/animation/EventNames.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "sound/SoundStub.h"
#include "support/CapturedStderr.h"
#include "support/FakeCounter.h"
#include "visuals/Efx3dPrimitiveKinds.h"
#include "visuals/Efx3dQuadPrimitives.h"
#include "visuals/Efx3dShapePrimitives.h"
#include "visuals/Efx3dVisElement.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/TemplateFilesFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/EValue.h"
#include "world/objects/ListedCharacter.h"

namespace {

using test_support::Captured;
using test_support::Has;
using test_support::Seconds;

// The clock starts away from zero, so a key time counted from the element's start differs from the
// absolute time: a key at 0.1 s is reached at 10.1.
constexpr double kStart = 10;

// Also switches the parameter to enveloped mode, without which the key would sit beside a
// constant. The key goes to component 0 and is appended as it comes, with no sorting here.
void AddKey(CEfx3dParameter& p, float time, float value = 1) {
  sEfx3dKey key;
  key.time = time;
  key.value = value;
  p.mode = EFX3D_ENVELOPED;
  p.envelopes[0].push_back(key);
}

// What an object heard: each event's name and whether both cells held the object itself.
struct sHeard {
  std::string name;
  bool cellsHoldSelf;
  // Compared as a pointer by the collision tests, where the second cell is expected to hold the
  // player and cellsHoldSelf is therefore false.
  const CBaseObject* second = nullptr;  // the object of the second cell
};

class CListeningObject : public CBaseObject {
 public:
  void Draw(int) override {}
  bool OnNotify(const eventtype& event, const sEValue& source, const sEValue& object) override {
    // The name is looked up from the event's code, so tests compare the spelling that gEventNames
    // keeps and not the text a primitive was given.
    Heard.push_back({gEventNames.GetName(event.code),
                     source.GetObject() == this && object.GetObject() == this,
                     object.GetObject()});
    return false;
  }
  std::vector<sHeard> Heard;
};

class CListeningTemplate : public CBaseTemplate {
 public:
  // No template file stands behind this one, so Loaded is set by hand.
  CListeningTemplate() : CBaseTemplate(-1, "Listener", nullptr) { Loaded = 1; }
  CBaseObject* CreateObject() override {
    auto* object = new CListeningObject;
    object->BindTemplate(this);
    return object;
  }
};

// Notes where the sounds were placed, one placing per wave played: the sound primitives of these
// tests stand a unit above the anchor, where the element's own following of its source never is.
class CPlacingStub : public CSoundStub {
 public:
  // The exact comparison with 1 works because the anchors stand at y = 0 and Sound() offsets by
  // exactly 1. A listener moved off y = 0 would make the filter miss the placings. Each position
  // is still passed on to the base.
  void SetPosition(const Vector& position) override {
    if (position.y == 1) Placed.push_back(position);
    CSoundStub::SetPosition(position);
  }
  std::vector<Vector> Placed;
};

class Efx3dVisElementTest : public test_support::TemplateFilesTest {
 protected:
  void SetUp() override {
    TemplateFilesTest::SetUp();
    SavedStartMode = CConsole::GetStartMode();
    CConsole::SetStartMode(0);
    // The sections may already exist. OwnSections records whether they were made here, so that
    // TearDown deletes just those. This has to come before the first use of gMainFeel below.
    if (!gFeelManager) {
      CreateFeelSections();
      OwnSections = true;
    }
    // Taken as a string of its own, because the buffer it comes from is overwritten by the next
    // statement.
    SavedMain = gMainFeel->Main_data_directory;
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  Data().c_str());
    std::snprintf(gMainFeel->Globals_directory, sizeof gMainFeel->Globals_directory, "globals");
    SavedScene = gSceneMainFeel;
    gSceneMainFeel = &SceneSettings;
    // Saved before the new manager is made, since TearDown puts this pointer back once that
    // manager is deleted.
    SavedManager = gObjectManager;
    Manager = new CObjectManager;
    Manager->Init();
    // MakeListener creates its objects through Listener->SlotIndex, so the template has to be
    // registered before a test asks for a listener.
    Registry.PutTemplate(Listener, -1);
    std::snprintf(Effect.Name, sizeof Effect.Name, "hit");
  }
  // The order counts: elements go while their effect and its source still stand, and the source is
  // let go before the manager that created it is deleted. The feel sections come late because the
  // restored folder name lives in them. The first loop ends because Remove takes the element off
  // the effect's list.
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    Effect.SetSource(nullptr);
    // The library is global and would carry loaded names into the next test. The test of a name
    // that is not loaded depends on starting from an empty one.
    gEfx3dVisLibrary.Clear();
    gGameDebugFeel->Report_efx3d_rendering = 0;
    delete Manager;
    gObjectManager = SavedManager;
    gSceneMainFeel = SavedScene;
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  SavedMain.c_str());
    if (OwnSections) DeleteFeelSections();
    CConsole::SetStartMode(SavedStartMode);
    TemplateFilesTest::TearDown();
  }

  // Writes "<globals>\visefx\<name>.vis" with the primitives (deleting them).
  void WriteVis(const std::string& name, std::vector<CEfx3dPrimitive*> list) {
    // Takes over the primitives: the pointers a caller passed in are dead after the call. A test
    // that needs to look at a primitive takes it from a playing element.
    Dynarray<CEfx3dPrimitive*> primitives;
    for (CEfx3dPrimitive* p : list) primitives.Add(p);
    filetest::fs::create_directories(RealPath("globals\\visefx"));
    CChunkFile file;
    const std::string path = DataPath("globals\\visefx\\" + name + ".vis");
    // A failed ASSERT returns from this helper and not from the test that called it.
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    // The same function reads or writes according to the mode the file was opened in.
    TransferEfx3dPrimitives(file, primitives);
    EXPECT_TRUE(file.Close());
    DeleteEfx3dPrimitives(primitives);
  }
  // A visualisation whose only primitive sends the event at the time.
  void WriteEvent(const std::string& name, const char* event, float at) {
    // The cast relies on the factory making a CEfx3dGenerateEvent for this kind.
    auto* e = static_cast<CEfx3dGenerateEvent*>(CreateEfx3dPrimitive(EFX3D_GENERATE_EVENT));
    e->EventName.SetText(event);
    AddKey(e->GenerateEvent, at);
    WriteVis(name, {e});
  }
  // A sound a metre above the anchor, its trigger keyed at 0.5 s.
  static CEfx3dSound* Sound(bool looping) {
    // The caller owns the result and either passes it to WriteVis, which deletes it, or holds it
    // in a smart pointer.
    auto* s = static_cast<CEfx3dSound*>(CreateEfx3dPrimitive(EFX3D_SOUND));
    s->Name.SetText("hit.wav");
    s->Position.SetConstant(0, 1, 0);
    AddKey(s->PlaySound, 0.5f);
    // A loop from 0 to 1 s brings the key at 0.5 round once a second, at 0.5, 1.5 and 2.5, which
    // makes three plays in three seconds.
    if (looping) {
      s->PlaySound.loop = 1;
      s->PlaySound.loopBegin = 0;
      s->PlaySound.loopEnd = 1;
    }
    return s;
  }

  CListeningObject* MakeListener(float x) {
    // The cast holds because CListeningTemplate::CreateObject makes nothing but listening objects.
    auto* o = static_cast<CListeningObject*>(
        Manager->CreateObjectFromTemplateIndex(Listener->SlotIndex, nullptr, false));
    o->locationMatrix[3] = Vector(x, 0, 0, 1);
    // Both matrices give the same place, so an anchor comes out alike whichever of them it is read
    // from.
    o->renderMatrix = o->locationMatrix;
    return o;
  }

  // An element started at kStart with the factory's life, then initialised with the text.
  CEfx3dVisElement* Play(const std::string& text, double life = 2147483648.0) {
    auto* element = new CEfx3dVisElement;
    // The timing is set before Init so that a "life=" in the text can replace the life given here.
    // In the other order the factory's value would win.
    element->SetTiming(4, kStart, life);
    element->Init(&Effect, text.c_str(), nullptr);
    return element;
  }
  // Runs the element's state from the start to the time, in steps of 0.1 s, drawing each step.
  void Run(CEfx3dVisElement* element, double until) {
    // Adding 0.1 repeatedly gathers rounding error, and the small tolerance keeps the last step
    // from being lost to it. Running to kStart + 1 takes 11 steps, from 10.0 to 11.0.
    for (double t = kStart; t <= until + 1e-9; t += 0.1) {
      element->UpdateState(&Effect, Seconds(t));
      // Updating alone is not enough: a sound, for one, is played from its trigger while drawing.
      // An element that has finished is not drawn again.
      if (element->state == CEffectElement::STATE_RUNNING) element->Draw();
    }
  }

  test_support::FakeCounter Counter;
  CListeningTemplate* Listener = new CListeningTemplate;
  CSceneMainFeel SceneSettings;
  CObjectManager* Manager = nullptr;
  CCombatEffect Effect;
  int SavedStartMode = 0;
  bool OwnSections = false;
  std::string SavedMain;
  CSceneMainFeel* SavedScene = nullptr;
  CObjectManager* SavedManager = nullptr;
};

TEST_F(Efx3dVisElementTest, LifeEndsTheElementWhateverTheKeysWithoutItTheFactoryTimingStands) {
  // The key at 5 s lies beyond both expected ends, 2 s and 0.5 s, so neither end can come from the
  // keys.
  WriteEvent("late", "LATE", 5);
  gEfx3dVisLibrary.Load("late");
  const struct {
    const char* text;
    double factoryLife;
    double endsAt;
  } cases[] = {{"life=2 name=\"late\"", 2147483648.0, 2}, {"name=\"late\"", 0.5, 0.5}};
  // The first text brings its own life of 2 s against a huge factory life. The second has none, so
  // the factory's 0.5 s stands.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CEfx3dVisElement* element = Play(c.text, c.factoryLife);
    element->UpdateState(&Effect, Seconds(kStart));
    // Both sides of the limit are tried: for a life of 2 the element still runs at 11.99 and has
    // finished at exactly 12.
    element->UpdateState(&Effect, Seconds(kStart + c.endsAt - 0.01));
    EXPECT_EQ(element->state, CEffectElement::STATE_RUNNING);
    element->UpdateState(&Effect, Seconds(kStart + c.endsAt));
    EXPECT_EQ(element->state, CEffectElement::STATE_FINISHED);
    element->Remove(&Effect);
  }
}

TEST_F(Efx3dVisElementTest, OfThreeNamesTheFirstOrSecondPlaysAndAnOnlyNameAlways) {
  // The visualisations tell themselves apart by their number of primitives.
  for (int n = 1; n <= 3; ++n) {
    std::vector<CEfx3dPrimitive*> list;
    for (int i = 0; i < n; ++i) list.push_back(CreateEfx3dPrimitive(EFX3D_LIGHT));
    WriteVis("v" + std::to_string(n), list);
    gEfx3dVisLibrary.Load(("v" + std::to_string(n)).c_str());
  }
  std::set<int> played;
  for (int seed = 1000; seed <= 40000; seed += 1000) {
    // Seeding the visual stream before each pick makes the run repeatable. The loop tries 40
    // seeds, from 1000 to 40000.
    RandomSetSeed(RANDOM_VISUAL, seed);
    CEfx3dVisElement* three = Play("name=\"v1\" name=\"v2\" name=\"v3\"");
    played.insert(three->primitives.count);
    three->Remove(&Effect);
    // The name that is never drawn as the last of three does play when it stands alone, so the
    // file itself is not the reason for its absence.
    CEfx3dVisElement* one = Play("name=\"v3\"");
    EXPECT_EQ(one->primitives.count, 3);
    one->Remove(&Effect);
  }
  // Equality of the sets checks two things: both of the first two names turned up, and the third
  // did not under any of the seeds.
  EXPECT_EQ(played, (std::set<int>{1, 2}));
}

TEST_F(Efx3dVisElementTest, ANameNotLoadedPlaysNothingWithBoundsOfOneAroundTheAnchor) {
  WriteEvent("unloaded", "NEVER", 0.1f);  // its file exists, but no precache loaded it
  CListeningObject* source = MakeListener(5);
  Effect.SetSource(source);
  CEfx3dVisElement* element = nullptr;
  // Play runs inside the capture because the message is expected while the element is being
  // initialised.
  const std::string log = Captured([&] { element = Play("useObjPos=1 name=\"unloaded\""); });
  EXPECT_TRUE(Has(log, "Undefined efx3d visualization played: unloaded")) << log;
  EXPECT_EQ(element->primitives.count, 0);
  CBoundingBox box;
  // The source stands at x = 5 and useObjPos=1 puts the anchor there, so one unit each way gives 4
  // to 6 in x and a top of 1 in y.
  element->GetWorldBounds(box);
  EXPECT_FLOAT_EQ(box.min.x, 4);
  EXPECT_FLOAT_EQ(box.max.x, 6);
  EXPECT_FLOAT_EQ(box.max.y, 1);
  // The run goes well past the key at 0.1 s, so silence shows that playing did not load the file
  // after all.
  Run(element, kStart + 1);
  EXPECT_TRUE(source->Heard.empty());
}

TEST_F(Efx3dVisElementTest, TwoElementsOfOneVisualisationEachSendTheirEventOnce) {
  WriteEvent("flash", "HIT-FLASH", 0.1f);
  gEfx3dVisLibrary.Load("flash");
  CListeningObject* source = MakeListener(0);
  Effect.SetSource(source);
  CEfx3dVisElement* first = Play("name=\"flash\"");
  CEfx3dVisElement* second = Play("name=\"flash\"");
  ASSERT_EQ(first->primitives.count, 1);
  // The trigger's state lives in the primitive. With a shared one, the first element's run would
  // use up the trigger of the second.
  EXPECT_NE(first->primitives[0], second->primitives[0]);
  EXPECT_EQ(first->primitives[0]->owner, first);
  Run(first, kStart + 1);
  // Starts over at kStart although the first element has already run to 11 s, as each element
  // keeps its own time.
  Run(second, kStart + 1);
  ASSERT_EQ(source->Heard.size(), 2u);
  for (const sHeard& heard : source->Heard) {
    EXPECT_EQ(heard.name, "HIT-FLASH");
    EXPECT_TRUE(heard.cellsHoldSelf);
  }
}

TEST_F(Efx3dVisElementTest, AnEventWithoutASourceOrWithoutANameSendsNothingAndClearsItsTrigger) {
  WriteEvent("flash", "HIT-FLASH", 0.1f);
  WriteEvent("nameless", "", 0.1f);
  gEfx3dVisLibrary.Load("flash");
  gEfx3dVisLibrary.Load("nameless");
  // A bystander that is never made the effect's source. It must have heard nothing when all the
  // cases are done.
  CListeningObject* source = MakeListener(0);
  // No source at all; a source deleted before the event; a source and an empty name.
  struct sCase {
    const char* name;
    bool withSource;
    bool deleteSource;
  };
  for (const sCase& c : {sCase{"flash", false, false}, sCase{"flash", true, true},
                         sCase{"nameless", true, false}}) {
    SCOPED_TRACE(c.name);
    CListeningObject* listener = c.withSource ? MakeListener(0) : nullptr;
    Effect.SetSource(listener ? listener : nullptr);
    CEfx3dVisElement* element = Play(std::string("name=\"") + c.name + "\"");
    // This is the element's own copy, so the pointer holds until the element is removed at the end
    // of the pass.
    auto* event = static_cast<CEfx3dGenerateEvent*>(element->primitives[0]);
    // Deleted after the element is initialised and before its first update, so the element meets a
    // source that has gone in the middle of its life. The listener pointer is dead from here on,
    // hence the condition below.
    if (c.deleteSource) Manager->DeleteObject(listener);
    Run(element, kStart + 0.2);
    if (listener && !c.deleteSource) {
      EXPECT_TRUE(listener->Heard.empty());
    }
    // Without a name the trigger is never looked at; with one it is cleared in any case.
    if (event->EventName.text) {
      EXPECT_EQ(event->GenerateEvent.flag, 0);
    }
    element->Remove(&Effect);
  }
  EXPECT_TRUE(source->Heard.empty());
}

TEST_F(Efx3dVisElementTest, ASoundPlaysOncePerPassOfItsKeyAtTheElementsPlaceWithItsRanges) {
  WriteVis("once", {Sound(false)});
  WriteVis("looping", {Sound(true)});
  gEfx3dVisLibrary.Load("once");
  gEfx3dVisLibrary.Load("looping");
  CListeningObject* source = MakeListener(5);
  Effect.SetSource(source);
  // The key is at 0.5 s. A run to 0.45 stops short of it, a run to 3 s passes it once, and the
  // looping sound passes it at 0.5, 1.5 and 2.5.
  const struct {
    const char* name;
    double until;
    size_t plays;
  } cases[] = {{"once", kStart + 0.45, 0}, {"once", kStart + 3, 1}, {"looping", kStart + 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CEfx3dVisElement* element = Play(std::string("useObjPos=1 name=\"") + c.name + "\"");
    auto* stub = new CPlacingStub;
    // The recording stub has to be in place before the first update. It is handed over and not
    // deleted here, and is read for the last time before Remove.
    element->soundStub = stub;
    Run(element, c.until);
    ASSERT_EQ(stub->Placed.size(), c.plays);
    if (c.plays) {
      EXPECT_FLOAT_EQ(stub->Placed[0].x, 5);
      EXPECT_FLOAT_EQ(stub->Placed[0].y, 1);
      // Sound() sets no ranges, so these are the values the kind starts with: 15 percent of 200
      // gives the 30 named in the message.
      EXPECT_FLOAT_EQ(stub->GetState().range, 200);
      EXPECT_FLOAT_EQ(stub->GetState().smallRangePercent, 15) << "heard in full within 30 of 200";
    }
    element->Remove(&Effect);
  }
}

TEST_F(Efx3dVisElementTest, TheBoundsPassPlaysNothingAndLeavesTheTriggerSet) {
  std::unique_ptr<CEfx3dSound> sound(Sound(false));
  CEfx3dVisElement owner;
  auto* stub = new CPlacingStub;
  owner.soundStub = stub;
  // Outside an element nobody sets the owner, and the sound reaches its stub through it, so it is
  // wired by hand.
  sound->owner = &owner;
  // Set by hand in place of a key being reached, which leaves Draw as the sole thing under test.
  sound->PlaySound.flag = 1;
  Matrix identity;
  identity[0] = Vector(1, 0, 0, 0);
  identity[1] = Vector(0, 1, 0, 0);
  identity[2] = Vector(0, 0, 1, 0);
  identity[3] = Vector(0, 0, 0, 1);
  // False stands for the bounds pass. If it consumed the trigger, the real drawing that follows
  // would find nothing left to play.
  sound->Draw(identity, false);
  EXPECT_EQ(sound->PlaySound.flag, 1);
  EXPECT_TRUE(stub->Placed.empty());
  sound->Draw(identity, true);
  EXPECT_EQ(sound->PlaySound.flag, 0);
  EXPECT_EQ(stub->Placed.size(), 1u);
}

TEST_F(Efx3dVisElementTest, TheRenderingReportNamesEffectSourceAnchorAndPlaces) {
  WriteEvent("flash", "HIT-FLASH", 0.1f);
  gEfx3dVisLibrary.Load("flash");
  CListeningObject* source = MakeListener(5);
  std::snprintf(source->Name, sizeof source->Name, "guard");
  Effect.SetSource(source);
  CEfx3dVisElement* element = Play("useObjPos=1 name=\"flash\"");
  element->UpdateState(&Effect, Seconds(kStart));
  // Switched on after the update and just before the captured Draw, so the log holds the report of
  // a single drawing.
  gGameDebugFeel->Report_efx3d_rendering = 1;
  const std::string log = Captured([&] { element->Draw(); });
  // "hit" is the effect's name from SetUp and "guard" the source's. Both places read 5 because the
  // anchor is the source's own position. Text ahead of the colon is not checked.
  EXPECT_TRUE(Has(log, ": fx hit guard useObjPos = [5.00 0.00 0.00][5.00 0.00 0.00]")) << log;
}

TEST_F(Efx3dVisElementTest, TheFactoryStartsTheKindAndThePrecacheLoadsWhatItNames) {
  WriteEvent("flash", "HIT-FLASH", 0.1f);
  // Two effects stand in one string, parted by "#". The second name leads out of the folder, and
  // it must not keep the first from being loaded.
  PrecacheEffectString("HT(efx3dvis)name=\"flash\"#(efx3dvis)name=\"../up\"");
  EXPECT_NE(gEfx3dVisLibrary.Find("flash"), nullptr);
  CListeningObject* source = MakeListener(0);
  Effect.SetSource(source);
  StartEffects(&Effect, 2, "HT(efx3dvis)name=\"flash\" life=1", 0, 0, 0, nullptr, {1, nullptr});
  ASSERT_EQ(Effect.Elements.size(), 1u);
  auto* element = dynamic_cast<CEfx3dVisElement*>(Effect.Elements[0]);
  ASSERT_NE(element, nullptr);
  // One primitive shows that the precached visualisation was found, since a name that is not
  // loaded would leave the count at 0.
  EXPECT_EQ(element->primitives.count, 1);
}

// The player character the collision tests look for: first on the manager's list.
class CStandingPlayer : public CListedCharacter {
 public:
  void Draw(int) override {}
  CBaseCharacterObject* Character() override { return nullptr; }
};

// The collision tests: a visualisation of one primitive played at the origin, drawn frame by
// frame with the player put where each frame wants him.
class Efx3dCollisionTest : public Efx3dVisElementTest {
 protected:
  void SetUp() override {
    Efx3dVisElementTest::SetUp();
    // Follows the base SetUp, which creates Manager. Player is a member of the fixture, so the
    // manager lists it without having made it.
    Manager->AddObjectToPlayerCharactersList(&Player);
  }
  void TearDown() override {
    // Has to come before the base TearDown, which deletes Manager.
    Manager->RemoveObjectFromPlayerCharactersList(&Player);
    Efx3dVisElementTest::TearDown();
  }
  // One frame at the time with the player at (x, y, z) relative to the element's anchor.
  void Frame(CEfx3dVisElement* element, double t, float x, float y, float z) {
    // The anchor is read first, so the coordinates of a frame are offsets from the element
    // wherever it stands. The player is moved before the update and the drawing, which then both
    // see him in his new place.
    Matrix anchor;
    element->GetAnchorMatrix(anchor);
    Player.Position = Vector(anchor[3].x + x, anchor[3].y + y, anchor[3].z + z, 1);
    element->UpdateState(&Effect, Seconds(t));
    element->Draw();
  }
  size_t Heard(CListeningObject* source, const char* name) const {
    size_t n = 0;
    // Adds 1 for an event that has both the right name and the player in its second cell. The same
    // name sent with another object is not counted.
    for (const sHeard& heard : source->Heard) n += heard.name == name && heard.second == &Player;
    return n;
  }
  CStandingPlayer Player;
};

TEST_F(Efx3dCollisionTest, ACylinderTellsItsSourceOnceWhateverTheHeightAndEachCopyAgain) {
  auto* light = static_cast<CEfx3dCylinder*>(CreateEfx3dPrimitive(EFX3D_CYLINDER));
  light->Radius.constant = 2;
  light->TestCollision.constant = 1;
  light->CollisionEvent.SetText("save-light");
  WriteVis("light", {light});
  gEfx3dVisLibrary.Load("light");
  CListeningObject* source = MakeListener(0);
  Effect.SetSource(source);

  CEfx3dVisElement* first = Play("name=\"light\"");
  // A distance of 3 lies outside the radius of 2. The later frames at x = 1, z = 1 are about 1.41
  // from the axis and so inside it.
  Frame(first, kStart + 0.1, 3, 0, 0);
  EXPECT_EQ(source->Heard.size(), 0u) << "outside the radius";
  // Far above the top: height is not tested. He stays: it is told once.
  for (int i = 2; i < 6; ++i) Frame(first, kStart + 0.1 * i, 1, 500, 1);
  EXPECT_EQ(Heard(source, "SAVE-LIGHT"), 1u) << "the name is read upper-cased";
  // The total is checked as well, so no event of another name or with another object slipped in.
  ASSERT_EQ(source->Heard.size(), 1u);

  // The new copy has not fired yet, so it tells the same source again, once over its three frames,
  // which brings the total to 2.
  CEfx3dVisElement* second = Play("name=\"light\"");
  for (int i = 1; i < 4; ++i) Frame(second, kStart + 0.1 * i, 0, 0, 0);
  EXPECT_EQ(Heard(source, "SAVE-LIGHT"), 2u);

  // Without the switch, or without a source, nothing is sent.
  auto* copy = static_cast<CEfx3dCylinder*>(second->primitives[0]);
  EXPECT_TRUE(copy->fired);
  Effect.SetSource(nullptr);
  CEfx3dVisElement* third = Play("name=\"light\"");
  Frame(third, kStart + 0.1, 0, 0, 0);
  // The player stands on the axis and the switch is on, yet without a source the copy does not
  // count itself as fired.
  EXPECT_FALSE(static_cast<CEfx3dCylinder*>(third->primitives[0])->fired);
  EXPECT_EQ(source->Heard.size(), 2u);
}

TEST_F(Efx3dCollisionTest, ARectangleTellsOfEachCrossingBetweenTwoFramesAndNothingElse) {
  auto* veil = static_cast<CEfx3dRectangle*>(CreateEfx3dPrimitive(EFX3D_RECTANGLE));
  veil->SizeScale.constant = 0.1f;  // 2 by 2 in the xy plane
  veil->TestCollision.constant = 1;
  veil->CollisionEvent.SetText("DOOR-CROSSED");
  WriteVis("veil", {veil});
  gEfx3dVisLibrary.Load("veil");
  CListeningObject* source = MakeListener(0);
  Effect.SetSource(source);
  CEfx3dVisElement* element = Play("name=\"veil\"");
  auto* copy = static_cast<CEfx3dRectangle*>(element->primitives[0]);
  // The remembered position starts at zero, which must not be taken for a place the player came
  // from: the first frame below is expected to send nothing.
  EXPECT_FLOAT_EQ(copy->previousPlayer[0], 0);

  // The rows form one path and depend on their order, with "heard" as a running total. From (-0.5,
  // -3) to (5, 3) the plane is met at x = 2.25, outside the half-width of 1, so the total stays at
  // 2. The last row goes from z = -3 to -0.5 and never reaches the plane.
  const struct {
    float x, z;
    size_t heard;
    const char* what;
  } frames[] = {
      {0.5f, -2, 0, "the first test has nothing to compare with"},
      {0.5f, -2, 0, "standing still"},
      {0.5f, 2, 1, "through the square"},
      {0.5f, 3, 1, "on along the same side"},
      {-0.5f, -3, 2, "back through it"},
      {5, 3, 2, "round its edge, beside it"},
      {5, -3, 2, "through its plane beside it"},
      {0, -0.5f, 2, "up to it, not through"},
  };
  double t = kStart;
  for (const auto& f : frames) {
    t += 0.1;
    // The height stays at 0.5, within the half-height of 1, so x and z alone decide each row.
    Frame(element, t, f.x, 0.5f, f.z);
    EXPECT_EQ(Heard(source, "DOOR-CROSSED"), f.heard) << f.what;
  }
}

}  // namespace
