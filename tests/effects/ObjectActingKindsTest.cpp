// The kinds that act on objects rather than draw: the airwave's dome clock, the transformation's
// swing and bob, paralysis, the screen flash, the animation start, whitening, the shader swap,
// the summoned phantom, the sight line's events and the ice crystal's hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "characters/MovementModesFixture.h"
#include "core/DegreeTables.h"
#include "effects/AirwaveTransformParalyzeElements.h"
#include "effects/EffectKindTexture.h"
#include "effects/FlashAnimationShaderElements.h"
#include "effects/IceCrystalElement.h"
#include "effects/LineOfSightElement.h"
#include "effects/PhantomCharacterElement.h"
#include "navigation/FreeSpaceMap.h"
#include "script/BindingRuntime.h"
#include "script/LuaElement.h"
#include "support/FakeCounter.h"
#include "world/manager/CombatEffect.h"

namespace {

using test_support::CTestCharacter;
using test_support::CTestCharacterTemplate;
using test_support::gLife;
using test_support::Seconds;

// Elements start at 100 s instead of 0, so what a test checks is an age: Seconds(kStart + 0.25) is
// an element 0.25 s old.
constexpr double kStart = 100;
// Two to the 31st seconds, a life no test here reaches. An element made with it ends through its
// own parameters, its object or a removal.
constexpr double kEndless = 2147483648.0;

// An element of the kind started at kStart for the life on the effect, waiting.
template <class T>
T* Make(CCombatEffect* effect, const char* parameters, double life = kEndless) {
  auto* element = new T;
  // The timing is set before Init because Init may change it: a flash or a shader swap without a
  // name sets its end to its start, and a later SetTiming would overwrite that.
  element->SetTiming(10, kStart, life);
  element->Init(effect, parameters, nullptr);
  return element;
}

// ---- the airwave needs no world ----

TEST(AirwaveKind, HalfwayTheDomeHasHalfItsRadiusAndHalfItsAlpha) {
  FillDegreeTables();
  CCombatEffect effect;
  auto* wave = new CGrenadeAirwaveElement;
  // The 0.2 s given here is replaced by the "life 0.5" of the parameters: the wave is still
  // growing at 0.25 s and finishes at 0.5 s.
  wave->SetTiming(10, kStart, 0.2);
  wave->Init(&effect, Vector(1, 2, 3, 1), "life 0.5 eradius 40", nullptr);
  EXPECT_FLOAT_EQ(wave->radius, 0);
  EXPECT_FLOAT_EQ(wave->alpha, 0.25f);
  // The first update only takes the wave from waiting to running; the later ones move its radius
  // and alpha.
  wave->UpdateState(&effect, Seconds(kStart));
  ASSERT_EQ(wave->state, CEffectElement::STATE_RUNNING);
  wave->UpdateState(&effect, Seconds(kStart + 0.25));
  // Age 0.25 of a life of 0.5 is a share of 0.5, so the radius is 40 * 0.5 = 20 and the alpha 0.25
  // * (1 - 0.5) = 0.125.
  EXPECT_NEAR(wave->radius, 20, 1e-3);
  EXPECT_NEAR(wave->alpha, 0.125, 1e-5);
  wave->UpdateState(&effect, Seconds(kStart + 0.5));
  EXPECT_EQ(wave->state, CEffectElement::STATE_FINISHED);
  wave->Remove(&effect);
}

TEST(AirwaveKind, ALifeOfNoneFinishesAtOnceAndNoNumberReachesTheShape) {
  for (const char* parameters : {"life 0", "life -1", "life nan eradius 40", "eradius nan"}) {
    SCOPED_TRACE(parameters);
    CCombatEffect effect;
    auto* wave = Make<CGrenadeAirwaveElement>(&effect, parameters, 0.2);
    wave->UpdateState(&effect, Seconds(kStart));
    // At this age a plain division by the life would give infinity for 0 and carry a nan into both
    // the radius and the alpha.
    wave->UpdateState(&effect, Seconds(kStart + 0.1));
    EXPECT_TRUE(std::isfinite(wave->radius));
    EXPECT_TRUE(std::isfinite(wave->alpha));
    // "eradius nan" sets no life, so it is held only to finite values; the three strings with a
    // life must also finish with nothing grown.
    if (std::string(parameters).find("life") != std::string::npos) {
      EXPECT_EQ(wave->state, CEffectElement::STATE_FINISHED);
      EXPECT_EQ(wave->radius, 0);
    }
    wave->Remove(&effect);
  }
}

TEST(TransformationKind, AnglesWrapIntoASwingOrATurn) {
  // With a limit, the angle runs through one whole swing every 30 degrees here: 7.5 is a quarter
  // of it and gives +30, 22.5 is three quarters and gives -30.
  EXPECT_NEAR(CTransformationElement::WrapAngle(7.5f, 30), 30, 1e-4);   // a quarter swing
  EXPECT_NEAR(CTransformationElement::WrapAngle(22.5f, 30), -30, 1e-4);
  // A limit of 0 means a free turn, where the angle only wraps at 360.
  EXPECT_NEAR(CTransformationElement::WrapAngle(370, 0), 10, 1e-4);
  // A y of 180 is the same orientation turned over x and z.
  const CVector3 a = CTransformationElement::BaseAngles(CVector3(10, 180, 20));
  EXPECT_NEAR(a.x, 190, 1e-3);
  EXPECT_NEAR(a.y, 0, 1e-3);
  EXPECT_NEAR(a.z, 200, 1e-3);
  // A y of 45 needs no turning over, so x and z are only brought into 0 to 360: -90 + 360 = 270
  // and 400 - 360 = 40.
  const CVector3 b = CTransformationElement::BaseAngles(CVector3(-90, 45, 400));
  EXPECT_NEAR(b.x, 270, 1e-3);
  EXPECT_NEAR(b.z, 40, 1e-3);
}

// ---- the kinds on characters in a world ----

// A character that records the animations it is asked to play.
class CPlayRecorder : public CTestCharacter {
 public:
  // Only the slot, flags and body parts go into the log. The base class is not called, so no clip
  // really starts and the tests see just the request.
  float PlayAnimation(int slot, const CGameTime& start, int flags, int32_t event, int bodyParts,
                      const char* scriptCall) override {
    gLife.push_back("play " + std::to_string(slot) + " flags " + std::to_string(flags) +
                    " parts " + std::to_string(bodyParts));
    return 1;
  }
  // The starting tile is refused where the test's wall stands (x above WallX).
  bool SetStartingTile() override {
    // The try is logged before it is judged, so refused spots appear in the log too, in the order
    // they were tested.
    gLife.push_back("try " + std::to_string(int(std::lround(Position.x))) + " " +
                    std::to_string(int(std::lround(Position.z))));
    return !(Position.x > WallX);
  }
  // The default lies far beyond the positions used here, so every spot is free until a test moves
  // the wall.
  float WallX = 1e9f;
};

class CRecorderTemplate : public CTestCharacterTemplate {
 public:
  CRecorderTemplate() : CTestCharacterTemplate("Recorder") {}
  CBaseObject* CreateObject() override {
    // Objects made through this template are recorders, which is what lets the fixture cast the
    // result of MakeCharacter and the phantom tests cast what the manager created.
    auto* object = new CPlayRecorder;
    object->BindTemplate(this);
    return object;
  }
};

// Gives each test an effect whose source and target are two recorders. Script notifications,
// flashes, animation requests and tile tries all end up in gLife, which the tests compare as a
// whole and in order.
class ObjectActingKinds : public test_support::MovementModesFixture {
 protected:
  void SetUp() override {
    MovementModesFixture::SetUp();
    // The type has to be registered before the chunk below runs, since that chunk defines a method
    // on FlashStandIn.
    RegisterScriptType(gLua.State, "FlashStandIn", nullptr);
    gLua.DoString(
        "function Guard:OnNotify(name) Record('OnNotify ' .. name) end"
        " function FlashStandIn:FlashScreen(colour, a, s, r)"
        "   Record(string.format('FlashScreen %s %g %g %g', type(colour), a, s, r))"
        " end");
    Attacker = static_cast<CPlayRecorder*>(MakeCharacter(T, "attacker"));
    Victim = static_cast<CPlayRecorder*>(MakeCharacter(T, "victim"));
    Effect.SetSource(Attacker);
    Effect.SetTarget(Victim);
    // Whatever making the characters logged is dropped, so a test's expected list holds only what
    // its own elements caused.
    gLife.clear();
  }
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    // The screen hook is global. Left set, it would give the next test an active screen before
    // that test chose one.
    gEffectScreenHost.CurrentScreen = nullptr;
    MovementModesFixture::TearDown();
  }
  // Runs the effect's element step at the second after kStart.
  void At(double seconds) { Effect.UpdateElements(Seconds(kStart + seconds)); }

