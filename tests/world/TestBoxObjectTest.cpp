// Trigger boxes and spheres: their shapes, the events a step across them raises and on whom, the
// action sphere's dialog start, their filing in the terrain's blocks, sector boxes, scaling and
// the editor's face handles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ProgressScheme.h"
#include "terrain/Terrain.h"
#include "world/manager/WorldDialogs.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::CFileTemplate;
using test_support::CProbeCharacter;
using test_support::CProbeTemplate;
using test_support::gLife;
using test_support::NameForScripts;

// Builds a small world with one player and one other character, then steps them across trigger
// shapes by hand and reads back what was raised. The Lua classes set up here record their enter
// and exit calls; the records gather in gLife, and Events() hands them out and empties the list,
// so a test sees just what happened since its last look. Positions given to NewBox are in the
// parent's frame when there is a parent, otherwise in the world's. Filing in the terrain blocks
// depends on Start() having run on the box.
class TestBoxes : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    // The two templates are of different classes, so both are cast to the base pointer to give the
    // list one element type. Both get the same Lua class, which is why boxes and spheres answer
    // through Gate.
    for (CBaseTemplate* t : {static_cast<CBaseTemplate*>(&BoxT), static_cast<CBaseTemplate*>(&SphereT)}) {
      t->SetDefaults();
      t->LUA_class = "Gate";
      Keep(t);
    }
    // Gate has both handlers, while Probe and Walker have OnEnter alone. Each record begins with
    // self.Name, so the text shows which object received the event and not merely which box was
    // crossed.
    gLua.DoString(
        "Gate = {} Walker = {} Probe = {}"
        " function Gate:GameStart() end"
        " function Gate:OnEnter(o) Record(self.Name .. ' enter ' .. o.Name) end"
        " function Gate:OnExit(o) Record(self.Name .. ' exit ' .. o.Name) end"
        " function Probe:OnEnter(o) Record(self.Name .. ' enter ' .. o.Name) end"
        " function Walker:OnEnter(o) Record(self.Name .. ' enter ' .. o.Name) end");
    Player = Character("player");
    // This flag is the difference between the two characters that the player-only check of a box
    // looks at.
    Player->SetPlayerCharacter(true);
    Stranger = Character("stranger");
    // Drops what spawning the characters recorded, so that the first Events() of a test starts
    // from nothing.
    gLife.clear();
  }
  void TearDown() override {
    // The dialog test points this global at a local object that is gone once the test body ends,
    // so the saved pointer goes back before the base class takes the world down.
    gWorldDialogs = SavedDialogs;
    WorldScriptFixture::TearDown();
  }

  // The cast is unchecked: T must be the class that the given template spawns, so SphereT needs
  // CTestSphereObject spelled out. The position is set after the object has its parent and
  // therefore counts from the parent: At(40, 0, 0) under a box means 40 along that box's own x
  // axis.
  template <class T = CTestBoxObject>
  T* NewBox(CBaseTemplate& t, const char* name, const Vector& at, CBaseObject* parent = nullptr) {
    auto* box = static_cast<T*>(Manager->SpawnObjectByTemplate(&t, parent));
    std::snprintf(box->Name, sizeof box->Name, "%s", name);
    box->SetPosition(at);
    NameForScripts(box);
    return box;
  }
  CProbeCharacter* Character(const char* name) {
    auto* c = static_cast<CProbeCharacter*>(Manager->SpawnObjectByTemplate(&WalkerT, nullptr));
    std::snprintf(c->Name, sizeof c->Name, "%s", name);
    NameForScripts(c);
    return c;
  }
  // The game start's step of a box: status 0, not carried over.
  static void Start(CTestBoxObject* box) { box->OnStatus(0, 0, 0); }
  static Vector At(float x, float y, float z) { return Vector(x, y, z, 1); }
  // Compares exactly, without a tolerance, so it suits values that are stored as given and not
  // those that went through a matrix.
  static bool Same(const CVector3& a, const CVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }

  // Reading empties gLife, so a second call without a new event returns an empty list. Status
  // records are dropped because Start() and the world raise them beside the events under test.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const std::string& e : gLife)
      if (e.find(" status ") == std::string::npos) events.push_back(e);
    gLife.clear();
    return events;
  }

  // Which block slots list the box, as (x, z) pairs.
  std::vector<std::pair<int, int>> Slots(const CTestBoxObject* box) {
    // The x loop is the outer one, so the pairs come out sorted by x and then z; expected lists
    // have to be written in that order.
    std::vector<std::pair<int, int>> slots;
    for (int x = 0; x < CTerrain::kGridSize; ++x)
      for (int z = 0; z < CTerrain::kGridSize; ++z)
        if (Manager->Terrain->GetBlockSlot(x, z)->HasObject(box)) slots.emplace_back(x, z);
    return slots;
  }

  CTestBoxTemplate& BoxT = *new CTestBoxTemplate(-1, "GateT", nullptr);
  CTestSphereTemplate& SphereT = *new CTestSphereTemplate(-1, "RingT", nullptr);
  CFileTemplate<CProbeCharacter>& WalkerT =
      Keep(new CFileTemplate<CProbeCharacter>("WalkerT", nullptr, 0, "Walker"));
  CProbeTemplate& HolderT = Keep(new CProbeTemplate("HolderT"));
  CProbeCharacter* Player = nullptr;
  // Taken when the fixture is constructed, before a test can replace the global.
  CWorldDialogs* SavedDialogs = gWorldDialogs;
  CProbeCharacter* Stranger = nullptr;
};

