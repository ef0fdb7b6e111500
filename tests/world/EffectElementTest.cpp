// The effect element's base: its timing and life cycle, its parameter text, joining and leaving
// the effect's list, and its anchors on a fake character, a plain mesh and the scene root.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "mesh/MeshModel.h"
#include "mesh/animation/EventNames.h"
#include "support/FakeCounter.h"
#include "world/WorldScriptFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/ListedCharacter.h"

namespace {

using test_support::Seconds;

// 2 to the 31st seconds is the life that means no end. One second less is already an ordinary life
// that gets added to the start.
const double kEndless = 2147483648.0;
const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Matrices here act on row vectors: rows 0 to 2 are the axes and row 3 is the position.
Matrix Translated(float x, float y, float z) {
  Matrix m = kIdentity;
  m[3] = Vector(x, y, z, 1);
  return m;
}

::testing::AssertionResult SameVector(const Vector& a, const Vector& b) {
  // Stepping through the floats from x on relies on x, y, z and w lying side by side. The w is
  // compared too, which tells a point (1) from a direction (0).
  for (int i = 0; i < 4; ++i)
    if (std::fabs((&a.x)[i] - (&b.x)[i]) > 1e-4f)
      return ::testing::AssertionFailure()
             << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") != (" << b.x << ", "
             << b.y << ", " << b.z << ", " << b.w << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameMatrix(const Matrix& a, const Matrix& b) {
  for (int row = 0; row < 4; ++row) {
    ::testing::AssertionResult same = SameVector(a[row], b[row]);
    if (!same) return same << " in row " << row;
  }
  return ::testing::AssertionSuccess();
}

// A mesh with a box of its own and, when given, a model of its own (the triangles a hit names).
class CBoxMesh : public CMeshObject {
 public:
  // The extra bits join the mesh kind, so Root counts as a mesh and as the scene root until a test
  // clears OBJ_MESH.
  explicit CBoxMesh(uint32_t extraKind = 0) { kind |= extraKind; }
  void Draw(int) override {}
  void GetMyBoundingBox(CBoundingBox& box) const override { box = Box; }
  CMeshModel* GetCurrentMesh() const override { return Model; }
  // Lies in the mesh's own space with its centre at (0, 2, 0) and its bottom at y 0. With the
  // crate at x 20 the box anchors therefore give (20, 2, 0) and (20, 0, 0).
  CBoundingBox Box{CVector3(-1, 0, -1), CVector3(1, 4, 1)};
  // Not owned. While it is null, a hit on this mesh has no triangle to follow.
  CMeshModel* Model = nullptr;
};

// A character as the anchors see it: a model matrix apart from its placement, a height above the
// ground, an attack origin and one mount (the right hand).
class CFakeCharacter : public CListedCharacter {
 public:
  CFakeCharacter() { kind |= OBJ_CHARACTER; }
  void Draw(int) override {}
  CBaseCharacterObject* Character() override { return nullptr; }
  void GetMyBoundingBox(CBoundingBox& box) const override { box = Box; }
  const Matrix& GetModelMatrix() const override { return Model; }
  float GetHeightAboveGround() const override { return Height; }
  Matrix GetAttackOriginMatrix() override { return AttackOrigin; }
  // Marker 1 alone has a matrix of its own. Other numbers give the model matrix, so asking for the
  // wrong mount shows up as (10, 0, 0) instead of (5, 5, 5).
  Matrix GetMarkerMatrix(int marker) override { return marker == 1 ? RightHand : Model; }
  CBoundingBox Box{CVector3(-1, 0, -1), CVector3(1, 4, 1)};
  Matrix Model = Translated(10, 0, 0);
  // Added to the height of box anchors: the box centre at y 2 becomes 2.5 and the bottom at y 0
  // becomes 0.5.
  float Height = 0.5f;
  // Differs from Model in y and z, so a test can tell which of the two an anchor took.
  Matrix AttackOrigin = Translated(10, 3, 1);
  // Turned a quarter about z: its Y axis is the world's -x.
  Matrix RightHand{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
};

// An element whose extent lies on its own +z only, so a reflected placement would show.
class CForwardElement : public CEffectElement {
 public:
  // Placed at x 10, this box runs from (10, 0, 0) to (10, 0, 10) in the world. With the z axis
  // negated it would end at z -10.
  CBoundingBox& GetLocalBounds(CBoundingBox& out) override {
    out.Set(CVector3(0, 0, 0), CVector3(0, 0, 10));
    return out;
  }
};

// Holds one effect and the three objects that tests make its source, target or hit object.
// Elements are made with new and leave through Remove, while the objects are plain members, so the
// effect has to let go of them before they are destroyed.
class EffectElementTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    Hero.renderMatrix = Translated(10, 0, 0);
    Crate.renderMatrix = Translated(20, 0, 0);
    // The box spans 0 to 100 while the root's matrix sits at x 1000. An anchor that applied the
    // matrix to the box would land at x 1050 instead of 50.
    Root.Box.Set(CVector3(0, 0, 0), CVector3(100, 10, 100));
    Root.renderMatrix = Translated(1000, 0, 0);
  }
  // Remove shortens the list, which is what ends the loop. The references to source, target and
  // hit object are cleared here because the objects still exist at this point.
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    Effect.Source.Clear();
    Effect.Target.Clear();
    Effect.PreciseHit.object.Clear();
    WorldScriptFixture::TearDown();
  }

