// The path following on the flat test ground: TryToMoveTowardsPoint's walk with a movement step
// that goes exactly where it is asked, the keep-or-renew rule, the flags, the reservations, and
// once through a path finder on its own thread with the real movement step, called from a
// script, around a wall.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "characters/CharacterPlacementFixture.h"
#include "characters/MovementModes.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "properties/GameFeel.h"
#include "render/RenderShader.h"

namespace {

using test_support::CPlacedCharacter;

// Goes straight the speed's frame step along the wish (never past it), or answers the bits it
// is told and stays.
class CSteppingCharacter : public CPlacedCharacter {
 public:
  float GetMovementSpeed(int kind, int flags) const override { return Speed; }
  int MoveAndRotateCharacter(const CVector3& wish, float speed, int flags, float turn,
                             float unused) override {
    Flags.push_back(flags);
    const float length = wish.length();
    if (!Stuck && length > 0) {
      const float k = std::fmin(length, speed * 0.1f) / length;
      Position.x += wish.x * k;
      Position.z += wish.z * k;
      UpdateTileBox();
      Visited.push_back(CVector3(Position));
    }
    return Obstacles;
  }
  float Speed = 10;
  bool Stuck = false;
  int Obstacles = 0;
  std::vector<int> Flags;
  std::vector<CVector3> Visited;
};

class CSteppingTemplate : public test_support::CTestCharacterTemplate {
 public:
  CSteppingTemplate() : CTestCharacterTemplate("Stepper") {}
  CBaseObject* CreateObject() override {
    auto* object = new CSteppingCharacter;
    object->BindTemplate(this);
    return object;
  }
};

// A wall across the way: columns x 800..801, z 790..810, four cells up from the ground.
const test_support::sFsmTestBlock kWall{800, 1024, 790, 801, 1028, 810};

class CharacterPathFollowingTest : public test_support::CharacterPlacementFixture {
 protected:
  void SetUp() override {
    CharacterPlacementFixture::SetUp();
    SavedGame = gGameFeel;
    gGameFeel = &Game;
    Calculator.SleepAfterCharacterMs = 0;
    Calculator.Start(nullptr);
    SavedCalculator = CBaseCharacterObject::PathCalculatorUsed;
    CBaseCharacterObject::PathCalculatorUsed = &Calculator;
    Build({test_support::kFlatGround, kWall});
  }
  void TearDown() override {
    Calculator.CancelAllRequests();
    Calculator.Stop();
    CBaseCharacterObject::PathCalculatorUsed = SavedCalculator;
    gRenderDrawFilter = 0;
    gGameFeel = SavedGame;
    CharacterPlacementFixture::TearDown();
  }
  CSteppingCharacter* Stepper(const char* name, float x, float z) {
    auto* c = static_cast<CSteppingCharacter*>(Spawn(Steppers, name));
    Manager->AddObjectToCharactersList(c);
    c->Position = Vector(x, 0.01f, z, 1);
    c->UpdateTileBox();
    return c;
  }
  // One turn of the path finder's loop.
  void Search() {
    Calculator.ProcessMessages();
    Calculator.OnIdle();
  }
  // Calls until the answer is no longer 1 (searching whenever a request waits), at most the
  // frames given; the answers in order.
  std::vector<int> Walk(CBaseCharacterObject* c, const CVector3& to, CBaseObject* target,
                        float range, int flags, int mask = 1, int frames = 400) {
    std::vector<int> results;
    for (int i = 0; i < frames; ++i) {
      const int r = c->TryToMoveTowardsPoint(to, target, range, 10, flags, mask);
      results.push_back(r);
      if (r != TTMTP_CONTINUE) break;
      if (c->PathState.load() == PATH_QUEUED) Search();
    }
    return results;
  }