TEST_F(TestBoxes, FacesAreOutsideAndIntegratedChildrenWidenTheVolume) {
  // 20 x 10 x 20 around (1000, 0, 1000), turned a quarter about y.
  auto* box = NewBox(BoxT, "gate", At(1000, 0, 1000));
  box->SetRotation(Vector(0, 90, 0, 1));
  auto* sphere = NewBox<CTestSphereObject>(SphereT, "ring", At(2000, 0, 2000));
  const struct {
    CTestBoxObject* shape;
    CVector3 local;
    bool in;
  } cases[] = {
      {box, {9.9f, 4.9f, -9.9f}, true},  {box, {10, 0, 0}, false},     {box, {0, 5, 0}, false},
      {box, {0, 0, -10}, false},         {sphere, {19.9f, 0, 0}, true}, {sphere, {12, 0, 16}, false},
      {sphere, {0, -20, 0}, false},
  };
  // The sphere case (12, 0, 16) lies exactly on the surface: 144 + 256 is 400, the square of the
  // radius 20. Like a point on a box face, it counts as outside.
  for (const auto& c : cases) {
    EXPECT_EQ(c.shape->In(c.local), c.in) << c.shape->Name << " " << c.local.x << " " << c.local.z;
    // Out has to be the exact opposite of In on the surface too, so no point is both or neither.
    EXPECT_EQ(c.shape->Out(c.local), !c.in);
  }
  // After the quarter turn 9 units off the centre along world z is inside, 11 along world x not.
  EXPECT_TRUE(box->IsInsideV(At(1000, 0, 1009)));
  EXPECT_FALSE(box->IsInsideV(At(1011, 0, 1000)));

  // A child box 40 further along local x widens the gate.
  auto* wing = NewBox(BoxT, "wing", At(40, 0, 0), box);
  // The translation of the render matrix is the wing's centre in the world. Reading it here avoids
  // working out which way the parent's quarter turn sends local x.
  const Vector inWing = wing->renderMatrix[3];
  EXPECT_TRUE(box->IsInsideV(inWing));
  // In takes a point in the box's own frame and tests its own shape alone, hence the inverse
  // matrix. IsInsideV takes a world point and also asks the integrated children, so the two
  // disagree here.
  EXPECT_FALSE(box->In(CVector3(box->inverseRenderMatrix * inWing)));
  Player->SetPosition(inWing);
  EXPECT_TRUE(box->IsInside(Player));
  wing->Integrate_with_parent = 0;
  EXPECT_FALSE(box->IsInsideV(inWing)) << "only integrated children count";
}