  // A new element of the effect, endless from second 10.
  CEffectElement* Element(const char* parameters = "") {
    // The order matters. SetTiming comes before the parameters because phase 4 sets
    // abortWithAttack and the text may clear it again; Attach comes before them because stayStill
    // looks for the effect and its source while it is being read.
    auto* element = new CEffectElement;
    element->SetTiming(4, 10, kEndless);
    element->Attach(&Effect);
    Parse(*element, parameters);
    return element;
  }
  static void Parse(CEffectElement& element, const char* parameters) {
    // Offers each token as a possible keyword. A parameter that is recognised takes its own values
    // from the text, so the next call to Next lands on the following keyword.
    CEffectParameterText text(parameters);
    while (text.Next()) element.ParseBaseParameter(text);
  }
  static Matrix Anchor(CEffectElement& element) {
    Matrix out;
    return element.GetAnchorMatrix(out);
  }

  // Members are built in this order and destroyed in reverse, so the effect goes before the
  // objects it refers to, and the counter outlasts them all.
  test_support::FakeCounter Counter{1000};
  CFakeCharacter Hero;
  CBoxMesh Crate;
  CBoxMesh Root{OBJ_SCENE};
  CCombatEffect Effect;
};

// ---- timing ----

TEST_F(EffectElementTest, LifeGivesTheEndAndOnlyTheEndlessLifeStaysEndless) {
  CEffectElement element;
  EXPECT_EQ(element.endTime, Seconds(kEndless)) << "constructed endless";
  element.SetTiming(4, 10, kEndless);
  EXPECT_EQ(element.startTime, Seconds(10));
  EXPECT_EQ(element.endTime, Seconds(kEndless)) << "not added to the start";
  EXPECT_EQ(element.abortWithAttack, 1) << "phase 4 ends with the attack";
  // Falls one short of kEndless, so it is added to the start like any other life: 10 + 2147483647.
  element.SetTiming(3, 10, kEndless - 1);
  EXPECT_EQ(element.endTime, Seconds(10 + kEndless - 1));
  // Phase 3 clears the flag that phase 4 had set, so SetTiming writes it both ways when an element
  // is timed again.
  EXPECT_EQ(element.abortWithAttack, 0);
  EXPECT_EQ(element.phase, 3);
}

TEST_F(EffectElementTest, DelayKeepsTheElementWaitingThenMovesStartAndEnd) {
  CEffectElement* element = Element("delay 1.5");
  // A second SetTiming keeps the parsed delay. Start is 10 and end is 12 until the first update at
  // or after 11.5, which moves both by 1.5.
  element->SetTiming(0, 10, 2);
  element->UpdateState(&Effect, Seconds(11.499));
  EXPECT_EQ(element->state, CEffectElement::STATE_WAITING);
  element->UpdateState(&Effect, Seconds(11.5));
  EXPECT_EQ(element->state, CEffectElement::STATE_RUNNING);
  EXPECT_EQ(element->startTime, Seconds(11.5));
  EXPECT_EQ(element->endTime, Seconds(13.5)) << "the running span keeps its length";
  // The waiting update at 11.499 does not count as a frame, or this would be 0.001.
  EXPECT_EQ(element->frameTime, 0.0f) << "the first running frame";
  element->UpdateState(&Effect, Seconds(11.75));
  // Time since the previous update: 11.75 - 11.5.
  EXPECT_FLOAT_EQ(element->frameTime, 0.25f);
  element->UpdateState(&Effect, Seconds(13.499));
  EXPECT_EQ(element->state, CEffectElement::STATE_RUNNING);
  element->UpdateState(&Effect, Seconds(13.5));
  EXPECT_EQ(element->state, CEffectElement::STATE_FINISHED);
}

