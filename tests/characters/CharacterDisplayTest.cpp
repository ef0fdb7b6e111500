// A character's display without drawing: the heading-only rotation, the characters-hidden
// filter, carried items and the carried character at their mounts, the jaw and the eyes, the
// animation-movement controller, and the debug lines with the path marks read under the path
// finder's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "mesh/MeshModel.h"
#include "mesh/ProceduralBone.h"
#include "mesh/TransformFunctions.h"
#include "navigation/PathCalculator.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "script/KindTemplates.h"
#include "world/WorldScriptFixture.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/objects/ItemObject.h"
#include "world/templates/ItemTemplate.h"

namespace {

using test_support::gLife;

// Rows 0 to 2 hold the axes and elements 12 to 14 the translation, which is where the tests look
// for positions.
const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

Matrix At(float x, float y, float z) {
  Matrix m = kIdentity;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

// Stands in for a real character: it draws nothing and notes its seeing and moving in gLife, so a
// test can tell which path a call took and how often.
class CDisplayProbe : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  void ResolveSee(bool) override { gLife.push_back(std::string(Name) + " see"); }
  void MoveToPosition(const Vector& position, int material, CBaseObject* platform,
                      int flags) override {
    gLife.push_back(std::string(Name) + " move");
    SetPosition(position);
    // The placing code and the controller work from CurrentMatrix, so it has to follow the
    // position here; otherwise they would start from the old place.
    CurrentMatrix = GetRenderMatrix();
  }
};

// Needs no file: Loaded is set by hand, and the objects it makes are probes bound back to it.
class CDisplayTemplate : public CBaseCharacterTemplate {
 public:
  explicit CDisplayTemplate(const char* name) : CBaseCharacterTemplate(-1, name, nullptr) {
    Loaded = 1;
  }
  CBaseObject* CreateObject() override {
    auto* object = new CDisplayProbe;
    object->BindTemplate(this);
    return object;
  }
};

class CBowTemplate : public test_support::CKindTemplate<CWeaponObject, CWeaponTemplate> {
 public:
  CBowTemplate() : CKindTemplate("Bow", "CWeaponObject") {}
};

// Points the two global settings at members of its own, so tests can change them freely, and keeps
// the probes it made for the tidying at the end.
class CharacterDisplayTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    SavedGlobals = gGlobalFeel;
    SavedDebug = gGameDebugFeel;
    gGlobalFeel = &Globals;
    gGameDebugFeel = &Debug;
    T = &Keep(new CDisplayTemplate("Walker"));
    gLife.clear();
  }
  // The mount pointers aim at matrices local to the test bodies, which are gone by now, so they
  // are cleared before the base class takes the scene down. The globals return to their old
  // targets before the members they point at are destroyed.
  void TearDown() override {
    for (CDisplayProbe* c : Made)
      for (Matrix*& marker : c->markerMatrices) marker = nullptr;
    if (gNRAEffects.IsAllocated()) gNRAEffects.Free();
    gRenderQueue.Invalidate();
    gGlobalFeel = SavedGlobals;
    gGameDebugFeel = SavedDebug;
    WorldScriptFixture::TearDown();
  }
  // The cast holds because this template makes probes alone. The move into place leaves a note in
  // gLife, so tests that compare notes clear them first.
  CDisplayProbe* Make(const char* name) {
    auto* c = static_cast<CDisplayProbe*>(Spawn(*T, name));
    c->MoveToPosition(Vector(4000, 10, 4000, 1), 0, nullptr, 0);
    c->UpdateLocation();
    Made.push_back(c);
    return c;
  }
  // Reading empties the list, so each check sees just the notes since the previous one.
  std::vector<std::string> Life() {
    std::vector<std::string> life = gLife;
    gLife.clear();
    return life;
  }

  CGlobalFeel Globals;
  CGameDebugFeel Debug;
  CGlobalFeel* SavedGlobals = nullptr;
  CGameDebugFeel* SavedDebug = nullptr;
  CDisplayTemplate* T = nullptr;
  std::vector<CDisplayProbe*> Made;
};

// ---- rotation

