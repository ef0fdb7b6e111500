// The object's switches and list memberships, class words, blending, stances, movability and
// the drawing entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "world/math/MathTestSupport.h"
#include "WorldFixture.h"
#include "render/Camera.h"
#include "render/GLTable.h"
#include "world/objects/FlagObject.h"
#include "world/objects/FlightController.h"

namespace {

using namespace test_support;

// Frame times are whole nanoseconds while blend durations are float seconds, so the tests scale
// every clock value by this and leave durations as they are.
constexpr int64_t kSecond = 1000000000;
const Matrix kView(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

class BaseObjectStatesTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // Three different components, none of them 1, so a check on displayColor can tell the
    // template's colour from the white of a selected object. All are exact binary fractions, which
    // allows a tolerance of 0.
    Box.Wireframe_color.Set(0.5f, 0.25f, 0.125f, 1);
  }
  void TearDown() override {
    // The timed event manager is a global, so a clock moved forward by one test would otherwise
    // still stand there in the next one.
    gTimedEventManager.SetFrameTime(CGameTime(0));
    WorldFixture::TearDown();
  }
};

// ---- class words

TEST_F(BaseObjectStatesTest, TestClassAgainstTheClassWords) {
  CBaseObject* door = Make(Box);
  // Class words are stored with a blank on each side, the same form ModifyClass produces.
  door->CurrentClass = " door locked ";
  // All words of the query must hold: a plain or + word has to be present, a - word absent. "door
  // window" fails on window alone, and "doo" fails because only whole words count. A semicolon
  // separates like a blank, and null, empty and "*" ask for nothing, so they match.
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {nullptr, true},        {"", true},          {"*", true},
      {"door", true},         {"+door", true},     {"door -locked", false},
      {"-locked", false},     {"-open", true},     {"door;locked", true},
      {"door window", false}, {"doo", false},      {"  door   ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(door->TestClass(c.text), c.expected) << (c.text ? c.text : "(null)");
  // With no class words a required word cannot be met, while a forbidden one is met trivially.
  door->CurrentClass.clear();
  EXPECT_FALSE(door->TestClass("door"));
  EXPECT_TRUE(door->TestClass("-door"));
}

TEST_F(BaseObjectStatesTest, ModifyClassAddsRemovesAndKeepsOneHashWord) {
  CBaseObject* o = Make(Box);
  // Words starting with # exclude one another: adding a second one pushes out the first, where
  // ordinary words pile up.
  o->ModifyClass("#red");
  o->ModifyClass("#blue");
  EXPECT_EQ(o->CurrentClass, " #blue ");
  // Traced from " #blue ": door is added once although asked for twice, #green takes the place of
  // #blue, and locked goes to the end.
  o->ModifyClass("door;+door +#green locked");
  EXPECT_EQ(o->CurrentClass, " door #green locked ") << "a word already present is not added";
  o->ModifyClass("*");
  EXPECT_EQ(o->CurrentClass, " door #green locked ");
  // A - word takes its word out, # words included; taking out one that is not there changes
  // nothing.
  o->ModifyClass("-locked -#green -absent");
  EXPECT_EQ(o->CurrentClass, " door ");
  o->ModifyClass("-door");
  EXPECT_TRUE(o->CurrentClass.empty()) << "no words left is no class at all";
  o->ModifyClass("a b");
  o->ResetClass();
  EXPECT_TRUE(o->CurrentClass.empty());
}

// ---- blending

TEST_F(BaseObjectStatesTest, GetFactorEasesTowardTheTargetAndMultipliesTheChannels) {
  sObjectBlend blend;
  // The fields run active, start time, duration, start value, target value. Without a duration
  // there is nothing to divide the elapsed time by, so the start value 0.3 must not show at all.
  blend.channels[0] = {1, 0, 0.0f, 0.3f, 0.8f};
  EXPECT_EQ(blend.GetFactor(5 * kSecond, 0), 0.8f) << "no duration: the target at once";
  // Runs from 0 to 1 between second 10 and second 12, so second 11 is the halfway point and gives
  // 0.5.
  blend.channels[0] = {1, 10 * kSecond, 2.0f, 0.0f, 1.0f};
  EXPECT_FLOAT_EQ(blend.GetFactor(11 * kSecond, 0), 0.5f);
  EXPECT_FLOAT_EQ(blend.GetFactor(9 * kSecond, 0), 0.0f) << "clamped before the start";
  EXPECT_FLOAT_EQ(blend.GetFactor(30 * kSecond, 0), 1.0f) << "clamped after the end";

  // With 0 as second argument the answer was channel 0's own value; with 2 it is the product of
  // one minus the value of each active channel. Here that is 1 - 0.25 = 0.75, and with channel 1
  // switched on 0.75 * (1 - 0.9) = 0.075.
  blend.channels[0] = {1, 0, 0.0f, 0.0f, 0.25f};
  blend.channels[1] = {0, 0, 0.0f, 0.0f, 0.9f};
  EXPECT_FLOAT_EQ(blend.GetFactor(0, 2), 0.75f) << "an inactive channel does not count";
  blend.channels[1].active = 1;
  EXPECT_NEAR(blend.GetFactor(0, 2), 0.75f * 0.1f, 1e-6);
  // With no channel active the product is empty, so the factor is a neutral 1.
  blend.channels[0].active = blend.channels[1].active = 0;
  EXPECT_EQ(blend.GetFactor(0, 2), 1.0f);
}

TEST_F(BaseObjectStatesTest, BlendObjectStartsFromTheRunningValueAndSkipsWhatNeverBlends) {
  CFakeTemplate& stiff = Keep(new CFakeTemplate("Stiff"));
  stiff.Never_blend_automatically = 1;
  CBaseObject* parent = Make(Box);
  CBaseObject* child = Make(Box, parent);
  CBaseObject* rigid = Make(stiff, parent);

  // BlendObject takes its start time from the frame clock, so the clock has to be set before each
  // call.
  gTimedEventManager.SetFrameTime(CGameTime(100 * kSecond));
  parent->BlendObject(2.0f, 1.0f, 0);
  EXPECT_TRUE(parent->blend.channels[0].active);
  EXPECT_FALSE(child->blend.channels[0].active) << "without bit 1 the object alone";
  EXPECT_EQ(parent->blend.channels[0].startValue, 0.0f);

  // One second into the two-second blend from 0 to 1 the channel stands at 0.5. Starting the new
  // blend there avoids a visible jump.
  gTimedEventManager.SetFrameTime(CGameTime(101 * kSecond));
  parent->BlendObject(4.0f, 0.0f, 0);
  const sBlendChannel& c = parent->blend.channels[0];
  EXPECT_FLOAT_EQ(c.startValue, 0.5f) << "a running channel starts from where it stands";
  EXPECT_EQ(c.startTime, 101 * kSecond);
  EXPECT_EQ(c.duration, 4.0f);
  EXPECT_EQ(c.targetValue, 0.0f);

  // Bit 1 carries the blend to the subtree, and bit 2 picks channel 1 instead of channel 0.
  // Never_blend_automatically holds only against channel 1, as the direct call on channel 0 below
  // shows.
  parent->BlendObject(1.0f, 1.0f, 1 | 2);
  EXPECT_TRUE(parent->blend.channels[1].active);
  EXPECT_TRUE(child->blend.channels[1].active);
  EXPECT_FALSE(rigid->blend.channels[1].active) << "the second channel skips it";
  rigid->BlendObject(1.0f, 1.0f, 1);
  EXPECT_TRUE(rigid->blend.channels[0].active) << "the first channel does not";
}

TEST_F(BaseObjectStatesTest, FadeDowntreeReachesEveryDescendant) {
  CBaseObject* top = Make(Box);
  CBaseObject* grandchild = Make(Box, Make(Box, top));
  CBaseObject* other = Make(Box);
  sObjectBlend::SetModeDowntree(top, 1);
  // The ratio is the first distance over the second, 30 / 60 = 0.5. Further down 90 / 60 = 1.5 is
  // cut to 1, and at that ratio with mode 1 the object is no longer visible.
  sObjectBlend::SetDistanceDowntree(top, 30.0f, 60.0f);
  EXPECT_EQ(grandchild->fade.mode, 1);
  EXPECT_EQ(grandchild->fade.distance, 30.0f);
  EXPECT_EQ(grandchild->fade.ratio, 0.5f);
  EXPECT_EQ(other->fade.mode, 0);
  sObjectBlend::SetDistanceDowntree(top, 90.0f, 60.0f);
  EXPECT_EQ(top->fade.ratio, 1.0f) << "at most 1";
  EXPECT_FALSE(top->IsVisible(0, 0)) << "the camera hides it in every pass";
}

// ---- stances, movability, usability

TEST_F(BaseObjectStatesTest, IsPositionValidByRequirement) {
  // Rows by requirement 0 to 8, columns by stance 0 to 3.
  const bool table[9][4] = {
      {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 1, 0},
      {1, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0},
  };
  // Requirement and stance numbers do not line up: requirements 0 to 3 accept the single stances
  // 0, 2, 3 and 1. Number 4 takes 0 or 2, 5 takes 0 or 3, 6 all but 1, 7 all four, and 8 none.
  CBaseObject* o = Make(Box);
  for (int requirement = 0; requirement < 9; ++requirement)
    for (int stance = 0; stance < 4; ++stance)
      EXPECT_EQ(o->IsPositionValid(stance, requirement), table[requirement][stance])
          << "stance " << stance << " requirement " << requirement;
  EXPECT_TRUE(o->IsPositionValid(2, 4));
  EXPECT_FALSE(o->IsPositionValid(1, 6));
  // Requirements beyond either end of the table are answered with false.
  EXPECT_FALSE(o->IsPositionValid(0, 9));
  EXPECT_FALSE(o->IsPositionValid(0, -1));
}

TEST_F(BaseObjectStatesTest, IsMovableInheritsFromTheParentBelowTheRoot) {
  CBaseObject* cart = Make(Box);
  CBaseObject* wheel = Make(Box, cart);
  // On an object 0 means "ask the template", 1 is no and 2 is yes. On the template the field is a
  // plain switch, so the same 1 means yes there, as the assignment to Box further down relies on.
  wheel->Object_movable = 1;  // "false"
  EXPECT_FALSE(cart->IsMovable()) << "under the root nothing is inherited";
  EXPECT_FALSE(wheel->IsMovable());
  // The wheel keeps its own 1 throughout; only the cart's answer changes, and the wheel follows
  // it.
  cart->Object_movable = 2;
  EXPECT_TRUE(wheel->IsMovable()) << "an explicit false still inherits";
  cart->Object_movable = 0;
  Box.Object_movable = 1;
  EXPECT_TRUE(cart->IsMovable()) << "the template's default";
  // Switched off again so that the item's answer can come only from its kind, not from the
  // template.
  Box.Object_movable = 0;
  CBaseObject* item = Make(Box);
  item->kind |= OBJ_ITEM;
  item->Object_movable = 1;
  EXPECT_TRUE(item->IsMovable()) << "items always are";
}

TEST_F(BaseObjectStatesTest, SetUsabilityFlagMovesTheObjectOnAndOffTheLists) {
  CBaseObject* o = Make(Box);
  // Same coding as the movable field: 2 is yes, 1 is no, 0 falls back to the template. Being
  // usable also puts the object on the Update list.
  o->SetUsabilityFlag(2);
  EXPECT_TRUE(Manager->IsOnUsableList(o));
  EXPECT_TRUE(Manager->IsOnUpdateList(o));
  o->SetUsabilityFlag(1);
  EXPECT_FALSE(Manager->IsOnUsableList(o));
  EXPECT_FALSE(Manager->IsOnUpdateList(o));
  o->CurrentClass = " door ";
  o->OnStatus(0, -3, 0);
  o->SetUsabilityFlag(2);
  // Usability alone would take the object off both lists, as the call with 1 did above. The class
  // words are a second reason to stay on the Update list, so only the Usable membership goes.
  o->SetUsabilityFlag(0);
  EXPECT_FALSE(Manager->IsOnUsableList(o));
  EXPECT_TRUE(Manager->IsOnUpdateList(o)) << "its class words still need the update";
  // The field keeps the 0 set before, so a refused value neither is stored nor changes a choice
  // already made.
  o->SetUsabilityFlag(7);
  EXPECT_EQ(o->Object_usable, 0) << "a value outside the choices is refused";
}

// ---- selection, freezing, hiding

TEST_F(BaseObjectStatesTest, SelectionFollowsFreezingLayersAndGroupMembers) {
  CBaseObject* parent = Make(Box);
  CBaseObject* child = Make(Box, parent);
  CBaseObject* member = Make(Box, parent);
  // A group member is passed over when a selection spreads down from its parent.
  member->groupMember = 1;
  // Bit 1 selects, bit 4 toggles and bit 8 carries the action to the subtree.
  parent->Select(1 | 8);
  EXPECT_TRUE(parent->isSelected);
  EXPECT_TRUE(child->isSelected);
  EXPECT_FALSE(member->isSelected);
  EXPECT_TRUE(Near(child->displayColor, Vector(1, 1, 1, 1), 0));
  parent->Select(4 | 8);
  EXPECT_FALSE(child->isSelected) << "toggling keeps the subtree bit";
  EXPECT_TRUE(Near(child->displayColor, Box.Wireframe_color, 0));

  // The parent is unselected at this point, so on an object that is not frozen the toggle would
  // select it.
  parent->Freeze(true);
  parent->Select(4);
  EXPECT_FALSE(parent->isSelected) << "a frozen object toggles to unselected";
  EXPECT_TRUE(Near(parent->displayColor, Box.Wireframe_color, 0));
  child->Select(1);
  child->Freeze(true);
  EXPECT_FALSE(child->isSelected) << "freezing deselects";

  // The object's own Frozen switch stays untouched here; the frozen layer alone is enough to
  // refuse the selection.
  const int layer = Manager->AddLayer("Locked");
  Manager->SetLayerFrozen(layer, true);
  CBaseObject* onLayer = Make(Box);
  onLayer->Layer = layer;
  onLayer->Select(1);
  EXPECT_FALSE(onLayer->isSelected);
}

TEST_F(BaseObjectStatesTest, ShowingDeselectsUnlessTheLayerIsHidden) {
  CBaseObject* o = Make(Box);
  CBaseObject* child = Make(Box, o);
  o->Select(1);
  // The first argument is the new state, the second whether the children follow. Passing false
  // shows the object, and that drops its selection even though it was not hidden before.
  o->Hide(false, false);
  EXPECT_FALSE(o->isSelected);
  const int layer = Manager->AddLayer("Hidden");
  Manager->SetLayerHidden(layer, true);
  o->Layer = layer;
  o->Select(1);
  o->Hide(false, false);
  EXPECT_TRUE(o->isSelected);
  o->Hide(true, true);
  EXPECT_FALSE(o->isSelected);
  EXPECT_EQ(child->Hidden, 1);
  o->Enable(false, true);
  EXPECT_EQ(child->enabled, 0);
}

TEST_F(BaseObjectStatesTest, UpdatePropertiesWrapsAnglesAndTakesTheTemplateColour) {
  CBaseObject* o = Make(Box);
  // Written straight into the field, past the wrapping done by SetRotation, so UpdateProperties
  // has to put it right. Taking 360 off 1e30 again and again would never change the float, so such
  // a value needs a remainder; the test asks only that it lands in [0, 360).
  o->Rotation.Set(-90, 1e30f, std::numeric_limits<float>::quiet_NaN(), 1);
  o->Frozen = 1;
  o->isSelected = 1;
  o->UpdateProperties();
  EXPECT_EQ(o->Rotation.x, 270.0f);
  EXPECT_TRUE(o->Rotation.y >= 0 && o->Rotation.y < 360) << o->Rotation.y;
  EXPECT_EQ(o->Rotation.z, 0.0f) << "a non-finite angle becomes 0";
  EXPECT_FALSE(o->isSelected) << "a frozen object is deselected";
  EXPECT_TRUE(Near(o->displayColor, Box.Wireframe_color, 0));
  o->Rotation.Set(720, 359.5f, -720, 1);
  o->UpdateProperties();
  EXPECT_EQ(o->Rotation.x, 0.0f);
  EXPECT_EQ(o->Rotation.y, 359.5f);
  EXPECT_EQ(o->Rotation.z, 0.0f);
}

// ---- game start, activation, removal

TEST_F(BaseObjectStatesTest, StatusZeroRebuildsTheGameStateUnlessCarriedOver) {
  Box.Object_class = "door";
  Box.Object_targetable = 1;
  Box.Object_usable = 1;
  CBaseObject* o = Make(Box);
  o->Object_class_modifier = "locked #red";
  o->blend.channels[1].active = 1;
  o->fade.mode = 1;
  o->fade.state = 7;
  // Leftovers from an earlier game, set by hand so that each reset below has something to clear.
  o->nestingBusy[3] = 2;
  o->OnStatus(0, -3, 0);
  EXPECT_TRUE(Manager->IsOnUpdateList(o));
  // A last argument of 1 marks a carried-over object: its fade stays, and neither its class words
  // nor its list memberships are rebuilt. Only the nesting counters are cleared.
  o->OnStatus(0, 0, 1);
  EXPECT_EQ(o->nestingBusy[3], 0) << "cleared for carried-over objects too";
  EXPECT_EQ(o->fade.mode, 1);
  EXPECT_TRUE(o->CurrentClass.empty());
  EXPECT_FALSE(Manager->IsOnUsableList(o));

  // The class is built from the template's words first and the object's modifier after them:
  // "door" and "locked #red" give " door locked #red ".
  o->OnStatus(0, 0, 0);
  EXPECT_EQ(o->CurrentClass, " door locked #red ");
  EXPECT_FALSE(o->blend.channels[1].active);
  EXPECT_EQ(o->fade.mode, 0);
  EXPECT_EQ(o->fade.state, 1);
  EXPECT_EQ(o->fade.ratio, 1.0f);
  EXPECT_TRUE(Manager->IsOnUsableList(o));
  EXPECT_TRUE(Manager->IsOnTargetableList(o));
}

TEST_F(BaseObjectStatesTest, RemoveFromSceneLeavesTheListsAndActivationComesBack) {
  Box.Object_targetable = 1;
  CBaseObject* o = Make(Box);
  o->Object_usable = 2;
  auto* flag = new CFlagObject;
  Manager->GetScene()->AddChild(flag);
  // RemoveFromScene has to end the flight as well as the Fliers membership, so the object needs a
  // controller of its own here.
  o->flight = new CFlightController(o, nullptr, flag, 1.0f, false, nullptr, 0);
  Manager->AddObjectToFliersList(o);
  Manager->AddObjectToNoticeableList(o);
  Manager->AddObjectToVisibleList(o);
  Manager->AddObjectToUsableList(o);
  Manager->AddObjectToUpdateList(o);
  Manager->AddObjectToAnimatedList(o);
  Manager->AddObjectToTemporaryList(o);
  o->RemoveFromScene();
  EXPECT_EQ(o->flight, nullptr);
  EXPECT_FALSE(Manager->IsOnFliersList(o) || Manager->IsOnNoticeableList(o) ||
               Manager->IsOnVisibleList(o) || Manager->IsOnUsableList(o) ||
               Manager->IsOnUpdateList(o) || Manager->IsOnAnimatedList(o) ||
               Manager->IsOnTemporaryList(o));

  o->fade.mode = 1;
  // The removal left flight null, so a new controller is needed for the object to count as a flier
  // again. Usable comes back from the object's own setting and Targetable from the template's.
  o->flight = new CFlightController(o, nullptr, flag, 1.0f, false, nullptr, 0);
  o->ResetForActivation();
  EXPECT_EQ(o->fade.mode, 0);
  EXPECT_TRUE(Manager->IsOnUsableList(o));
  EXPECT_TRUE(Manager->IsOnTargetableList(o));
  EXPECT_TRUE(Manager->IsOnFliersList(o));
  EXPECT_FALSE(Manager->IsOnUpdateList(o)) << "saved with the object, not restored here";
}

TEST_F(BaseObjectStatesTest, TotalDisableReleasesTheStubAndAnswersTheUpdateMembership) {
  CBaseObject* o = Make(Box);
  o->soundStub = new CRecordingStub;
  // When disabling, the result tells whether the object was on the Update list before the call, so
  // a caller can know what it took away.
  EXPECT_FALSE(o->TotalDisable(true, false)) << "it was not on the Update list";
  EXPECT_EQ(o->soundStub, nullptr);
  EXPECT_EQ(gDepartures, std::vector<std::string>{"stub released"});
  EXPECT_TRUE(o->TotalDisable(false, false));
  EXPECT_FALSE(Manager->IsOnUpdateList(o)) << "it does not need the update";
  // Enabling puts an object on the Update list only if something needs the update; class words are
  // such a need. The disabling call after it then answers true, because the membership was there.
  o->CurrentClass = " lamp ";
  EXPECT_TRUE(o->TotalDisable(false, false));
  EXPECT_TRUE(Manager->IsOnUpdateList(o));
  EXPECT_TRUE(o->TotalDisable(true, false));
  EXPECT_FALSE(Manager->IsOnUpdateList(o));
}

// ---- visibility and drawing

class CDrawProbe : public CBaseObject {
 public:
  // Draw calls go into the same log as the GL calls recorded below, so one list shows how the two
  // interleave.
  void Draw(int pass) override { gCalls.push_back("Draw " + std::to_string(pass)); }
  void DrawShadow() override { gCalls.push_back("DrawShadow"); }
  static inline std::vector<std::string> gCalls;
  static inline std::vector<float> gMatrix;
};

// Puts recording entries in front of the GL for the matrix and naming calls.
class GLRecorder {
 public:
  // Copies the whole table before any entry is replaced, so the destructor can put back every one.
  // The lambdas capture nothing, which is why the log they write to is static.
  GLRecorder() : Saved(gGL) {
    CDrawProbe::gCalls.clear();
    gGL.PushMatrix = [] { CDrawProbe::gCalls.push_back("Push"); };
    gGL.PopMatrix = [] { CDrawProbe::gCalls.push_back("Pop"); };
    gGL.MultMatrixf = [](const GLfloat* m) {
      CDrawProbe::gCalls.push_back("Mult");
      // The sixteen floats are copied because the pointer need not outlive the call. They are
      // stored by columns, so 12 to 14 hold the translation and 0, 5 and 10 the diagonal.
      CDrawProbe::gMatrix.assign(m, m + 16);
    };
    gGL.LoadName = [](GLuint name) {
      CDrawProbe::gCalls.push_back("Name " + std::to_string(name));
    };
    // These entries do nothing and log nothing, which keeps colour and state calls out of the
    // expected lists.
    gGL.Color4f = [](GLfloat, GLfloat, GLfloat, GLfloat) {};
    gGL.Fogfv = [](GLenum, const GLfloat*) {};
    gGL.Enable = [](GLenum) {};
    gGL.Disable = [](GLenum) {};
    gGL.BlendFunc = [](GLenum, GLenum) {};
  }
  ~GLRecorder() { gGL = Saved; }

 private:
  sGLTable Saved;
};

TEST_F(BaseObjectStatesTest, RenderDrawsUnderTheWorldMatrixWithThePickingName) {
  auto* o = new CDrawProbe;
  Manager->AddObjectToScene(o, nullptr);
  o->Position.Set(100, 2, 300, 1);
  o->Scale.Set(2, 3, 4, 1);
  // Position and Scale were written directly, so the matrices have to be brought up to date before
  // drawing uses them.
  o->UpdateLocation();
  GLRecorder recorder;
  o->Render(10, false);
  // The name must be set before Draw for a picking hit to carry this object's id. The shadow comes
  // after Pop, outside the object's own matrix.
  const std::vector<std::string> expected = {"Push", "Mult", "Name " + std::to_string(o->id),
                                             "Draw 10", "Pop", "DrawShadow"};
  EXPECT_EQ(CDrawProbe::gCalls, expected);
  EXPECT_EQ(CDrawProbe::gMatrix[12], 100.0f);

  CDrawProbe::gCalls.clear();
  o->Render(3, true);
  EXPECT_TRUE(CDrawProbe::gCalls.empty()) << "prepared: nothing more to draw, no shadow in pass 3";

  // Only the scale (2, 3, 4) reaches the matrix: the diagonal has 2 and 4 at 0 and 10, and the
  // position's x of 100 is left out.
  o->scaleOnlyDrawing = 1;
  o->DrawTransformed(0);
  EXPECT_EQ(CDrawProbe::gMatrix[0], 2.0f);
  EXPECT_EQ(CDrawProbe::gMatrix[10], 4.0f);
  EXPECT_EQ(CDrawProbe::gMatrix[12], 0.0f) << "the scale alone";
}

TEST_F(BaseObjectStatesTest, SchematicMarkersSkipGroupMembersAndCollapsedBranches) {
  CBaseObject* top = Make(Box);
  CBaseObject* child = Make(Box, top);
  CBaseObject* member = Make(Box, top);
  member->groupMember = 1;
  CBaseObject* folded = Make(Box, child);
  CBaseObject* hiddenInFold = Make(Box, folded);
  // Collapsing hides what lies below, not the object itself, so folded still gets its marker and
  // only its child goes without.
  folded->Schematic_collapsed = 1;
  GLRecorder recorder;
  Root()->DrawSchematic();
  std::vector<std::string> expected;
  // Parents come before their children. The whole log is compared, so a marker for the group
  // member or the folded child would fail the test.
  for (CBaseObject* o : {top, child, folded}) expected.push_back("Name " + std::to_string(o->id));
  EXPECT_EQ(CDrawProbe::gCalls, expected) << hiddenInFold->Name << " stays folded";
}

TEST_F(BaseObjectStatesTest, VisibilityBySwitchesAndTheCameraDistance) {
  CBaseObject* o = Make(Box);
  o->Position.Set(100, 0, 100, 1);
  o->UpdateLocation();
  EXPECT_TRUE(o->IsVisible(0, 0));
  EXPECT_FALSE(o->IsVisible(11, 0));
  o->Hidden = 1;
  EXPECT_FALSE(o->IsVisible(0, 0));
  EXPECT_FALSE(o->IsVisibleIn(kView));
  o->Hidden = 0;
  o->Optimized = 1;
  EXPECT_FALSE(o->IsVisible(0, 0));
  o->Optimized = 0;
  const int layer = Manager->AddLayer("Off");
  Manager->SetLayerHidden(layer, true);
  o->Layer = layer;
  EXPECT_FALSE(o->IsVisible(0, 0));
  // Each switch is put back before the next check, so that one reason for being invisible cannot
  // mask another.
  o->Layer = 0;

  CCamera* savedCamera = gMainCamera;
  CCamera camera(64, 64);
  // The camera is 3 away in x, 4 in y and 0 in z. The stored distance is the square, 9 + 16 = 25,
  // not 5.
  camera.camPosition[0] = 103;
  camera.camPosition[1] = 4;
  camera.camPosition[2] = 100;
  gMainCamera = &camera;
  // A squared distance cannot be negative, so -1 shows whether the call wrote the field at all.
  o->cameraDistance = -1;
  EXPECT_TRUE(o->IsVisible(3, 0));
  EXPECT_EQ(o->cameraDistance, -1) << "only the main view measures";
  EXPECT_TRUE(o->IsVisible(10, 0));
  EXPECT_FLOAT_EQ(o->cameraDistance, 25.0f);
  o->cameraDistance = -1;
  EXPECT_TRUE(o->IsVisibleIn(kView));
  EXPECT_FLOAT_EQ(o->cameraDistance, 25.0f);
  // The global points at a camera on this stack frame, so it must be restored before the test
  // returns. The EXPECT checks above carry on after a failure, so this line is still reached.
  gMainCamera = savedCamera;
}

}  // namespace