// Each way of ending moves only the end time: the element runs on until its next update at or
// after it.
TEST_F(EffectElementTest, EndingsMoveTheEndAndTheNextUpdateFinishes) {
  const int32_t end = GetEventCode("FUSE");
  struct sCase {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers; the event code has
    // to come in as an argument.
    void (*end)(CEffectElement&, int32_t endCode);
    bool ends;
  };
  // SetEndSeconds takes plain seconds, while the other calls take clock time made by Seconds().
  // Both ways of writing second 12 must give the same end time.
  const sCase cases[] = {
      {"StopAt", [](CEffectElement& e, int32_t) { e.StopAt(Seconds(12)); }, true},
      {"end event", [](CEffectElement& e, int32_t code) { e.OnEvent(Seconds(12), code); }, true},
      {"other event", [](CEffectElement& e, int32_t) { e.OnEvent(Seconds(12), gEventDeath); },
       false},
      {"release without destonAT", [](CEffectElement& e, int32_t) { e.ReleaseAt(Seconds(12)); },
       false},
      {"release with destonAT",
       [](CEffectElement& e, int32_t) {
         e.destonAT = 1;
         e.ReleaseAt(Seconds(12));
       },
       true},
      {"SetEndSeconds", [](CEffectElement& e, int32_t) { e.SetEndSeconds(12); }, true},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    CEffectElement* element = Element();
    element->endEvent = end;
    // Second 10 is the start time, so each ending acts on an element that is already running.
    element->UpdateState(&Effect, Seconds(10));
    c.end(*element, end);
    EXPECT_EQ(element->endTime, c.ends ? Seconds(12) : Seconds(kEndless));
    element->UpdateState(&Effect, Seconds(11.9));
    EXPECT_EQ(element->state, CEffectElement::STATE_RUNNING);
    element->UpdateState(&Effect, Seconds(12));
    EXPECT_EQ(element->state, c.ends ? CEffectElement::STATE_FINISHED
                                     : CEffectElement::STATE_RUNNING);
    element->Remove(&Effect);
  }
}

// ---- parameter text ----

TEST_F(EffectElementTest, ValueHelpersReadTheirValuesOrTheirDefaults) {
  Vector color;
  CEffectParameterText three("Color 255,128 0");
  ASSERT_TRUE(three.Next());
  // The first flag divides by 256, not 255: 255 / 256 = 0.99609375 and 128 / 256 = 0.5. Alpha
  // defaults to 1 before the division, hence 1 / 256 = 0.00390625.
  ASSERT_TRUE(ParseEffectColor(three, "color", color, true, false));
  EXPECT_TRUE(SameVector(color, Vector(0.99609375f, 0.5f, 0, 0.00390625f)))
      << "alpha 1.0 is divided too";
  CEffectParameterText four("color=1\t2\n3 4");
  four.Next();
  // With the second flag a fourth number is read as alpha. An equals sign, a tab and a newline
  // separate tokens just as blanks and commas do.
  ParseEffectColor(four, "color", color, false, true);
  EXPECT_TRUE(SameVector(color, Vector(1, 2, 3, 4)));
  CEffectParameterText shortColor("color 7");
  shortColor.Next();
  // Missing colour parts read as 0 and alpha as 1.
  ParseEffectColor(shortColor, "color", color, false, false);
  EXPECT_TRUE(SameVector(color, Vector(7, 0, 0, 1)));

  struct sBoolCase {
    const char* text;
    bool value;
  };
  // A number is true when it equals 1, so 1.0 passes and 2 does not. A missing value reads as
  // false.
  for (const sBoolCase& c : {sBoolCase{"on true", true}, {"on FALSE", false}, {"on 1", true},
                            {"on 2", false}, {"on 1.0", true}, {"on", false}}) {
    CEffectParameterText text(c.text);
    text.Next();
    // Starts as the opposite of the expected value, so a helper that matched the keyword but wrote
    // nothing would fail.
    bool value = !c.value;
    EXPECT_TRUE(ParseEffectBool(text, "on", value));
    EXPECT_EQ(value, c.value) << c.text;
  }

  // Reading stops at the first character that does not fit, so 2.5x gives 2.5 and abc gives 0.
  // Whole numbers are read as floating values and then cut: 7.9 becomes 7, and -1e20 has to be
  // clamped because converting it to int directly is undefined.
  CEffectParameterText numbers("life 2.5x count 7.9 big -1e20 none abc last");
  float life = -1, last = -1;
  int count = -1, big = 0, none = -1;
  while (numbers.Next()) {
    ParseEffectFloat(numbers, "life", life);
    ParseEffectInt(numbers, "count", count);
    ParseEffectInt(numbers, "big", big);
    ParseEffectInt(numbers, "none", none);
    ParseEffectFloat(numbers, "last", last);
  }
  EXPECT_EQ(life, 2.5f);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(big, INT_MIN) << "held at the bound";
  EXPECT_EQ(none, 0);
  EXPECT_EQ(last, 0.0f) << "a keyword at the end reads its default";

  // Another keyword reads nothing: the value stays the next token.
  CEffectParameterText other("size 3");
  other.Next();
  CVector3 vector(9, 9, 9);
  EXPECT_FALSE(ParseEffectVector3(other, "posvec", vector));
  EXPECT_TRUE(vector.x == 9 && vector.y == 9 && vector.z == 9);
  ASSERT_TRUE(other.Next());
  EXPECT_STREQ(other.Token(), "3");
  Vector point(0, 0, 0, 0);
  CEffectParameterText pointText("at 1 2");
  pointText.Next();
  // The missing z reads as 0, and w becomes 1 although the vector started with 0.
  ParseEffectPoint(pointText, "at", point);
  EXPECT_TRUE(SameVector(point, Vector(1, 2, 0, 1)));
}