TEST_F(CharacterDisplayTest, RotationKeepsTheHeadingLowersTheMatrixAndIgnoresTheSameAgain) {
  CDisplayProbe* c = Make("walker");
  CDisplayProbe* player = Make("player");
  player->SetPlayerCharacter(true);
  c->DrawOffsetY = -0.3f;
  gLife.clear();
  c->SetRotation(Vector(0, 90, 180, 1));
  const Vector upsideDown = c->Rotation;
  // A different heading comes between the two spellings of 90 degrees. Without it the third call
  // could pass for the current rotation and be ignored, and nothing would be tested.
  c->SetRotation(Vector(10, 30, 20, 1));
  c->SetRotation(Vector(180, 90, 0, 1));
  EXPECT_EQ(upsideDown.y, c->Rotation.y);
  EXPECT_EQ(c->Rotation.x, 0);
  EXPECT_EQ(c->Rotation.y, 90);
  EXPECT_EQ(c->Rotation.z, 0);
  // The drawn matrix is lowered, 10 - 0.3 = 9.7, while Position.y stays 10.
  EXPECT_FLOAT_EQ(c->CurrentMatrix.m[13], 10 - 0.3f) << "drawn lower by DrawOffsetY";
  EXPECT_EQ(c->Position.y, 10) << "the position stays";
  EXPECT_EQ(Life(), (std::vector<std::string>{"walker see", "walker see", "walker see"}));
  c->SetRotation(Vector(0, 90, 0, 1));
  EXPECT_TRUE(Life().empty()) << "the current rotation again does nothing";
  // Headings are kept from 0 up to 360: -90 becomes 270.
  c->SetRotation(Vector(0, -90, 0, 1));
  EXPECT_EQ(c->Rotation.y, 270);
}

TEST_F(CharacterDisplayTest, TheHiddenCharactersFilterBitFailsTheVisibilityAndBoxTests) {
  CDisplayProbe* c = Make("walker");
  // With this set the character counts as visible even against a plain identity matrix, so a false
  // answer can come from the filter alone.
  c->Always_visible = 1;
  int32_t filter = 0;
  const int32_t* saved = CObjectManager::FilterFlags;
  // The manager's static pointer now aims at a local variable and must be put back before the test
  // returns.
  CObjectManager::FilterFlags = &filter;
  EXPECT_TRUE(c->IsVisibleIn(kIdentity));
  filter = 0x200;
  EXPECT_TRUE(c->IsVisibleIn(kIdentity)) << "another bit";
  // Bit 0 is the one that hides characters; 0x200 above left the answer unchanged.
  filter = 1;
  EXPECT_FALSE(c->IsVisible(10, 0));
  EXPECT_FALSE(c->IsVisibleIn(kIdentity));
  CObjectManager::FilterFlags = saved;
}

// ---- carried items and the carried character

TEST_F(CharacterDisplayTest, CarriedItemsFollowTheMountOfTheirPlace) {
  CDisplayProbe* c = Make("walker");
  c->DrawOffsetY = -0.5f;
  CBowTemplate& bowT = Keep(new CBowTemplate);
  auto* bow = static_cast<CWeaponObject*>(Manager->SpawnObjectByTemplate(&bowT, c));
  ASSERT_NE(bow, nullptr);
  // The item's place is in the character's frame, so the expected values stay small although the
  // character stands at 4000. The height is the mount's plus DrawOffsetY: 1 - 0.5 = 0.5 for the
  // hands and 1.5 - 0.5 = 1.0 for the back.
  Matrix left = At(-1, 1, 0), right = At(1, 1, 0), back = At(0, 1.5f, -0.2f);
  c->markerMatrices[SFXM_HAND_L] = &left;
  c->markerMatrices[SFXM_HAND_R] = &right;
  c->markerMatrices[SFXM_WEAP_B] = &back;
  struct sCase {
    int place;
    bool usesLeftHand;
    float x, y, z;
  };
  // Place 2 takes the hand named by Uses_left_hand. Places 3, 5 and 6 have fixed mounts: 5 stays
  // left with the switch off, and 6 stays right with it on.
  const sCase cases[] = {
      {2, true, -1, 0.5f, 0},  {2, false, 1, 0.5f, 0}, {3, false, 0, 1.0f, -0.2f},
      {5, false, -1, 0.5f, 0}, {6, true, 1, 0.5f, 0},
  };
  for (const sCase& k : cases) {
    // Moved far off before each case, so a result left over from the previous one cannot pass.
    bow->SetPosition(Vector(9, 9, 9, 1));
    bow->CarryPlace = k.place;
    bowT.Uses_left_hand = k.usesLeftHand;
    c->PlaceCarriedItems();
    EXPECT_NEAR(bow->Position.x, k.x, 1e-5) << k.place << k.usesLeftHand;
    EXPECT_NEAR(bow->Position.y, k.y, 1e-5) << k.place << k.usesLeftHand;
    EXPECT_NEAR(bow->Position.z, k.z, 1e-5) << k.place << k.usesLeftHand;
  }
  // A place that shows nothing is not touched; a missing mount is the identity, raised.
  bow->SetPosition(Vector(9, 9, 9, 1));
  bow->CarryPlace = 1;
  c->PlaceCarriedItems();
  EXPECT_EQ(bow->Position.x, 9);
  // With no mount the identity stands in, leaving just the offset: y is 0 - 0.5.
  c->markerMatrices[SFXM_WEAP_B] = nullptr;
  bow->CarryPlace = 3;
  c->PlaceCarriedItems();
  EXPECT_NEAR(bow->Position.x, 0, 1e-6);
  EXPECT_NEAR(bow->Position.y, -0.5f, 1e-6);
}