  CRecorderTemplate& T = Keep(new CRecorderTemplate);
  CPlayRecorder* Attacker = nullptr;
  CPlayRecorder* Victim = nullptr;
  CCombatEffect Effect;
};

TEST_F(ObjectActingKinds, ATransformationSwingsAndBobsItsSourceAndEndsWithIt) {
  Attacker->SetPosition(Vector(10, 0, 10, 1));
  Attacker->SetRotation(Vector(0, 0, 0, 0));
  auto* turn = Make<CTransformationElement>(
      &Effect, "rotation-speed 0 90 0 maxRotation 0 30 0 translation-amplitude 0 2 0 "
               "translation-speed 0 3.1416 0");
  float lowest = 0, highest = 0;
  // Each step adds 0.05 * 90 = 4.5 degrees. Step 5 reaches 22.5, the -30 end of the swing; step 15
  // reaches 67.5, which is 7.5 past two whole swings and so the +30 end.
  for (int step = 0; step <= 40; ++step) {
    turn->UpdateState(&Effect, Seconds(kStart + step * 0.05));
    float y = Attacker->GetRotation().y;
    // The low side of the swing may come back as an angle near 330, so it is folded to -30 before
    // the extremes are taken.
    if (y > 180) y -= 360;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  EXPECT_NEAR(lowest, -30, 0.5);
  EXPECT_NEAR(highest, 30, 0.5);
  // The clock steps back from 2 s to 0.5 s, which works because the pose follows from the age and
  // is not added up between updates. At 0.5 s the bob is 2 * sin(3.1416 * 0.5) = 2, at 1.5 s it is
  // -2.
  turn->UpdateState(&Effect, Seconds(kStart + 0.5));
  EXPECT_NEAR(Attacker->GetPosition().y, 2, 1e-3);
  turn->UpdateState(&Effect, Seconds(kStart + 1.5));
  EXPECT_NEAR(Attacker->GetPosition().y, -2, 1e-3);
  turn->UpdateState(&Effect, Seconds(kStart + 2.5));
  EXPECT_NEAR(Attacker->GetPosition().y, 2, 1e-3) << "a period of 2 s";
  EXPECT_NEAR(Attacker->GetPosition().x, 10, 1e-4);

  // The element has an endless life, so only the news that its source is gone can make the next
  // step drop it.
  turn->OnObjectRemoved(Attacker);
  At(2.6);
  EXPECT_TRUE(Effect.Elements.empty());
}

TEST_F(ObjectActingKinds, ParalysisStartsOnceAndAgainAfterARemoval) {
  auto* hold = Make<CParalyzeElement>(&Effect, "life 5");
  for (int step = 0; step < 5; ++step) At(step * 0.1);
  EXPECT_EQ(Victim->CurrentMovementMode, MM_PARALYZED);
  EXPECT_TRUE(Victim->Paralyzed);
  // The mode is changed from outside while the element still runs. An element that set paralysis
  // at every update would bring MM_PARALYZED back in the steps below.
  Victim->CurrentMovementMode = MM_RUN;
  for (int step = 5; step < 10; ++step) At(step * 0.1);
  EXPECT_EQ(Victim->CurrentMovementMode, MM_RUN) << "started once";
  hold->Remove(&Effect);
  EXPECT_FALSE(Victim->Paralyzed);

  Make<CParalyzeElement>(&Effect, "life 5");
  // Two steps are needed: the first sets the new element running and the second is its first
  // running update, which paralyses the victim again.
  At(1);
  At(1.1);
  EXPECT_EQ(Victim->CurrentMovementMode, MM_PARALYZED);
}

TEST_F(ObjectActingKinds, ParalysisOfAThingEndsAtItsFirstRunningUpdate) {
  test_support::CProbeTemplate& probeT = Keep(new test_support::CProbeTemplate("Thing"));
  // A probe object is no character and has no movement mode to hold, so the element must end early
  // despite its life of 5 s.
  Effect.SetTarget(Spawn(probeT, "thing"));
  Make<CParalyzeElement>(&Effect, "life 5");
  At(0);
  At(0.1);
  At(0.2);
  EXPECT_TRUE(Effect.Elements.empty());
}

TEST_F(ObjectActingKinds, TheFlashReachesTheActiveScreenWithItsDefaultTimes) {
  Make<CFlashScreenElement>(&Effect, "color 256 0 0 256");
  EXPECT_TRUE(gLife.empty()) << "no active screen, nothing called";
  // Static, so that the lambda below can return its address without capturing anything.
  static CLuaElement screen;
  screen.SetTag("FlashStandIn");
  gEffectScreenHost.CurrentScreen = [] { return &screen; };
  auto* flash = Make<CFlashScreenElement>(&Effect, "color 256 0 0 256");
  EXPECT_EQ(gLife, (std::vector<std::string>{"FlashScreen userdata 0.2 0.2 0.2"}));
  // The whole work is done in Init, so the element has no duration of its own.
  EXPECT_EQ(flash->endTime, flash->startTime);
  gLife.clear();
  // An absent key and a key without a value differ: the time not named keeps its default of 0.2,
  // while "releaseTime" with nothing after it reads as 0.
  Make<CFlashScreenElement>(&Effect, "attackTime 1 releaseTime");
  EXPECT_EQ(gLife, (std::vector<std::string>{"FlashScreen userdata 1 0.2 0"}));
  // The static screen outlives this test, so its tie to the script type is undone here.
  screen.SetTag(nullptr);
}

TEST_F(ObjectActingKinds, AnAnimationStartsOnlyOnAMeshSourceWithThatSlot) {
  const int slot = T.AddClip(-1, 0, "cast", 1.0f);
  Make<CRunAnimationElement>(&Effect, "name \"cast\" loop true");
  Make<CRunAnimationElement>(&Effect, "name \"cast\"");
  Make<CRunAnimationElement>(&Effect, "name \"unknown\"");
  const std::string s = std::to_string(slot);
  // Looping adds 1 to the flags, 3 against 2. The unknown name has no slot and leaves no entry, so
  // three elements give two lines.
  EXPECT_EQ(gLife, (std::vector<std::string>{"play " + s + " flags 3 parts 3",
                                             "play " + s + " flags 2 parts 3"}));
  test_support::CProbeTemplate& probeT = Keep(new test_support::CProbeTemplate("Thing"));
  Effect.SetSource(Spawn(probeT, "thing"));
  gLife.clear();
  Make<CRunAnimationElement>(&Effect, "name \"cast\"");
  EXPECT_TRUE(gLife.empty());
}

TEST_F(ObjectActingKinds, WhiteningReachesFullWhiteAfterItsAttackAndLetsGoAtTheEnd) {
  auto* white = Make<CObjectWhitnessElement>(&Effect, "attack 1 life 3");
  At(0);
  At(0.5);
  EXPECT_EQ(Attacker->highlight, 1);
  // The alpha is the age over the attack, 0.5 / 1, and it is held at 1 from the end of the attack
  // on.
  EXPECT_NEAR(Attacker->highlightAlpha, 0.5f, 1e-4);
  At(1);
  EXPECT_FLOAT_EQ(Attacker->highlightAlpha, 1);
  At(2);
  EXPECT_FLOAT_EQ(Attacker->highlightAlpha, 1);
  // Removed at 2 s, before its life of 3 s is over: it is the removal itself that must take the
  // highlight off the source.
  white->Remove(&Effect);
  EXPECT_EQ(Attacker->highlight, 0);

  // An attack of none is white at once, never a division by it.
  for (const char* parameters : {"attack 0", "attack -1", "attack nan"}) {
    auto* at = Make<CObjectWhitnessElement>(&Effect, parameters);
    // At the very start the age is 0, so an attack of 0 would make the share 0 / 0, and a nan
    // attack would spread into the alpha.
    EXPECT_FLOAT_EQ(at->AmountAt(Seconds(kStart)), 1.0f) << parameters;
    at->Remove(&Effect);
  }
}

TEST_F(ObjectActingKinds, WhiteningAndShadersLeaveADeletedSourceAlone) {
  Make<CObjectWhitnessElement>(&Effect, "attack 1");
  Make<CSetShaderElement>(&Effect, "name \"glow\" useSourceMesh true matNum 0");
  At(0);
  At(0.5);
  // The source is deleted while both elements are running and still refer to it. Their updates and
  // their removal have to find it gone instead of using a kept pointer.
  Attacker->DeleteChildrenAndDetach();
  delete Attacker;
  Attacker = nullptr;
  At(0.6);  // reads nothing through the registry
  while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);  // restores nothing
}