TEST_F(TestBoxes, CrossingTheSurfaceRaisesEnterOrExitOnTheReceiver) {
  auto* box = NewBox(BoxT, "gate", At(1000, 0, 1000));
  auto* wing = NewBox(BoxT, "wing", At(30, 0, 0), box);  // x 1020 to 1040, touching the gate
  // With a size of 20 the gate runs from x 990 to 1010, which puts 980 outside, 1010 exactly on a
  // face and 1060 past both shapes.
  Start(box);
  Start(wing);
  const Vector outside = At(980, 0, 1000), inside = At(1000, 0, 1000), face = At(1010, 0, 1000);
  const Vector beyond = At(1060, 0, 1000), inWing = At(1030, 0, 1000);
  const struct {
    CTestBoxObject* box;
    CBaseObject* walker;
    Vector from, to;
    const char* event;  // none when empty
  } cases[] = {
      {box, Player, outside, inside, "gate enter player"},
      {box, Player, inside, outside, "gate exit player"},
      {box, Player, inside, face, "gate exit player"},  // a face is outside
      {box, Player, outside, beyond, ""},               // across, but outside at both ends
      {box, Player, inside, At(1005, 0, 1000), ""},
      {box, Player, outside, inWing, "gate enter player"},  // the wing counts as the gate
      {box, Player, inside, inWing, ""},
      {wing, Player, beyond, inWing, ""},  // an integrated child raises nothing itself
      {box, Stranger, outside, inside, ""},
  };
  // The two given points decide the outcome, not where the walker stands or what was raised
  // before. The third case shows it: a second exit follows the first with no enter in between.
  for (const auto& c : cases) {
    c.box->TestMovement(c.walker, c.from, c.to);
    // An empty text has to become an empty list; a list holding one empty string would not equal
    // it.
    const std::vector<std::string> expected =
        *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{};
    EXPECT_EQ(Events(), expected) << c.box->Name << " " << c.from.x << " -> " << c.to.x;
  }
  EXPECT_FALSE(box->TestMovement(Stranger, outside, inside)) << "the player alone counts";
  // With the check off, the very step that the stranger just made in silence raises the event.
  box->Check_for_player_only = 0;
  box->TestMovement(Stranger, outside, inside);
  EXPECT_EQ(Events(), std::vector<std::string>{"gate enter stranger"});
  // An empty handler name silences that one direction. The two steps below cross in and out, yet
  // leave a single record, because the exit handler keeps its name.
  box->Enter_event_handler.clear();
  box->TestMovement(Player, outside, inside);
  box->TestMovement(Player, inside, outside);
  EXPECT_EQ(Events(), std::vector<std::string>{"gate exit player"}) << "no enter handler";
}

TEST_F(TestBoxes, EventsGoToTheOutermostBoxTheHolderOrNoOne) {
  CBaseObject* holder = Spawn(HolderT, "holder");
  NameForScripts(holder);
  auto* alone = NewBox(BoxT, "alone", At(1000, 0, 1000));
  auto* outer = NewBox(BoxT, "outer", At(2000, 0, 2000));
  // Each of the nested boxes is integrated with its parent, so the search for a receiver climbs
  // from inner through middle and stops at outer, which has no box above it.
  auto* middle = NewBox(BoxT, "middle", At(0, 0, 0), outer);
  auto* inner = NewBox(BoxT, "inner", At(0, 0, 0), middle);
  holder->SetPosition(At(3000, 0, 3000));
  auto* held = NewBox(BoxT, "held", At(0, 0, 0), holder);
  // The parent is no box, so it is this flag that makes the holder the receiver.
  held->Send_events_to_parent_object = 1;
  auto* deaf = NewBox(BoxT, "deaf", At(4000, 0, 4000));
  // This box differs from the one named alone just in this flag. Without integration and without a
  // parent to send to, there is no receiver, while alone receives its own events.
  deaf->Integrate_with_parent = 0;
  for (CTestBoxObject* b : {alone, outer, middle, inner, held, deaf}) Start(b);
  EXPECT_EQ(alone->GetReceiver(), alone);
  EXPECT_EQ(inner->GetReceiver(), outer);
  EXPECT_EQ(middle->GetReceiver(), outer);
  EXPECT_EQ(held->GetReceiver(), holder);
  EXPECT_EQ(deaf->GetReceiver(), nullptr);

  // The held box reaches from 2990 to 3010, so the step starts on a face, which counts as outside,
  // and ends at the centre. That makes it an enter.
  held->TestMovement(Player, At(2990, 0, 3000), At(3000, 0, 3000));
  EXPECT_EQ(Events(), std::vector<std::string>{"holder enter player"});
  deaf->TestMovement(Player, At(3990, 0, 4000), At(4000, 0, 4000));
  EXPECT_TRUE(Events().empty());

  // The holder goes alone; the box stays and must not call it.
  held->ChangeParent(nullptr);
  delete holder;
  // The flag to send to the parent is still set, so the receiver becomes null and not the box
  // itself.
  EXPECT_EQ(held->GetReceiver(), nullptr);
  held->TestMovement(Player, At(2990, 0, 3000), At(3000, 0, 3000));
  EXPECT_TRUE(Events().empty());
}