TEST_F(CharacterDisplayTest, ACarriedCharacterFollowsItsCarriersMountWithTheOffsetAndAngles) {
  CDisplayProbe* carrier = Make("carrier");
  CDisplayProbe* carried = Make("carried");
  // A turned carrier shows whether the offset and the angle are applied in its frame: the heading
  // must come out as 90 + 30 = 120 and the height as 10 + 2 = 12.
  carrier->SetRotation(Vector(0, 90, 0, 1));
  Matrix hand = At(0, 2, 0);
  carrier->markerMatrices[SFXM_HAND_R] = &hand;
  carrier->SetCarriedCharacter(carried, SFXM_HAND_R, CVector3(1, 0, 0), CVector3(0, 30, 0));
  gLife.clear();
  carrier->PlaceCarriedCharacter();
  // The offset turns with the carrier: x of the carrier's frame points along its heading.
  const Matrix expected = [&] {
    // The expected place is built apart from the code under test: the mount's world matrix times
    // one made from the same offset and angles.
    Matrix offset, out;
    offset.BuildLocationMatrix(Vector(1, 0, 0, 1), Vector(0, 30, 0, 1), Vector(1, 1, 1, 1));
    out.Mult(carrier->GetMarkerMatrix(SFXM_HAND_R), offset);
    return out;
  }();
  EXPECT_NEAR(carried->Position.x, expected.m[12], 1e-3);
  EXPECT_NEAR(carried->Position.y, 12, 1e-3);
  EXPECT_NEAR(carried->Position.z, expected.m[14], 1e-3);
  EXPECT_NEAR(carried->Rotation.y, 120, 1e-3);
  EXPECT_EQ(Life(), (std::vector<std::string>{"carried move"})) << "through MoveToPosition";

  // A mount posed flat: the carried character keeps its heading, and nothing turns NaN.
  Matrix flat = At(0, 3, 0);
  // Zeroes the axes but keeps the translation. No direction can be read from such a mount, so the
  // heading stays 120, while the height still follows to 10 + 3 = 13.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) flat.m[row * 4 + column] = 0;
  carrier->markerMatrices[SFXM_HAND_R] = &flat;
  carrier->PlaceCarriedCharacter();
  EXPECT_NEAR(carried->Rotation.y, 120, 1e-3);
  EXPECT_TRUE(std::isfinite(carried->Position.x));
  EXPECT_NEAR(carried->Position.y, 13, 1e-3);
  // Breaks the link between the two characters before the fixture takes them down.
  carrier->SetCarriedCharacter(nullptr, 0, CVector3(0, 0, 0), CVector3(0, 0, 0));
}

// ---- jaw and eyes