  CGameFeel Game;
  CGameFeel* SavedGame = nullptr;
  CPathCalculator Calculator{false};
  CPathCalculator* SavedCalculator = nullptr;
  CSteppingTemplate& Steppers = Keep(new CSteppingTemplate);
};

TEST_F(CharacterPathFollowingTest, TheConstantsAreTheScriptsOwn) {
  const struct {
    const char* name;
    int value;
  } cases[] = {
      {"MOVE_FORWARD", MOVE_FORWARD},       {"MOVE_BACKWARD", MOVE_BACKWARD},
      {"MOVE_STRAFE_LEFT", MOVE_STRAFE_LEFT}, {"MOVE_STRAFE_RIGHT", MOVE_STRAFE_RIGHT},
      {"MOVE_ULTRASQUAT", MOVE_ULTRASQUAT}, {"MOVE_CRAWL", MOVE_CRAWL},
      {"MOVE_JUMP", MOVE_JUMP},             {"MOVE_MAINTAIN_HEIGHT", MOVE_MAINTAIN_HEIGHT},
      {"MOVE_SQUAT", MOVE_SQUAT},           {"MOVE_RUN", MOVE_RUN},
      {"MOVE_WALK", MOVE_WALK},             {"MOVE_TO_POINT", MOVE_TO_POINT},
      {"MOVE_STRAIGHTLINE", MOVE_STRAIGHTLINE}, {"MOVE_USE_LOS", MOVE_USE_LOS},
      {"MOVE_OUTSIDE", MOVE_OUTSIDE},       {"MOVE_CONSTANT_VELOCITY", MOVE_CONSTANT_VELOCITY},
      {"MOVE_USE_NO_LOS", MOVE_USE_NO_LOS}, {"MOVE_DEST_ON_GROUND", MOVE_DEST_ON_GROUND},
      {"MOVE_CLOSE_COMBAT", MOVE_CLOSE_COMBAT}, {"MOVE_EXEC_FULL_PATH", MOVE_EXEC_FULL_PATH},
      {"MOVE_TOWARDS", MOVE_TOWARDS},       {"MOVE_USE_MIN_ALTITUDE", MOVE_USE_MIN_ALTITUDE},
      {"MOVE_PRECISE", MOVE_PRECISE},       {"MOVE_ULTRA_PRECISE", MOVE_ULTRA_PRECISE},
      {"MOVE_NO_WAIT", MOVE_NO_WAIT},       {"MOVE_USE_MARKS", MOVE_USE_MARKS},
      {"MOVE_SET_MARK", MOVE_SET_MARK},     {"MOVE_FACE_TARGET", MOVE_FACE_TARGET},
      {"MOVE_ATTACK", MOVE_ATTACK},         {"TTMTP_FULFILLED", TTMTP_FULFILLED},
      {"TTMTP_CONTINUE", TTMTP_CONTINUE},   {"TTMTP_NO_PATH_MOVEABLE_OBSTACLE", 2},
      {"TTMTP_NO_PATH_OBSTACLE", TTMTP_NO_PATH_OBSTACLE},
      {"TTMTP_CONTINUE_TOOLONG", TTMTP_CONTINUE_TOOLONG},
      {"OBSTACLE_CHARACTER", OBSTACLE_CHARACTER}, {"OBSTACLE_NPC", OBSTACLE_NPC},
      {"OBSTACLE_PLAYER", OBSTACLE_PLAYER}, {"OBSTACLE_NO_MOVEMENT", OBSTACLE_NO_MOVEMENT},
      {"OBSTACLE_WALL", OBSTACLE_WALL},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.name), std::to_string(c.value)) << c.name;
  EXPECT_EQ(MOVE_STRAIGHTLINE, 0x1000);
  EXPECT_EQ(MOVE_SET_MARK, 0x10000000);
  EXPECT_EQ(TTMTP_CONTINUE_TOOLONG, 4);
  EXPECT_EQ(OBSTACLE_WALL, 16);
}