TEST_F(EffectElementTest, QuotedValuesEndAtTheNextQuote) {
  struct sCase {
    const char* text;
    size_t size;
    const char* value;
    const char* next;  // the token after, or "" at the end
  };
  // Blanks and commas inside quotes belong to the value. The size includes the closing zero, so 4
  // leaves room for abc; the rest of the quoted text is still skipped and life comes next. Without
  // a closing quote the value runs to the end of the text, and a keyword with nothing after it
  // leaves the buffer untouched.
  const sCase cases[] = {
      {"tex \"a b,c.tga\" life 2", 64, "a b,c.tga", "life"},
      {"tex \"\" life 2", 64, "", "life"},
      {"tex \"no end, life 2", 64, "no end, life 2", ""},
      {"tex \"abcdefgh\" life", 4, "abc", "life"},
      {"tex", 64, "kept", ""},
  };
  for (const sCase& c : cases) {
    CEffectParameterText text(c.text);
    text.Next();
    char value[64] = "kept";
    EXPECT_TRUE(ParseEffectString(text, "TEX", value, c.size));
    EXPECT_STREQ(value, c.value) << c.text;
    EXPECT_STREQ(text.Next() ? text.Token() : "", c.next) << c.text;
  }
}

TEST_F(EffectElementTest, CommonParametersSkipWhatTheyDoNotKnow) {
  // Both junk and 5 are passed over as unknown keywords, and the stray equals sign is a mere
  // separator, so neither shifts the parameters behind them.
  CEffectElement* element = Element(
      "junk 5 posvec 1,2,3 = rotateTowardsCamera true abortWithAttack 0 reflect false useMouth 1");
  EXPECT_TRUE(element->posvec.x == 1 && element->posvec.y == 2 && element->posvec.z == 3);
  EXPECT_EQ(element->rotateTowardsCamera, 1);
  EXPECT_EQ(element->abortWithAttack, 0) << "phase 4 set it; the parameter clears it";
  EXPECT_EQ(element->reflect, 0);
  EXPECT_EQ(element->anchorKind, 19);
  // A later anchor keyword replaces an earlier one, and keywords match whatever their letter case.
  Parse(*element, "reflect 1 reflect 0 USEBBCENTER true");
  EXPECT_EQ(element->reflect, 1) << "false leaves it";
  EXPECT_EQ(element->anchorKind, CEffectElement::ANCHOR_BB_CENTER);

  // A missing value reads as false, so a bare useHitM chooses no anchor, just like useHitM false.
  for (const char* leaves : {"useHitM false", "useHitM"}) {
    CEffectElement* unchanged = Element(leaves);
    EXPECT_EQ(unchanged->anchorKind, CEffectElement::ANCHOR_DEFAULT) << leaves;
  }
  EXPECT_EQ(Element("useHitM 1")->anchorKind, CEffectElement::ANCHOR_HIT_M);
}