TEST_F(ObjectActingKinds, AShaderWithoutAnObjectOrNameOrWithAnEmptyRangeChangesNothing) {
  struct sCase {
    const char* parameters;
    bool ends;
  } cases[] = {
      {"matNum 1", true},                                   // no shader name
      {"name \"glow\" matNumFirst 3 matNumLast 1", false},  // an empty range
  };
  for (const sCase& c : cases) {
    auto* swap = Make<CSetShaderElement>(&Effect, c.parameters);
    // The two cases end differently: without a name the swap is over at once, while an empty range
    // (first 3, last 1) lives on and simply matches no material.
    EXPECT_EQ(swap->endTime == swap->startTime, c.ends) << c.parameters;
    // Neither case asks for the source's mesh, so the object is the target. The nameless swap
    // holds no object at all.
    EXPECT_EQ(swap->object.Get(), c.ends ? nullptr : static_cast<CBaseObject*>(Victim));
    swap->Remove(&Effect);
  }
  Effect.SetTarget(nullptr);
  auto* none = Make<CSetShaderElement>(&Effect, "name \"glow\" matNum 0");
  EXPECT_EQ(none->endTime, none->startTime);
}

TEST_F(ObjectActingKinds, ThePhantomTakesTheFirstFreeSpotInTableOrder) {
  // The parameter "recorder" is matched through the template's file path, so the path must be set
  // before the element is made.
  T.FilePath = "templates\\recorder.tmpdata";
  Attacker->SetPosition(Vector(1000, 0, 1000, 1));
  Attacker->SetRotation(Vector(0, 0, 0, 0));
  Attacker->UpdateLocation();
  auto* summon = Make<CPhantomCharacterElement>(&Effect, "name \"recorder\" life 10");
  // Init only files a creation request. The phantom exists once ProcessRequests has run, so its
  // pointer must not be read earlier.
  ASSERT_EQ(Manager->GetRequest(0).kind, sObjectRequest::CREATE);
  Manager->ProcessRequests(Seconds(kStart));
  auto* phantom = dynamic_cast<CPlayRecorder*>(summon->phantom.Get());
  ASSERT_NE(phantom, nullptr);
  EXPECT_EQ(gLife.back(), "try 1000 1020") << "open ground: ring 1's first offset";
  EXPECT_EQ(summon->placed, 1);

  // Beside a wall on the positive x side the first spot left of it is taken.
  gLife.clear();
  // The spot at x 1000 is not past 1000.5, so the first try succeeds and the search stops there.
  phantom->WallX = 1000.5f;
  summon->Place(phantom);
  EXPECT_EQ(gLife, (std::vector<std::string>{"try 1000 1020"}));
  // Now 1000 is past the wall at 999.5 and is refused; the next offset, 20 to the left, gives x
  // 980 and is taken.
  phantom->WallX = 999.5f;
  gLife.clear();
  summon->Place(phantom);
  EXPECT_EQ(gLife, (std::vector<std::string>{"try 1000 1020", "try 980 1020"}));
}