TEST_F(CharacterPathFollowingTest, AWalkContinuesUntilTheGoalAndStandsWhileItsPathIsSought) {
  CSteppingCharacter* c = Stepper("walker", 3952.5f, 4002.5f);
  const CVector3 goal(3952.5f, 0, 3972.5f);
  // The first call asks and stands (a zero step); the path comes with the next search.
  EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, 1), TTMTP_CONTINUE);
  EXPECT_EQ(c->PathState.load(), PATH_QUEUED);
  EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, 1), TTMTP_CONTINUE);
  EXPECT_TRUE(c->Visited.empty());
  EXPECT_EQ(c->CurrentNodeVectorDestination.z, goal.z);
  EXPECT_EQ(c->PathRequestFlags, 0);
  Search();
  const std::vector<int> results = Walk(c, goal, nullptr, 2, 0);
  ASSERT_GE(results.size(), 20u);
  for (size_t i = 0; i + 1 < results.size(); ++i) EXPECT_EQ(results[i], TTMTP_CONTINUE) << i;
  EXPECT_EQ(results.back(), TTMTP_FULFILLED);
  EXPECT_LE(std::fabs(c->Position.z - goal.z), 2.0f);
  // Every path step asks for constant velocity.
  EXPECT_TRUE(c->Flags.back() & MOVE_CONSTANT_VELOCITY);
  EXPECT_GT(CPathfinder::GetCounts().found, 0);
}

TEST_F(CharacterPathFollowingTest, NewFlagsEveryCallRenewTheRequestEveryCall) {
  CSteppingCharacter* c = Stepper("walker", 3952.5f, 4002.5f);
  const CVector3 goal(3952.5f, 0, 3972.5f);
  const int removed = CPathfinder::GetRemovedCount();
  std::vector<int> results;
  for (int i = 0; i < 6; ++i)
    results.push_back(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, (i % 2) ? MOVE_RUN : 0, 1));
  // Asked, withdrawn (2 while the withdrawal stands), asked again...
  EXPECT_EQ(results, (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed + 3);
  EXPECT_TRUE(c->Visited.empty());
}

TEST_F(CharacterPathFollowingTest, ANearPointKeepsTheRequestAndAFarOneRenewsIt) {
  CSteppingCharacter* c = Stepper("walker", 3952.5f, 4002.5f);
  const CVector3 goal(3952.5f, 0, 3972.5f);
  const int removed = CPathfinder::GetRemovedCount();
  ASSERT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, 1), TTMTP_CONTINUE);
  // Within 1e-6 in x and z and 7.6 in y: the same request.
  EXPECT_EQ(c->TryToMoveTowardsPoint(goal + CVector3(0, 7.5f, 0), nullptr, 2, 10, 0, 1),
            TTMTP_CONTINUE);
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed);
  EXPECT_EQ(c->PathState.load(), PATH_QUEUED);
  // A hundredth of a unit off in x: withdrawn.
  EXPECT_EQ(c->TryToMoveTowardsPoint(goal + CVector3(0.01f, 0, 0), nullptr, 2, 10, 0, 1),
            TTMTP_NO_PATH_MOVEABLE_OBSTACLE);
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed + 1);
  EXPECT_EQ(c->CurrentNodeVectorDestination.z, 0.0f);
}