TEST_F(CharacterDisplayTest, TheJawBlendsFromRestToOpenAlongTheShorterArc) {
  sAnimPoseEntry rest, open;
  // Each part differs between the poses, so the half blend can be checked by hand: translation (1
  // + 3) / 2 = 2 and scale (1 + 2) / 2 = 1.5.
  rest.translation[1] = 1;
  open.translation[1] = 3;
  open.scale[0] = 2;
  EulerToQuaternion(open.rotation, 90, 0, 0);
  const sAnimPoseEntry closed = CBaseCharacterObject::BlendJawPose(rest, open, 0);
  const sAnimPoseEntry wide = CBaseCharacterObject::BlendJawPose(rest, open, 1);
  const sAnimPoseEntry half = CBaseCharacterObject::BlendJawPose(rest, open, 0.5f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(closed.rotation[i], rest.rotation[i], 1e-6);
    EXPECT_NEAR(wide.rotation[i], open.rotation[i], 1e-6);
  }
  EXPECT_FLOAT_EQ(half.translation[1], 2);
  EXPECT_FLOAT_EQ(half.scale[0], 1.5f);
  float midway[4];
  // For a 90 degree turn the quaternions' cosine is about 0.71, so the blend follows the arc to 45
  // degrees. A plain average would give a w of about 0.854 in place of 0.924.
  EulerToQuaternion(midway, 45, 0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(half.rotation[i], midway[i], 1e-5) << "slerp";
  // Nearly equal (cosine above 0.9): linear, not renormalised.
  EulerToQuaternion(open.rotation, 20, 0, 0);
  const sAnimPoseEntry near = CBaseCharacterObject::BlendJawPose(rest, open, 0.5f);
  // At 20 degrees the cosine is about 0.985, above the limit, so the result is the bare average of
  // the components.
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(near.rotation[i], (rest.rotation[i] + open.rotation[i]) / 2, 1e-6);
}

TEST_F(CharacterDisplayTest, TheTalkValueAndTheEyeAnglesReachTheModelsBones) {
  CMeshModel& model = *T->GetMainModel();
  model.nodes.resize(1);
  // Other names are marked absent, leaving the jaw and the eyes on the model's single node. This
  // must come before the procedural bones are created from these names.
  for (int& n : model.namedNodes) n = -1;
  model.namedNodes[NODE_JAW_UP] = model.namedNodes[NODE_JAW_DOWN] = 0;
  model.namedNodes[NODE_EYE_L] = model.namedNodes[NODE_EYE_R] = 0;
  model.CreateProceduralBones();
  // The two keys are the rest and the open pose. The bone carries the difference from rest, so a
  // fully open jaw is moved by 0.065 - 0.06 = 0.005.
  T->dialogBoneKeys[0].translation[1] = 0.06f;
  T->dialogBoneKeys[1].translation[1] = 0.065f;
  EulerToQuaternion(T->dialogBoneKeys[1].rotation, 30, 0, 0);
  CDisplayProbe* c = Make("talker");

  c->SetDialogTalkValue(0);
  c->ComputePose(false);
  // The bones belong to the template's model, not to the character, and hold the values of the
  // last ComputePose; the reference therefore shows the new ones after the next call.
  const CProceduralBone& jaw = *model.proceduralBones[PROC_JAWS_UP];
  EXPECT_NEAR(jaw.angleX, 0, 1e-4) << "the rest pose: no offset";
  EXPECT_NEAR(jaw.translation[1], 0, 1e-6);
  c->SetDialogTalkValue(1);
  c->ComputePose(false);
  sAnimPoseEntry opened;
  jaw.Evaluate(opened, 0);
  const float* q = T->dialogBoneKeys[1].rotation;
  const float dot = opened.rotation[0] * q[0] + opened.rotation[1] * q[1] +
                    opened.rotation[2] * q[2] + opened.rotation[3] * q[3];
  // A quaternion and its negative are the same rotation, so the absolute value of the product is
  // compared with 1.
  EXPECT_NEAR(std::fabs(dot), 1, 1e-5) << "the open pose";
  EXPECT_NEAR(jaw.translation[1], 0.005f, 1e-6);

  Globals.Eyes_horizontal_rotate_angle = 50;
  Globals.Eyes_vertical_rotate_angle = 40;
  T->Use_global_eyes_rotate_angle = 1;
  // The arguments are shares of the largest angles: 1 * 50 = 50 across and 0.5 * 40 = 20 up or
  // down.
  c->SetEyeAngles(1, 0.5f);
  EXPECT_FLOAT_EQ(c->EyeAngles[0], 50);
  EXPECT_FLOAT_EQ(c->EyeAngles[1], 20);
  c->ComputePose(false);
  // The horizontal angle turns the bone about y and the vertical one about x; each eye gives one
  // of the two checks.
  EXPECT_FLOAT_EQ(model.proceduralBones[PROC_LEFT_EYE]->angleY, 50);
  EXPECT_FLOAT_EQ(model.proceduralBones[PROC_RIGHT_EYE]->angleX, 20);
  // The template's own angles unless the global ones are asked for.
  T->Use_global_eyes_rotate_angle = 0;
  T->Eyes_horizontal_rotate_angle = 10;
  T->Eyes_vertical_rotate_angle = 4;
  // The same shares now give 1 * 10 = 10 and 0.5 * 4 = 2.
  c->SetEyeAngles(1, 0.5f);
  EXPECT_FLOAT_EQ(c->EyeAngles[0], 10);
  EXPECT_FLOAT_EQ(c->EyeAngles[1], 2);
}

// ---- the animation-movement controller

TEST_F(CharacterDisplayTest, TheControllerLogsItsStartAndPutsTheCharacterWhereTheAnimationLeftIt) {
  CDisplayProbe* c = Make("ferryman");
  Matrix origin = At(0, 0, 0);
  c->markerMatrices[SFXM_ORIGIN] = &origin;
  Lines();
  Life();
  c->StopAnimationMovementController();
  EXPECT_TRUE(Lines().empty()) << "stopping while off prints nothing";
  EXPECT_TRUE(Life().empty()) << "and moves nothing";
  // Cleared first, so that finding it set afterwards is the work of the start.
  c->AtRest = false;
  c->StartAnimationMovementController();
  EXPECT_TRUE(c->AnimationMovementControllerOn);
  EXPECT_TRUE(c->AtRest);
  EXPECT_EQ(c->ControllerStartMatrix.m[12], 4000);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "ferryman: SAMC started 4000.000000 10.000000 4000.000000"}));

  // The origin mount's matrices of the animation's end: turned, pitched and mirrored.
  struct sCase {
    const char* name;
    Vector rotation;
    Vector scale;
    float heading;
  };
  // Pitch must not leak into the heading: 30 degrees of it gives 0 alone and leaves 90 untouched
  // when both are present.
  const sCase cases[] = {
      {"yaw 90", Vector(0, 90, 0, 1), Vector(1, 1, 1, 1), 90},
      {"pitch 30", Vector(30, 0, 0, 1), Vector(1, 1, 1, 1), 0},
      {"yaw 90 pitch 30", Vector(30, 90, 0, 1), Vector(1, 1, 1, 1), 90},
      // The mirroring is taken out of the third axis: the first one points back.
      {"mirrored", Vector(0, 90, 0, 1), Vector(-1, 1, 1, 1), 270},
  };
  for (const sCase& k : cases) {
    // The previous case moved and turned the character, so both are put back, giving the cases one
    // common start.
    c->SetRotation(Vector(0, 0, 0, 1));
    c->MoveToPosition(Vector(4000, 10, 4000, 1), 0, nullptr, 0);
    // The flag is set directly, not through the start call, so no start line is logged.
    c->AnimationMovementControllerOn = true;
    origin.BuildLocationMatrix(Vector(2, 0, 3, 1), k.rotation, k.scale);
    Matrix world;
    // Taken before the stop, which moves the character and so changes the matrix that the expected
    // place depends on.
    world.Mult(c->CurrentMatrix, origin);
    c->StopAnimationMovementController();
    EXPECT_FALSE(c->AnimationMovementControllerOn) << k.name;
    EXPECT_NEAR(c->Position.x, world.m[12], 1e-3) << k.name;
    // The character is put one unit above the point where the animation left its origin mount.
    EXPECT_NEAR(c->Position.y, world.m[13] + 1.0f, 1e-3) << k.name;
    EXPECT_NEAR(c->Position.z, world.m[14], 1e-3) << k.name;
    EXPECT_NEAR(c->Rotation.y, k.heading, 1e-3) << k.name;
    EXPECT_EQ(Lines().back(), "ferryman: SAMC stopped ") << k.name;
  }

  // A degenerate origin row keeps the heading; the move still comes, with no NaN.
  c->SetRotation(Vector(0, 45, 0, 1));
  c->AnimationMovementControllerOn = true;
  origin = At(1, 0, 1);
  // A row of zeros has no direction to turn into a heading, so the 45 degrees set above must
  // survive the stop.
  origin.m[4] = origin.m[5] = origin.m[6] = 0;
  c->StopAnimationMovementController();
  EXPECT_EQ(c->Rotation.y, 45);
  EXPECT_TRUE(std::isfinite(c->Position.x));
}