TEST_F(ObjectActingKinds, ADeadPhantomIsDeletedAtTheNextUpdateAndAGoneOneIsLeftAlone) {
  T.FilePath = "templates\\recorder.tmpdata";
  auto* summon = Make<CPhantomCharacterElement>(&Effect, "name \"recorder\" life 10");
  Manager->ProcessRequests(Seconds(kStart));
  auto* phantom = dynamic_cast<CPlayRecorder*>(summon->phantom.Get());
  ASSERT_NE(phantom, nullptr);
  At(0);
  At(0.1);
  phantom->Dead = 1;
  // This step ends the element, but the phantom's deletion is only requested; the object leaves
  // the registry when the requests are processed below.
  At(0.2);
  EXPECT_TRUE(Effect.Elements.empty());
  Manager->ProcessRequests(Seconds(kStart + 0.3));
  EXPECT_FALSE(Manager->Registry.IsAlive(phantom));

  // One deleted by other means reads as none; the end does nothing to it.
  summon = Make<CPhantomCharacterElement>(&Effect, "name \"recorder\" life 1");
  Manager->ProcessRequests(Seconds(kStart));
  CBaseObject* second = summon->phantom.Get();
  ASSERT_NE(second, nullptr);
  second->DeleteChildrenAndDetach();
  delete second;
  At(0.5);
  // At 2 s the life of 1 s is over, so the element runs its ending with no phantom left to delete.
  At(2);
  EXPECT_TRUE(Effect.Elements.empty());
}