TEST_F(CharacterPathFollowingTest, AChasedTargetThatMovedKeepsTheOldPathForTheBandsDelay) {
  CSteppingCharacter* c = Stepper("chaser", 3952.5f, 4002.5f);
  CSteppingCharacter* target = Stepper("target", 3952.5f, 3942.5f);
  Now(10);
  ASSERT_EQ(c->TryToMoveTowardsPoint(CVector3(target->Position), target, 2, 10, 0, 1),
            TTMTP_CONTINUE);
  const int removed = CPathfinder::GetRemovedCount();
  const CVector3 moved = CVector3(target->Position) + CVector3(30, 0, 0);
  // Thirty units lie in the band of a second's delay.
  Now(10.9);
  EXPECT_EQ(c->TryToMoveTowardsPoint(moved, target, 2, 10, 0, 1), TTMTP_CONTINUE);
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed);
  EXPECT_EQ(c->PathRequestFlags, 1);
  Now(11.1);
  EXPECT_EQ(c->TryToMoveTowardsPoint(moved, target, 2, 10, 0, 1),
            TTMTP_NO_PATH_MOVEABLE_OBSTACLE);
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed + 1);
  // A point to reach (MOVE_TO_POINT) renews at once.
  Now(20);
  ASSERT_EQ(c->TryToMoveTowardsPoint(CVector3(target->Position), target, 2, 10, MOVE_TO_POINT, 1),
            TTMTP_CONTINUE);
  EXPECT_EQ(c->TryToMoveTowardsPoint(moved, target, 2, 10, MOVE_TO_POINT, 1),
            TTMTP_NO_PATH_MOVEABLE_OBSTACLE);
}

TEST_F(CharacterPathFollowingTest, TheFullPathIsWalkedThoughTheGoalIsMetEarlier) {
  const CVector3 goal(3952.5f, 0, 3972.5f);
  // Both ask with a small range and take their paths over; then the range grows past the
  // distance left.
  for (int flags : {0, int(MOVE_EXEC_FULL_PATH)}) {
    CSteppingCharacter* c = Stepper(flags ? "full" : "early", 3952.5f, 4002.5f);
    ASSERT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, flags, 1), TTMTP_CONTINUE);
    Search();
    ASSERT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, flags, 1), TTMTP_CONTINUE);
    ASSERT_EQ(c->FollowingPath, 1);
    const std::vector<int> results = Walk(c, goal, nullptr, 50, flags);
    EXPECT_EQ(results.back(), TTMTP_FULFILLED);
    if (flags) {
      EXPECT_GT(results.size(), 20u);
      EXPECT_NEAR(c->Position.z, goal.z, 0.01f);
    } else {
      EXPECT_EQ(results.size(), 1u);
    }
  }
}

TEST_F(CharacterPathFollowingTest, AnArrivalWithSetMarkReservesItsCellsForOthersSearches) {
  CSteppingCharacter* first = Stepper("first", 3952.5f, 4002.5f);
  const CVector3 goal(3952.5f, 0, 3972.5f);
  ASSERT_EQ(Walk(first, goal, nullptr, 2, MOVE_SET_MARK).back(), TTMTP_FULFILLED);
  ASSERT_GE(first->Reservation[0], 0);
  const COctBox box = first->GetTileBox();
  EXPECT_TRUE(World.Map.AreColumnsMarked(box.min.x, box.max.x, box.min.z, box.max.z));

  // Another character that respects the marks ends off the reserved columns.
  CSteppingCharacter* second = Stepper("second", 3952.5f, 3942.5f);
  ASSERT_EQ(Walk(second, goal, nullptr, 12, MOVE_USE_MARKS).back(), TTMTP_FULFILLED);
  const COctBox other = second->GetTileBox();
  const bool overlaps = other.max.x >= first->Reservation[0] &&
                        other.min.x <= first->Reservation[1] &&
                        other.max.z >= first->Reservation[2] && other.min.z <= first->Reservation[3];
  EXPECT_FALSE(overlaps);

  first->ClearMark();
  EXPECT_EQ(first->Reservation[0], -1);
  EXPECT_FALSE(World.Map.AreColumnsMarked(box.min.x, box.max.x, box.min.z, box.max.z));
}