TEST_F(EffectElementTest, ANewEndEventGetsACodeAndEndsTheElement) {
  // The name table is global and may already hold names from elsewhere, so the test checks that it
  // grows by one. That works only with a name nobody has registered before.
  const int32_t count = gEventNames.GetCount();
  CEffectElement* element = Element("endEvent \"Lantern out\"");
  const int32_t code = element->endEvent;
  EXPECT_EQ(gEventNames.GetCount(), count + 1);
  EXPECT_STREQ(gEventNames.GetName(code), "LANTERN OUT");
  EXPECT_EQ(Lines(), std::vector<std::string>{"EndEvent code: LANTERN OUT"});
  Parse(*element, "endEvent \"\"");
  EXPECT_EQ(element->endEvent, code) << "an empty name changes nothing";

  // SendEvent is passed no time, so the frame time is set to second 20 first. The update at that
  // same second then finishes the element, since reaching the end time is enough.
  gTimedEventManager.SetFrameTime(Seconds(20));
  element->UpdateState(&Effect, Seconds(20));
  Effect.SendEvent(code);
  element->UpdateState(&Effect, Seconds(20));
  EXPECT_EQ(element->state, CEffectElement::STATE_FINISHED);
}

TEST_F(EffectElementTest, StayStillFreezesWhatTheAnchorGivesAndSaysWhatIsMissing) {
  CEffectElement orphan;
  // Without an effect this placement is not used: the frozen matrix becomes the identity, though
  // the anchor kind still changes to stay still.
  orphan.placement = Translated(1, 2, 3);
  Parse(orphan, "stayStill 1");
  EXPECT_EQ(Lines(), std::vector<std::string>{"Problem in 'StayStill'. No parent."});
  EXPECT_EQ(orphan.anchorKind, CEffectElement::ANCHOR_STAY_STILL);
  EXPECT_TRUE(SameMatrix(orphan.stillMatrix, kIdentity)) << "no owner: the identity";

  CEffectElement* element = Element();
  element->placement = Translated(1, 2, 3);
  Parse(*element, "stayStill true");
  EXPECT_EQ(Lines(), std::vector<std::string>{"Problem in 'StayStill'. No sourceC."});
  EXPECT_TRUE(SameMatrix(element->stillMatrix, Translated(1, 2, 3))) << "the last placement";

  Effect.SetSource(&Hero);
  // Order in the text matters: useObjPos picks the anchor, then stayStill evaluates it once, keeps
  // the matrix and takes over the anchor kind. Hero's later move to (0, 7, 0) therefore does not
  // show.
  CEffectElement* frozen = Element("useObjPos 1 stayStill 1");
  // Lines hands over what was logged since the previous call, so an empty list means that freezing
  // with a source present logs nothing.
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  Hero.Model = Translated(0, 7, 0);
  EXPECT_TRUE(SameMatrix(Anchor(*frozen), Translated(10, 0, 0))) << "where the hero was";
}

// ---- the effect's list ----

TEST_F(EffectElementTest, AttachingGrowsTheListAndCarriersCountTheirElements) {
  // Room for two is made with the first element and doubled to four with the third. The exact
  // steps are checked, so a change in how Attach grows the list shows here.
  Element();
  EXPECT_EQ(Effect.Elements.capacity(), 2u);
  Element();
  EXPECT_EQ(Effect.Elements.capacity(), 2u);
  Element();
  EXPECT_EQ(Effect.Elements.capacity(), 4u);

  auto* carrier = new CEffectCarrier;
  carrier->matrix = Translated(100, 0, 0);
  carrier->Attach(&Effect);
  auto* carried = new CEffectElement;
  carried->Attach(&Effect, carrier);
  EXPECT_EQ(carrier->attachedElements, 1);
  // A carried element starts with a box reaching 50 each way from the carrier's position, so x 100
  // gives 50 to 150.
  EXPECT_TRUE(SameVector(carried->worldBounds.min, Vector(50, -50, -50, 1)));
  EXPECT_TRUE(SameVector(carried->worldBounds.max, Vector(150, 50, 50, 1)));
  EXPECT_FALSE(carrier->worldBounds.IsValid()) << "an element without a carrier starts empty";

  CEffectElement* partner = Element();
  carried->linkedElement = partner;
  Effect.Elements.front()->linkedElement = partner;
  // Removing an element has to clear the links that other elements hold to it, or they would be
  // left pointing at an element that is gone. Both links are checked, one on a carried element and
  // one on a plain one.
  partner->Remove(&Effect);
  EXPECT_EQ(carried->linkedElement, nullptr);
  EXPECT_EQ(Effect.Elements.front()->linkedElement, nullptr);
  carried->Remove(&Effect);
  EXPECT_EQ(carrier->attachedElements, 0);
  // Six were attached: three plain elements, the carrier, the carried one and the partner. Two
  // have been removed.
  EXPECT_EQ(Effect.Elements.size(), 4u);
}