TEST_F(CharacterDisplayTest, AnAnimationStartWithFlagTwoRestartsARunningController) {
  CDisplayProbe* c = Make("ferryman");
  Matrix origin = At(0, 0, 0);
  c->markerMatrices[SFXM_ORIGIN] = &origin;
  // Played while the controller is off; whatever it logs is dropped by the next line.
  c->PlayAnimation(-1, CGameTime(), 2, 0, 3, nullptr);
  Lines();
  c->StartAnimationMovementController();
  c->PlayAnimation(-1, CGameTime(), 1, 0, 3, nullptr);
  EXPECT_EQ(Lines().size(), 1u) << "flag 2 alone restarts";
  // The flags are bits, so 3 contains the 2 and restarts the controller, whereas 1 before it did
  // not. The stop is logged before the new start.
  c->PlayAnimation(-1, CGameTime(), 3, 0, 3, nullptr);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ferryman: SAMC stopped ");
  EXPECT_EQ(lines[1].rfind("ferryman: SAMC started ", 0), 0u);
  EXPECT_TRUE(c->AnimationMovementControllerOn);
}

// ---- the debug display

TEST_F(CharacterDisplayTest, TheDebugSwitchesSendTheirLinesToTheDebugPool) {
  gNRAEffects.Allocate(4000, 64);
  CDisplayProbe* c = Make("walker");
  c->UpdateTileBox();
  c->TileForm = c->GetTileFormV(CVector3(c->Position));
  c->PathPoints.Add(CVector3(4000, 10, 4000));
  c->PathPoints.Add(CVector3(4010, 10, 4000));
  c->PathPoints.Add(CVector3(4010, 10, 4010));
  // The waypoint splits the path at its middle point, which belongs to both strips: points 0 and 1
  // are one strip, 1 and 2 the other.
  c->WaypointIndex = 1;
  c->DrawDebug();
  EXPECT_EQ(gNRAEffects.Cursor(), 0) << "every switch off";
  Debug.Display_tile_forms = 1;
  c->DrawDebug();
  // Each edge is a line of two vertices, 12 * 2 = 24.
  EXPECT_EQ(gNRAEffects.Cursor(), 24) << "the tile form's twelve edges";
  // The cursor is not reset between the calls, so the next check holds the 24 from before, another
  // 24 for the box, 4 for the strips and 12 for the crosses, 64 in all.
  Debug.Display_paths = 1;
  c->DrawDebug();
  // Two strips (2 and 2 points), two end crosses (6 each), the box again.
  EXPECT_EQ(gNRAEffects.Cursor(), 24 + 24 + 2 + 2 + 12);
  const int before = gNRAEffects.Cursor();
  c->Dead = 1;
  c->DrawDebug();
  EXPECT_EQ(gNRAEffects.Cursor(), before) << "the dead show nothing";
}