TEST_F(CharacterPathFollowingTest, SetMarkReservesASquareClampedToTheGrid) {
  CSteppingCharacter* c = Stepper("marker", 3952.5f, 4002.5f);
  c->SetMark(CVector3(3952.5f, 0, 4002.5f), 10);
  // Width 1: half size 0 + 10 / 5 cells around column 790, 800.
  EXPECT_EQ(c->Reservation[0], 788);
  EXPECT_EQ(c->Reservation[1], 792);
  EXPECT_EQ(c->Reservation[2], 798);
  EXPECT_EQ(c->Reservation[3], 802);
  EXPECT_TRUE(World.Map.AreColumnsMarked(788, 788, 802, 802));
  // Moving it takes the old square away.
  c->SetMark(CVector3(4102.5f, 0, 4002.5f), 0);
  EXPECT_FALSE(World.Map.AreColumnsMarked(788, 792, 798, 802));
  EXPECT_TRUE(World.Map.AreColumnsMarked(820, 820, 800, 800));
  // Far outside the grid and with a huge radius: the square stays on the grid.
  c->SetMark(CVector3(-1e9f, 0, 1e9f), 1e30f);
  EXPECT_EQ(c->Reservation[0], 0);
  EXPECT_EQ(c->Reservation[3], 2047);
  c->ClearMark();
  EXPECT_FALSE(World.Map.AreColumnsMarked(780, 840, 780, 840));
}

TEST_F(CharacterPathFollowingTest, FailuresAnswerByTheirKind) {
  const CVector3 goal(3952.5f, 0, 3972.5f);
  {  // The script debug flag that disables path finding: 3 on the same call.
    CSteppingCharacter* c = Stepper("a", 3952.5f, 4002.5f);
    gRenderDrawFilter = 0x400;
    EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, 1), TTMTP_NO_PATH_OBSTACLE);
    EXPECT_EQ(c->PathState.load(), PATH_NONE);
    EXPECT_EQ(c->CurrentNodeVectorDestination.z, 0.0f);
    gRenderDrawFilter = 0;
  }
  {  // No speed.
    CSteppingCharacter* c = Stepper("b", 3952.5f, 4002.5f);
    c->Speed = 0;
    EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, 1), TTMTP_NO_PATH_OBSTACLE);
    EXPECT_EQ(c->PathState.load(), PATH_NONE);
  }
  {  // A stuck step: 2, and the destination is forgotten.
    CSteppingCharacter* c = Stepper("c", 3952.5f, 4002.5f);
    EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, 1), TTMTP_CONTINUE);
    Search();
    c->Stuck = true;
    EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, 1),
              TTMTP_NO_PATH_MOVEABLE_OBSTACLE);
    EXPECT_EQ(c->CurrentNodeVectorDestination.z, 0.0f);
    EXPECT_EQ(c->FollowingPath, 0);
  }
  {  // The step meets the whole obstacle mask: the move ends there.
    CSteppingCharacter* c = Stepper("d", 3952.5f, 4002.5f);
    EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, OBSTACLE_WALL), TTMTP_CONTINUE);
    Search();
    c->Obstacles = OBSTACLE_WALL | OBSTACLE_NO_MOVEMENT;
    EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, 0, OBSTACLE_WALL), TTMTP_FULFILLED);
    EXPECT_EQ(c->PathPoints.count, 0);
  }
}

TEST_F(CharacterPathFollowingTest, TheStraightLineAnswersByTheObstacleBits) {
  const CVector3 goal(3952.5f, 0, 3972.5f);
  const struct {
    int obstacles, mask, result;
  } cases[] = {
      {0, 1, TTMTP_CONTINUE},
      {OBSTACLE_WALL, 1, TTMTP_NO_PATH_OBSTACLE},
      {OBSTACLE_WALL | OBSTACLE_NO_MOVEMENT, OBSTACLE_WALL, TTMTP_FULFILLED},
      {OBSTACLE_CHARACTER, 0, TTMTP_NO_PATH_OBSTACLE},
  };
  int n = 0;
  for (const auto& k : cases) {
    CSteppingCharacter* c = Stepper(("s" + std::to_string(n++)).c_str(), 3952.5f, 4002.5f);
    c->Obstacles = k.obstacles;
    EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, MOVE_STRAIGHTLINE, k.mask), k.result)
        << k.obstacles << " " << k.mask;
    EXPECT_EQ(c->PathState.load(), PATH_NONE);
  }
  // With the water test on, dry ground keeps the straight way open.
  CSceneMainFeel scene;
  scene.Water_level_detection = 1;
  CSceneMainFeel* saved = gSceneMainFeel;
  gSceneMainFeel = &scene;
  CSteppingCharacter* c = Stepper("dry", 3952.5f, 4002.5f);
  EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, MOVE_STRAIGHTLINE, 1), TTMTP_CONTINUE);
  gSceneMainFeel = saved;
  // Out of sight without a target to hide from: refused.
  EXPECT_EQ(c->TryToMoveTowardsPoint(goal, nullptr, 2, 10, MOVE_USE_NO_LOS, 1),
            TTMTP_NO_PATH_OBSTACLE);
}