TEST_F(EffectElementTest, TheSoundStubIsMadeOnceAndGoesWithTheElement) {
  CEffectElement* element = Element();
  EXPECT_EQ(element->soundStub, nullptr);
  CSoundStub* stub = element->GetSoundStub();
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(element->GetSoundStub(), stub);
  // Empties the log, so that earlier lines do not count towards the removal below.
  Lines();
  element->Remove(&Effect);
  // The sound thread does not run here: the engine deletes the stub at once and says so.
  EXPECT_EQ(CountLines("Deleting sound stub from the main thread"), 1);
}

// ---- anchors ----

TEST_F(EffectElementTest, BoxAnchorsLiftACharacterOnlyAndTakeTheRootAsItStands) {
  Effect.SetSource(&Hero);
  Effect.SetTarget(&Crate);
  // The centre at y 2 plus the hero's height of 0.5 gives 2.5. The crate below has no such height,
  // so its anchors stay at y 2 and 0.
  EXPECT_TRUE(SameVector(Anchor(*Element("useBBCenter 1"))[3], Vector(10, 2.5f, 0, 1)));
  EXPECT_TRUE(SameVector(Anchor(*Element("useBBYMin 1"))[3], Vector(10, 0.5f, 0, 1)));
  EXPECT_TRUE(SameVector(Anchor(*Element("useTBBCenter 1"))[3], Vector(20, 2, 0, 1)));
  EXPECT_TRUE(SameVector(Anchor(*Element("useTBBYMin 1"))[3], Vector(20, 0, 0, 1)));
  Effect.SetTarget(&Root);
  EXPECT_TRUE(SameVector(Anchor(*Element("useTBBCenter 1"))[3], Vector(50, 5, 50, 1)));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useObjPos 1")), Hero.Model)) << "the model matrix";
  // Unlike the box anchors, the position anchor does use the root's own matrix and lands at x
  // 1000.
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useTObjPos 1")), Root.renderMatrix));
  Effect.TargetPoint = CVector3(4, 5, 6);
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useTargetP 1")), Translated(4, 5, 6)));
}

TEST_F(EffectElementTest, TheHitPlacesOnTheSceneryOrCarriedByItsObject) {
  sPreciseHitWrp& hit = Effect.PreciseHit;
  hit.point = CVector3(1, 2, 3);
  hit.matrix = Translated(1, 2, 3);
  // Set apart from the point and the first matrix, which share (1, 2, 3), so the result shows
  // which matrix an anchor used.
  hit.tmatrix = Translated(0, 0, 9);
  Effect.SetTarget(&Crate);
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHit 1")), Translated(20, 2, 0)))
      << "no hit: the target's box centre";
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitM 1")), Crate.renderMatrix))
      << "no hit: the target's matrix";

  hit.valid = 1;  // on the scenery
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHit 1")), Translated(1, 2, 3)));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitM 1")), hit.matrix));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitN 1")), hit.tmatrix));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitT 1")), hit.tmatrix));

  // Hit data now go through the crate's matrix at x 20: (1, 2, 3) becomes (21, 2, 3), and the
  // second matrix's (0, 0, 9) becomes (20, 0, 9).
  hit.object.Set(&Crate);  // on the crate, in its own space
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHit 1")), Translated(21, 2, 3)));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitM 1")), Translated(21, 2, 3)));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitN 1")), Translated(20, 0, 9)));
  // On the scenery useHitT took the second matrix, but on an object without a triangle it falls
  // back to the first one, so the result is (21, 2, 3) and not (20, 0, 9).
  hit.triangle.triangle = -1;
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitT 1")), Translated(21, 2, 3)))
      << "no triangle: the first hit matrix on the object";
  // The crate has no model in this test, so index 5 has nothing behind it.
  hit.triangle.triangle = 5;
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHitU 1")), Translated(21, 2, 3)))
      << "a triangle the model lacks counts as none";

  // The target alone changes here. The test leaves hit.object on the crate, yet the point is no
  // longer shifted by x 20.
  Effect.SetTarget(&Root);
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHit 1")), Translated(1, 2, 3)))
      << "the root's points are in the world already";
}