TEST_F(ObjectActingKinds, AnElementGoneBeforeItsCreationLeavesNoPhantom) {
  T.FilePath = "templates\\recorder.tmpdata";
  const size_t before = Manager->Registry.Count();
  auto* summon = Make<CPhantomCharacterElement>(&Effect, "name \"recorder\"");
  summon->Remove(&Effect);
  Manager->ProcessRequests(Seconds(kStart));  // creates it and files its deletion
  // A second pass is needed: the deletion filed during the first is carried out here, and the
  // registry count returns to what it was.
  Manager->ProcessRequests(Seconds(kStart + 0.1));
  EXPECT_EQ(Manager->Registry.Count(), before);
  // A template that makes no character summons nothing.
  auto* none = Make<CPhantomCharacterElement>(&Effect, "name \"nothing\"");
  // The first request slot is still free, which shows that no creation was filed.
  EXPECT_EQ(Manager->GetRequest(0).kind, sObjectRequest::FREE);
  none->Remove(&Effect);
}

TEST_F(ObjectActingKinds, TheSightLineSendsOneEnterAndOneLeavePerCrossing) {
  auto* sight = Make<CLineOfSightElement>(
      &Effect, "enterEvent \"SEEN\" leaveEvent \"LOST\" length 50");
  sight->See(Attacker, Victim);
  sight->See(Attacker, Victim);  // standing in the line
  sight->See(Attacker, nullptr);
  // Seeing nothing twice sends the leave once, as the first call already cleared the one seen.
  sight->See(Attacker, nullptr);
  EXPECT_EQ(gLife, (std::vector<std::string>{"OnNotify SEEN", "OnNotify LOST"}));
  gLife.clear();
  CTestCharacter* third = MakeCharacter(T, "third");
  sight->See(Attacker, Victim);
  sight->See(Attacker, third);  // a direct switch
  // Switching straight from one character to another sends a second enter and no leave for the
  // first; a leave is sent only when the line sees nobody.
  EXPECT_EQ(gLife, (std::vector<std::string>{"OnNotify SEEN", "OnNotify SEEN"}));
  gLife.clear();
  // The one seen is deleted: no leave about it reaches anyone.
  third->DeleteChildrenAndDetach();
  delete third;
  sight->See(Attacker, nullptr);
  EXPECT_TRUE(gLife.empty());

  auto* quiet = Make<CLineOfSightElement>(&Effect, "length 50");
  quiet->See(Attacker, Victim);
  quiet->See(Attacker, nullptr);
  EXPECT_TRUE(gLife.empty()) << "NONE is never sent";
}