// The path finder on its own thread, a script calling every frame and the real movement step:
// the walker gets round the wall to the point behind it.
TEST_F(CharacterPathFollowingTest, AScriptedWalkerReachesAPointBehindAWallThroughTheThread) {
  for (int uniid : {int(CategA_Idle), int(CategA_Walk_F), int(CategA_Turn_L), int(CategA_Turn_R)})
    Walkers.AddClip(uniid, 0, "clip", 1.0f);
  for (int i = 0; i < 8; ++i)
    for (int base : {int(CategA_Sneak_F), int(CategA_Run_F)}) Walkers.AddClip(base + i, 0, "clip", 1.0f);
  CPathCalculator threaded;
  threaded.SleepAfterCharacterMs = 0;
  threaded.Start(nullptr);
  CBaseCharacterObject::PathCalculatorUsed = &threaded;
  test_support::CWalkingCharacter* c = Place("walker", 3990, 0.01f, 4002.5f);
  Hand("walker", static_cast<CBaseCharacterObject*>(c), "CBaseCharacterObject");
  ASSERT_EQ(Run("goal = CVector3:instance(4020, 0, 4002.5)"
                " function Step() return walker:TryToMoveTowardsPoint(goal, nil, 3, 10, MOVE_RUN) end"),
            "");
  int result = TTMTP_CONTINUE;
  double minX = 1e9, maxZ = -1e9, minZ = 1e9;
  // A walker blocked on the way (2) or on a partial path (4) goes on asking, as scripts do.
  int blocked = 0;
  for (int frame = 0; frame < 2000 && result != TTMTP_FULFILLED && result != TTMTP_NO_PATH_OBSTACLE;
       ++frame) {
    const std::string answer = Eval("Step()");
    ASSERT_TRUE(answer.size() == 1 && std::isdigit(answer[0])) << answer;
    result = answer[0] - '0';
    if (result == TTMTP_NO_PATH_MOVEABLE_OBSTACLE) ++blocked;
    const CVector3 at(c->Position);
    minX = std::min(minX, double(at.x));
    minZ = std::min(minZ, double(at.z));
    maxZ = std::max(maxZ, double(at.z));
    // The walker never stands inside the wall's columns.
    EXPECT_FALSE(at.x > 4000 && at.x < 4010 && at.z > 3950 && at.z < 4055) << frame;
    if (c->PathState.load() == PATH_QUEUED)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  threaded.CancelAllRequests();
  threaded.Stop();
  EXPECT_EQ(result, TTMTP_FULFILLED) << blocked << " times blocked";
  EXPECT_LT(blocked, 10);
  EXPECT_NEAR(c->Position.x, 4020, 3.5);
  EXPECT_NEAR(c->Position.z, 4002.5, 3.5);
  // Round an end of the wall (z 3950 to 4055).
  EXPECT_TRUE(maxZ > 4055 || minZ < 3950) << minZ << " " << maxZ;
  c->WaitForPathCalculator();
  c->PathCalculator = nullptr;  // the thread goes with this test
}

}  // namespace