TEST_F(TestBoxes, TheFirstActionSphereOpensTheOwnersDialogsBeforeTheEnterEvent) {
  CProbeCharacter* owner = Character("ferryman");
  owner->SetPosition(At(1000, 0, 1000));
  auto* sphere = NewBox<CTestSphereObject>(SphereT, "SYS_range", At(0, 0, 0), owner);
  // The size's x of 10 is the sphere's radius, and the owner is passed as the one to be told,
  // which is why the record below names the ferryman and not the sphere.
  sphere->Setup("OnEnter", "", false, Vector(10, 0, 0, 1), owner);
  owner->ActionSpheres[0] = sphere;
  // The dialogs record the start requests they see.
  struct CDialogsProbe : CWorldDialogs {
    bool StartDialog(const char* name, CBaseObject*, int mask, const char*,
                     const CGameTime&) override {
      gLife.push_back(std::string("dialog ") + name + " " + std::to_string(mask));
      // Answering that no dialog started must not hold back the enter event: the expectation below
      // still finds it after the request.
      return false;
    }
    void Update(const CGameTime&) override {}
    void ObjectNotified(const CBaseObject*, const eventtype&) override {}
    void ReplaceParticipant(CBaseObject*, CBaseObject*) override {}
    bool IsParticipant(const CBaseObject*) const override { return false; }
    void RemoveParticipant(const CBaseObject*) override {}
    bool IsDialogRunning() const override { return false; }
  } probe;
  gWorldDialogs = &probe;
  // Positions are the owner's, untransformed: the player stands at (1000, 0, 1008).
  Player->SetPosition(At(1000, 0, 1008));
  // Here the sphere moves and the walker stands still, so the points are the sphere's centre
  // before and after. The distance to the player falls from 1008 - 990 = 18 to 1008 - 1000 = 8,
  // which crosses the radius of 10 inwards.
  sphere->TestMovementAround(Player, At(1000, 0, 990), At(1000, 0, 1000));
  EXPECT_EQ(Events(), (std::vector<std::string>{"dialog ferryman 1", "ferryman enter player"}));
  owner->ActionSpheres[0] = nullptr;
  // The same sphere in the second slot still raises its event; the slot index alone decides
  // whether dialogs are asked for.
  owner->ActionSpheres[1] = sphere;
  sphere->TestMovementAround(Player, At(1000, 0, 990), At(1000, 0, 1000));
  EXPECT_EQ(Events(), std::vector<std::string>{"ferryman enter player"}) << "sphere 1 starts none";
  EXPECT_TRUE(sphere->IsActionSphereOf(1));
  // An index of -1 accepts the sphere in whichever slot it is found, here slot 1.
  EXPECT_TRUE(sphere->IsActionSphereOf(-1));
  EXPECT_FALSE(sphere->IsActionSphereOf(0));
}