// A map whose line meets a wall while the test says so.
class CWallMap : public CFreeSpaceMap {
 public:
  // Every line meets a wall at half its length, whoever casts it. The flags are kept in a mutable
  // field because the method is const.
  int IntersectLine(const Vector&, const Vector&, float* t, Vector*, int flags, const COctBox*,
                    const CBaseCharacterObject*, const CBaseObject*,
                    const CBaseObject*) const override {
    Flags = flags;
    if (t) *t = 0.5f;
    return CI_WALL;
  }
  mutable int Flags = 0;
};

TEST_F(ObjectActingKinds, AWallHidesWhatTheLineSaw) {
  CWallMap map;
  Manager->FreeSpaceMap = &map;
  auto* sight = Make<CLineOfSightElement>(&Effect, "enterEvent \"SEEN\" leaveEvent \"LOST\"");
  // The victim is put in the line by hand, so the wall found by the element's own running update
  // at 0.1 s has something to hide.
  sight->See(Attacker, Victim);
  At(0);
  At(0.1);
  EXPECT_EQ(map.Flags, 0x80520);
  EXPECT_EQ(gLife, (std::vector<std::string>{"OnNotify SEEN", "OnNotify LOST"}));
  // The map lives on this test's stack, so the manager gets its own map back before the function
  // returns.
  Manager->FreeSpaceMap = Manager->OwnFreeSpaceMap;
}