TEST_F(CharacterDisplayTest, PathMarksAreReadUnderTheLockWhileThePathFinderWritesThem) {
  gNRAEffects.Allocate(CNRAEffects::kMaxVertices, 64);
  CDisplayProbe* c = Make("walker");
  CPathCalculator calculator;
  // The display reaches the lock through this pointer. The calculator is a local of the test, so
  // the pointer is cleared at the end.
  c->PathCalculator = &calculator;
  Debug.Display_paths_marks = 1;
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  // The path finder's side: the display copy of the search cells refreshed after each slice.
  std::thread finder([&] {
    for (int round = 0; !stop.load(); ++round) {
      // Held over both the clearing and the refilling, so a reader that takes the same lock cannot
      // meet a half-filled list or one whose storage is being changed.
      std::lock_guard<std::mutex> guard(calculator.GetCellsLock());
      c->SearchCells.Clear();
      // The number of cells runs from 1 to 7 and starts over, so the list keeps changing size
      // under the reader.
      for (int i = 0; i < 1 + round % 7; ++i)
        c->SearchCells.Add(COctElement(800 + i, 1026, 800));
      ++rounds;
    }
  });
  while (rounds.load() == 0) std::this_thread::yield();
  for (int frame = 0; frame < 200; ++frame) {
    // Makes the cursor count this frame alone; without it the crosses of earlier frames would add
    // up and break the upper bound.
    gNRAEffects.ResetFrame();
    c->DrawDebug();
    // A cross takes six vertices, so seven cells give at most 42.
    const int crosses = gNRAEffects.Cursor() / 6;
    EXPECT_GE(crosses, 0);
    EXPECT_LE(crosses, 7);
  }
  stop = true;
  // The thread uses locals by reference and must end before they do; a std::thread destroyed while
  // still joinable would also terminate the program.
  finder.join();
  gNRAEffects.ResetFrame();
  c->DrawDebug();
  // Every round leaves at least one cell behind, so the drawing after the thread has ended must
  // show something.
  EXPECT_GT(gNRAEffects.Cursor(), 0);
  c->PathCalculator = nullptr;
}

}  // namespace