TEST_F(EffectElementTest, TriangleFramesFollowTheMovedTriangle) {
  // One upright triangle facing -z; the hit at u 0.25, v 0.5.
  CMeshModel model;
  for (const CVector3& corner : {CVector3(0, 0, 0), CVector3(0, 1, 0), CVector3(1, 0, 0)}) {
    sMeshVertex vertex;
    vertex.position[0] = corner.x, vertex.position[1] = corner.y, vertex.position[2] = corner.z;
    vertex.position[3] = 1;
    model.vertices.push_back(vertex);
  }
  for (int32_t i : {0, 1, 2}) model.triangles.push_back(i);
  Crate.Model = &model;
  // With the identity, the crate's own space and the world coincide, so the first expected frame
  // can be written in mesh coordinates.
  Crate.renderMatrix = kIdentity;
  sPreciseHitWrp& hit = Effect.PreciseHit;
  hit.valid = 1;
  hit.object.Set(&Crate);
  hit.triangle.triangle = 0;
  // u weighs the edge to the second corner and v the edge to the third: 0.25 * (0, 1, 0) + 0.5 *
  // (1, 0, 0) = (0.5, 0.25, 0), the position row of the frame below.
  hit.triangle.u = 0.25f;
  hit.triangle.v = 0.5f;
  // X is the up direction kept square to the normal, Y completes them.
  const Matrix frame{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0.5f, 0.25f, 0, 1};
  // The normal is the first edge cross the second, (0, 1, 0) x (1, 0, 0) = (0, 0, -1). Y is X
  // cross Z, in that order: (0, 1, 0) x (0, 0, -1) = (-1, 0, 0). Swapping the factors would flip
  // the axis.
  CEffectElement* onTriangle = Element("useHitT 1");
  EXPECT_TRUE(SameMatrix(Anchor(*onTriangle), frame));

  // The hit's frame as struck, and the triangle's frame as the hit's second matrix: the base is
  // the hit's frame as long as the triangle stays, and moves with it.
  hit.matrix = Matrix(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 3, 4, 5, 1);
  hit.tmatrix = frame;
  CEffectElement* riding = Element("useHitU 1");
  EXPECT_TRUE(SameMatrix(Anchor(*riding), hit.matrix));
  // Anchors are worked out from the crate's current matrix at each call, so moving it is enough:
  // the triangle's x goes from 0.5 to 20.5 and the riding frame's x from 3 to 23, with the hit
  // data unchanged.
  Crate.renderMatrix = Translated(20, 0, 0);
  Matrix moved = frame;
  moved[3] = Vector(20.5f, 0.25f, 0, 1);
  EXPECT_TRUE(SameMatrix(Anchor(*onTriangle), moved));
  Matrix carried = hit.matrix;
  carried[3] = Vector(23, 4, 5, 1);
  EXPECT_TRUE(SameMatrix(Anchor(*riding), carried));

  // A singular second matrix divides its adjugate by 1: only its z row survives.
  hit.tmatrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  // With the identity as the hit's frame, the result is the adjugate times the triangle's current
  // frame. The adjugate of diag(1, 1, 0, 1) is diag(0, 0, 1, 0), so row 2 comes through and the
  // others, position included, turn to zero.
  hit.matrix = kIdentity;
  const Matrix singular = Anchor(*riding);
  EXPECT_TRUE(SameMatrix(singular, Matrix(Vector(0, 0, 0, 0), Vector(0, 0, 0, 0), moved[2],
                                          Vector(0, 0, 0, 0))));

  // A flat triangle's level axis has no length: X falls back to the world's x.
  model.vertices[1].position[1] = 0;
  // Moves the second corner from (0, 1, 0) to (0, 0, 1). The edges (0, 0, 1) and (1, 0, 0) now
  // cross to the normal (0, 1, 0), which is the up direction itself, so nothing of up is left
  // square to it.
  model.vertices[1].position[2] = 1;
  hit.triangle.u = hit.triangle.v = 0;
  const Matrix flat = Anchor(*onTriangle);
  EXPECT_TRUE(SameVector(flat[0], Vector(1, 0, 0, 0)));
  EXPECT_TRUE(SameVector(flat[2], Vector(0, 1, 0, 0)));
  EXPECT_TRUE(SameVector(flat[1], Vector(0, 0, 1, 0)));
  // The model is a local and ends with this function, while the crate lives on into TearDown.
  Crate.Model = nullptr;
}