// ---- the crystal ----

// The positions of a body: a column from y 0 to 10 of the half width, with gaps in the bands.
std::vector<float> Column(float halfWidth, float lowest) {
  std::vector<float> p;
  // Each height gets two opposite corners, enough to give the box of that band. Steps of 0.25 are
  // exact in a float, so y reaches 10 itself: from 0 that is 41 heights and 82 vertices of four
  // floats.
  for (float y = lowest; y <= 10.0f; y += 0.25f)
    for (float s : {-1.0f, 1.0f}) p.insert(p.end(), {s * halfWidth, y, s * halfWidth, 1});
  return p;
}

TEST(IceCrystalKind, TheHullHasTwelveRingsOfEightAndNinetyOneQuads) {
  CIceCrystalElement crystal;
  const std::vector<float> body = Column(1, 0);
  crystal.BuildHull(body.data(), int(body.size() / 4), 0, 10);
  EXPECT_EQ(crystal.pointCount, 96);
  // 91 is 11 bands between the rings times 8 sides, 88, plus 3, the number of quads that fill one
  // eight-sided cap.
  EXPECT_EQ(crystal.quadCount, 91);
  // Ring 1 at y 0.5, widened by 2 with its corners bevelled.
  EXPECT_FLOAT_EQ(crystal.points[8][0], -3);
  EXPECT_FLOAT_EQ(crystal.points[8][1], 0.5f);
  // The half width 1 grows by 2 to 3, and the bevel takes 1.5 off the corner: -3 + 1.5 = -1.5.
  EXPECT_FLOAT_EQ(crystal.points[8][2], -1.5f);
  for (int i = 0; i < crystal.pointCount; ++i) {
    const float* n = crystal.normals[i];
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-4) << i;
  }
}