TEST_F(TestBoxes, StaticBoxesAreFiledInTheBlocksTheySpanMoveableOnesInNone) {
  // The expected pairs fit blocks 160 units wide: x 150 and 170 fall into blocks 0 and 1, while z
  // 390 and 410 both fall into block 2.
  auto* box = NewBox(BoxT, "gate", At(160, 0, 400));  // x 150 to 170, z 390 to 410
  Start(box);
  EXPECT_EQ(Slots(box), (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
  // Moving or scaling a started box has to take it out of its old blocks as well as file it in the
  // new ones; the full list of slots would show a leftover.
  box->SetPosition(At(400, 0, 400));
  EXPECT_EQ(Slots(box), (std::vector<std::pair<int, int>>{{2, 2}}));
  box->SetScale(Vector(200, 10, 20, 1));  // x 300 to 500
  EXPECT_EQ(Slots(box), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}}));

  auto* raft = NewBox(BoxT, "raft", At(400, 0, 400));
  EXPECT_TRUE(Slots(raft).empty()) << "not before its start";
  // Set before the start, because the start chooses between filing the box in blocks and putting
  // it on the manager's list of moveable ones.
  raft->Moveable = 1;
  Start(raft);
  EXPECT_TRUE(Slots(raft).empty());
  EXPECT_TRUE(Manager->IsOnMoveableTestBoxesList(raft));
  EXPECT_FALSE(Manager->IsOnMoveableTestBoxesList(box));

  // At the world's edge the extent beyond it falls into the border blocks.
  auto* edge = NewBox(BoxT, "edge", At(10230, 0, 5));
  // The box now spans x 10180 to 10280 and z -45 to 55. Both ends in x land in block 63 and both
  // in z in block 0, since indices beyond the grid are pulled back to its border.
  edge->SetScale(Vector(100, 10, 100, 1));
  Start(edge);
  EXPECT_EQ(Slots(edge), (std::vector<std::pair<int, int>>{{63, 0}}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Such extents do not fit an integer index, and comparisons with NaN are false, so the range has
  // to be limited before it is turned into indices. Either border is accepted, but the box must be
  // filed somewhere.
  for (float size : {1e30f, nan, std::numeric_limits<float>::infinity()}) {
    edge->SetScale(Vector(size, size, size, 1));
    const auto slots = Slots(edge);
    ASSERT_FALSE(slots.empty()) << size;
    EXPECT_TRUE(slots.front().first == 0 || slots.front().first == 63) << size;
  }
  // Deleting a box whose size changed under it leaves no slot pointing at it.
  edge->Size = Vector(1, 1, 1, 1);
  delete edge;
  for (int x = 0; x < CTerrain::kGridSize; ++x)
    for (int z = 0; z < CTerrain::kGridSize; ++z)
      for (CBaseObject* o : Manager->Terrain->GetBlockSlot(x, z)->Objects)
        ASSERT_NE(o->Name, std::string("edge"));
}

TEST_F(TestBoxes, SizeIsSetByScalingAndSectorBoxesKeepTheirPlacement) {
  auto* box = NewBox(BoxT, "zone", At(1000, 0, 1000));
  // Scaling a box writes its Size and leaves Scale at one, and CopyScale gives the Size back, so a
  // caller reads the value it set.
  box->SetScale(Vector(30, 40, 50, 1));
  EXPECT_TRUE(Same(CVector3(box->Size), CVector3(30, 40, 50)));
  EXPECT_TRUE(Same(CVector3(box->Scale), CVector3(1, 1, 1)));
  EXPECT_TRUE(Same(box->CopyScale(), CVector3(30, 40, 50)));
  // A value put straight into Scale lasts until the next UpdateProperties, which resets it.
  box->Scale = Vector(2, 2, 2, 1);
  box->UpdateProperties();
  EXPECT_TRUE(Same(CVector3(box->Scale), CVector3(1, 1, 1))) << "a box is never scaled";

  auto* sphere = NewBox<CTestSphereObject>(SphereT, "ring", At(1000, 0, 1000));
  // A sphere takes the x value for all three axes, so 7 and 8 are dropped. The squared radius of
  // 36 shows that the size is the radius, not the diameter.
  sphere->SetScale(Vector(6, 7, 8, 1));
  EXPECT_TRUE(Same(CVector3(sphere->Size), CVector3(6, 6, 6)));
  EXPECT_EQ(sphere->squaredRadius, 36.0f);

  auto* sector = NewBox(BoxT, "hall", At(1000, 0, 1000));
  // Once this is set, scaling and turning are ignored and the default 20 x 10 x 20 stays, but
  // moving still works and sets off the compilation counted below.
  sector->Sector_box = 1;
  sector->SetScale(Vector(5, 5, 5, 1));
  sector->SetRotation(Vector(0, 45, 0, 1));
  EXPECT_TRUE(Same(CVector3(sector->Size), CVector3(20, 10, 20)));
  EXPECT_EQ(sector->Rotation.y, 0);
  // The sector compilation shows as its progress block, which the reporting switch prints.
  gProgress.SetReporting(true);
  // Reads away earlier output so that the counts below start at zero.
  Lines();
  auto compilations = [this] {
    int n = 0;
    // The comparison adds one for a matching line and zero otherwise. Lines() hands over what was
    // printed since its last call, so each count covers one move.
    for (const std::string& line : Lines()) n += line.find("STARTB") != std::string::npos;
    return n;
  };
  box->SetPosition(At(1100, 0, 1000));
  EXPECT_EQ(compilations(), 0) << "a plain box compiles no sectors";
  sector->SetPosition(At(1100, 0, 1000));
  EXPECT_EQ(compilations(), 1) << "moving a sector box recompiles";
  // The switch is global and would otherwise stay on for the tests that follow.
  gProgress.SetReporting(false);
}

TEST_F(TestBoxes, DraggingAFaceResizesWithTheOppositeFaceAndTheChildrenInPlace) {
  auto* box = NewBox(BoxT, "gate", At(1000, 0, 1000));  // x 990 to 1010
  box->SetRotation(Vector(0, 90, 0, 1));
  CBaseObject* post = Spawn(HolderT, "post");
  post->ChangeParent(box);
  post->SetPosition(At(3, 0, 0));
  const Vector postWorld = post->renderMatrix[3];
  // Half of the default length of 20 is 10, so these are the centres of the two x faces in the
  // world. Taking the outward direction from them keeps the test independent of the sign of the
  // turn.
  const CVector3 minusFace = CVector3(box->renderMatrix * Vector(-10, 0, 0, 1));
  const CVector3 plusFace = CVector3(box->renderMatrix * Vector(10, 0, 0, 1));
  const CVector3 outward = (plusFace - minusFace).normalized();
  EXPECT_NEAR(std::fabs(outward.z), 1, 1e-4) << "local x runs along world z";

  box->SetFaceHandle(CTestBoxObject::HANDLE_PLUS_X);
  EXPECT_NEAR((box->CopyPosition() - plusFace).length(), 0, 1e-3) << "the face centre";
  // While a handle is set, the position is an offset along the box's own axes and not a place in
  // the world. The length grows from 20 to 25 and the centre moves by half the drag, 2.5, which
  // leaves the opposite face where it was.
  box->SetPosition(At(5, 0, 0));  // 5 outward
  EXPECT_NEAR(box->Size.x, 25, 1e-4);
  EXPECT_NEAR((CVector3(box->renderMatrix * Vector(-12.5f, 0, 0, 1)) - minusFace).length(), 0,
              1e-3)
      << "the opposite face stays";
  EXPECT_NEAR((box->CopyPosition() - (plusFace + outward * 5)).length(), 0, 1e-3);
  // The centre has moved under the child, so its local position must be shifted back for its place
  // in the world to stay.
  EXPECT_NEAR(post->renderMatrix[3].z, postWorld.z, 1e-3);
  EXPECT_NEAR(post->renderMatrix[3].x, postWorld.x, 1e-3);

  box->SetFaceHandle(CTestBoxObject::HANDLE_MINUS_Y);
  // For a minus face, outward is the negative direction, so -5 enlarges the box. The height goes
  // from 10 to 15 and the centre from 0 to -2.5, with the top still at 5.
  box->SetPosition(At(0, -5, 0));
  EXPECT_NEAR(box->Size.y, 15, 1e-4);
  EXPECT_NEAR(box->renderMatrix[3].y, -2.5f, 1e-4);

  // An unknown code does not leave the previous handle in force: the minus y handle set above is
  // cleared.
  box->SetFaceHandle(0x7000000);
  EXPECT_EQ(box->faceHandle, 0u) << "not one of the six codes";
  box->SetFaceHandle(CTestBoxObject::HANDLE_PLUS_Z);
  box->Select(1);
  EXPECT_EQ(box->faceHandle, 0u) << "selecting clears the handle";
}

}  // namespace