TEST_F(EffectElementTest, DefaultFollowsTheCarrierReversedElseTheSourceElseStays) {
  CEffectElement* element = Element();
  EXPECT_TRUE(SameMatrix(Anchor(*element), kIdentity)) << "nothing at all: identity at first";
  // With neither carrier nor source to follow, the anchor hands back whatever placement the
  // element already has.
  element->placement = Translated(7, 7, 7);
  EXPECT_TRUE(SameMatrix(Anchor(*element), Translated(7, 7, 7))) << "the last placement stays";

  Effect.SetSource(&Hero);
  EXPECT_TRUE(SameMatrix(Anchor(*element), Hero.AttackOrigin));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useRHandMount 1")), Hero.RightHand));
  // A plain mesh has no attack origin, so the default anchor falls to its render matrix.
  Effect.SetSource(&Crate);
  EXPECT_TRUE(SameMatrix(Anchor(*element), Crate.renderMatrix));
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useBarrel 1")), Crate.renderMatrix))
      << "a mesh without that mount: its own matrix";
  Effect.SetSource(&Root);
  // Clears the mesh bit and leaves OBJ_SCENE in place. A mount is looked up on meshes, so the
  // request falls through to the default anchor.
  Root.kind &= ~uint32_t(OBJ_MESH);
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useHeadMount 1")), Root.renderMatrix))
      << "no mesh: the default";

  auto* carrier = new CEffectCarrier;
  carrier->matrix = Matrix(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, 4, 5, 1);
  carrier->Attach(&Effect);
  // Root is still the effect's source here, so this also shows that a carrier comes before the
  // source. Reversing negates the z row alone: (-1, 0, 0) becomes (1, 0, 0), while x, y and the
  // position stay.
  auto* carried = new CEffectElement;
  carried->Attach(&Effect, carrier);
  EXPECT_TRUE(SameMatrix(Anchor(*carried),
                         Matrix(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, 4, 5, 1)));
}

TEST_F(EffectElementTest, ModifiersOffsetAlongTheAnchorAndReflectOnlyTheResult) {
  Effect.SetSource(&Hero);
  EXPECT_TRUE(SameVector(Anchor(*Element("useRHandMount 1 posvec 0 10 0"))[3],
                         Vector(-5, 5, 5, 1)))
      << "10 along the hand's Y, the world's -x";
  // A zero offset has to leave the axes as well as the position unchanged, so the whole matrix is
  // compared.
  EXPECT_TRUE(SameMatrix(Anchor(*Element("useRHandMount 1 posvec 0 0 0")), Hero.RightHand));

  auto* element = new CForwardElement;
  element->SetTiming(4, 10, kEndless);
  element->Attach(&Effect);
  Parse(*element, "useObjPos 1 reflect 1");
  Matrix reflected = Hero.Model;
  reflected[2] = Vector(0, 0, -1, 0);
  EXPECT_TRUE(SameMatrix(Anchor(*element), reflected));
  // The element keeps the plain matrix as its placement and reflects what it returns. World bounds
  // are built from the placement and so reach z 10, not -10.
  EXPECT_TRUE(SameMatrix(element->placement, Hero.Model));
  CBoundingBox bounds;
  element->GetWorldBounds(bounds);
  EXPECT_TRUE(SameVector(bounds.min, Vector(10, 0, 0, 1)));
  EXPECT_TRUE(SameVector(bounds.max, Vector(10, 0, 10, 1))) << "the unreflected placement";
  // With this set, GetWorldBounds returns the box from the earlier call, although the hero has
  // since moved from x 10 to 0.
  element->fixedBounds = 1;
  Hero.Model = Translated(0, 0, 0);
  element->GetWorldBounds(bounds);
  EXPECT_TRUE(SameVector(bounds.max, Vector(10, 0, 10, 1))) << "fixed bounds are kept";
}

}  // namespace