TEST(IceCrystalKind, NoVertexInTheLowestBandGivesADegenerateFirstRingAtTheOrigin) {
  CIceCrystalElement crystal;
  const std::vector<float> body = Column(1, 2);  // nothing below 2
  crystal.BuildHull(body.data(), int(body.size() / 4), 0, 10);
  // The empty band counts as a width of 0 at the origin but is still widened by 2, so the ring
  // spans -2 to 2 and its bevelled corner lies at -2 + 1.5 = -0.5.
  EXPECT_FLOAT_EQ(crystal.points[0][0], -2);
  EXPECT_FLOAT_EQ(crystal.points[0][2], -0.5f);
  EXPECT_FLOAT_EQ(crystal.points[3][0], 2);
  EXPECT_FLOAT_EQ(crystal.points[0][1], -0.5f);
}

TEST(IceCrystalKind, ItGrowsOverItsFirstStepsAndFadesAfterAStop) {
  CIceCrystalElement crystal;
  crystal.SetTiming(10, kStart, 10);
  const std::vector<float> body = Column(1, 0);
  crystal.BuildHull(body.data(), int(body.size() / 4), 0, 10);
  EXPECT_EQ(crystal.CornersAt(Seconds(kStart)), 0);
  const int half = crystal.CornersAt(Seconds(kStart + 0.3));
  // Corners come in whole quads, so a partly grown hull never ends in the middle of one. The full
  // count is 91 * 4 = 364, reached at 0.6 s.
  EXPECT_EQ(half % 4, 0);
  EXPECT_GT(half, 100);
  EXPECT_LT(half, 364);
  EXPECT_EQ(crystal.CornersAt(Seconds(kStart + 0.6)), 364);
  EXPECT_FLOAT_EQ(crystal.AlphaAt(Seconds(kStart + 1)), 0.4f);
  crystal.StopAt(Seconds(kStart + 2));
  // A stop does not end the ice at once: it moves the end to 0.6 s after the stop, and the alpha
  // falls over that time. Halfway, at 2.3 s, it is 0.4 * 0.5 = 0.2.
  EXPECT_NEAR(EffectSeconds(crystal.endTime, Seconds(kStart)), 2.6, 1e-5);
  EXPECT_FLOAT_EQ(crystal.AlphaAt(Seconds(kStart + 2)), 0.4f);
  EXPECT_NEAR(crystal.AlphaAt(Seconds(kStart + 2.3)), 0.2f, 1e-4);
  EXPECT_NEAR(crystal.AlphaAt(Seconds(kStart + 2.6)), 0, 1e-6);
}

TEST_F(ObjectActingKinds, TheCrystalIsBuiltWhereTheCharacterStoodAndNotWithoutOne) {
  Attacker->SetPosition(Vector(30, 0, 40, 1));
  Attacker->UpdateLocation();
  auto* ice = Make<CIceCrystalElement>(&Effect, "life 2");
  EXPECT_EQ(ice->pointCount, 96);
  // A copy, not a reference, so that a crystal following the character would show as a difference
  // after the move.
  const Matrix where = ice->where;
  Attacker->SetPosition(Vector(90, 0, 40, 1));
  Attacker->UpdateLocation();
  EXPECT_EQ(ice->where[3].x, where[3].x) << "the ice stays behind";

  Effect.SetSource(nullptr);
  auto* alone = Make<CIceCrystalElement>(&Effect, "life 2");
  // Without a source there is no body to wrap, so the hull stays empty, and drawing it must cope
  // with zero points.
  EXPECT_EQ(alone->pointCount, 0);
  EXPECT_EQ(alone->quadCount, 0);
  alone->Draw();  // lives unseen
}

}  // namespace
