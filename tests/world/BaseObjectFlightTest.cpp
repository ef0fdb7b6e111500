// Path flights: the timing over the flags, the corner rounding, the flags' scripts and the end
// call, and scripts that take the flight away from under the flight step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world/math/MathTestSupport.h"
#include "WorldScriptFixture.h"
#include "characters/VehicleObject.h"
#include "world/objects/FlightController.h"
#include "characters/VehicleTemplate.h"

namespace {

using test_support::CProbeTemplate;
using test_support::gLife;

constexpr int64_t kSecond = 1000000000;

class CTestVehicle : public CVehicleObject {
 public:
  void Draw(int) override {}
  void MoveToPosition(const Vector& position, int material, CBaseObject* platform,
                      int placementFlags) override {
    gLife.push_back("move");
    CVehicleObject::MoveToPosition(position, material, platform, placementFlags);
  }
};

class FlightTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gGlobalTimer.SetGamePause(true, CGameTime(0));
    gLua.DoString(
        "Probe = {} Marker = {}"
        " function Probe:AtA(o) Record('A') end"
        " function Probe:AtC(o) Record('C') end"
        " function Probe:Landed() Record('landed') end"
        " function Probe:Sink(o) DeleteObject(o) end"
        " function Probe:Halt(o) Halt(o) end"
        " function Probe:Again(o) Again(o) end"
        " function Marker:Touched(o) Record('B touched') end");
    // What the flight's script binding will offer, for the scripts above.
    lua_register(gLua.State, "Halt", [](lua_State* L) -> int {
      static_cast<CBaseObject*>(ToScriptValue(L, 1)->Pointer)->StopFlying();
      return 0;
    });
    lua_register(gLua.State, "Again", [](lua_State* L) -> int {
      auto* o = static_cast<CBaseObject*>(ToScriptValue(L, 1)->Pointer);
      auto* path = static_cast<CPathObject*>(gObjectManager->FindObjectByName("Path"));
      o->FlyOverPath(path, 50, false, "Landed");
      return 0;
    });
    Raft = Spawn(Probe, "Raft");
    Raft->SetPosition(Vector(1000, 0, 1000));
    Path = new CPathObject;
    std::snprintf(Path->Name, sizeof Path->Name, "Path");
    Manager->GetScene()->AddChild(Path);
    Path->SetPosition(Vector(0, 0, 0));  // flag positions are world positions then
    TakeLines();
  }
  void TearDown() override {
    gGlobalTimer.SetGamePause(true, CGameTime(0));
    WorldScriptFixture::TearDown();
  }

  CFlagObject* Flag(const char* name, const Vector& at, const char* script = "") {
    auto* flag = new CFlagObject;
    std::snprintf(flag->Name, sizeof flag->Name, "%s", name);
    flag->LUA_class = "Marker";
    flag->Play_script = script;
    Path->AddChild(flag);
    flag->SetPosition(at);
    return flag;
  }
  // A corner of three flags: north 100, east 100, north 100 again.
  void ThreeFlags() {
    Flag("A", Vector(1000, 0, 1100), "AtA");
    Flag("B", Vector(1100, 0, 1100), "Touched")->Play_script_for_flag = 1;
    Flag("C", Vector(1100, 0, 1200), "AtC");
  }
  void Frame(double seconds) { Manager->GameUpdate(0.016f, CGameTime(int64_t(seconds * kSecond))); }
  Vector Where() const { return Raft->renderMatrix[3]; }

  CProbeTemplate& Probe = Keep(new CProbeTemplate("Probe"));
  CBaseObject* Raft = nullptr;
  CPathObject* Path = nullptr;
};

TEST_F(FlightTest, AFlightOverThreeFlagsKeepsTimeRoundsCornersAndEnds) {
  ThreeFlags();
  Manager->AddObjectToNoticeableList(Raft);
  Raft->FlyOverPath(Path, 100, true, "Landed");
  ASSERT_NE(Raft->flight, nullptr);
  EXPECT_TRUE(Manager->IsOnFliersList(Raft));
  const CFlightController& f = *Raft->flight;
  EXPECT_EQ(f.endTime, kSecond);
  EXPECT_EQ(f.nextEndTime, 2 * kSecond);
  EXPECT_FLOAT_EQ(f.radius, 30);

  // Straight on, away from the corners.
  Frame(0.5);
  EXPECT_TRUE(Near(Where(), Vector(1000, 0, 1050, 1), 1e-3f));
  EXPECT_NEAR(Raft->Rotation.y, 0, 1e-3f);
  // Within the corner radius the path bends towards the east before the flag.
  Frame(0.9);
  EXPECT_GT(Where().x, 1000.5f);
  EXPECT_LT(Where().z, 1090);
  EXPECT_GT(Raft->Rotation.y, 0);
  EXPECT_TRUE(gLife.empty());

  // The corner is continuous: just before and at the flag the object is in the same place.
  Frame(1 - 1e-6);
  const Vector before = Where();
  Frame(1);
  EXPECT_TRUE(Near(Where(), before, 0.01f)) << Text(Where()) << " after " << Text(before);
  EXPECT_EQ(gLife, std::vector<std::string>{"A"});
  EXPECT_NEAR(Raft->Rotation.y, 45, 0.01f) << "halfway round the corner";
  Frame(1.5);
  EXPECT_TRUE(Near(Where(), Vector(1050, 0, 1100, 1), 1e-3f));
  EXPECT_NEAR(Raft->Rotation.y, 90, 1e-3f);

  // B's script runs on the flag itself; C's on the raft; at the last flag the flight ends there.
  Frame(3.2);
  EXPECT_EQ(gLife, (std::vector<std::string>{"A", "B touched", "C", "landed"}));
  EXPECT_TRUE(Near(Where(), Vector(1100, 0, 1200, 1), 1e-3f));
  EXPECT_EQ(Raft->flight, nullptr);
  EXPECT_FALSE(Manager->IsOnFliersList(Raft));
  EXPECT_FALSE(Manager->IsOnNoticeableList(Raft));
}

TEST_F(FlightTest, FlightsThatCannotProgressReturnAtOnce) {
  Flag("Only", Vector(1000, 0, 1100));
  Raft->FlyOverPath(Path, 0, false, "Landed");
  EXPECT_EQ(Raft->flight, nullptr);
  EXPECT_EQ(CountLines("Raft: a path flight needs a speed above 0, not 0.000000"), 1);
  Raft->FlyOverPath(Path, -5, false, "");
  EXPECT_EQ(Raft->flight, nullptr);
  Raft->FlyOverPath(nullptr, 10, false, "");
  EXPECT_EQ(Raft->flight, nullptr);

  // A looped path of one flag: after reaching it every segment ends as it starts.
  Path->Path_looped = 1;
  Raft->FlyOverPath(Path, 100, false, "Landed");
  ASSERT_NE(Raft->flight, nullptr);
  Frame(5);
  EXPECT_EQ(Raft->flight, nullptr);
  EXPECT_EQ(CountLines("Raft: the flight over the path Path makes no progress and ends"), 1);
  EXPECT_EQ(gLife, std::vector<std::string>{"landed"});
  EXPECT_TRUE(Near(Where(), Vector(1000, 0, 1100, 1), 1e-3f));

  // Flags apart, the loop goes on lap after lap.
  gLife.clear();
  Flag("Far", Vector(1000, 0, 1200));
  gGlobalTimer.SetGamePause(true, CGameTime(10 * kSecond));
  Raft->FlyOverPath(Path, 100, false, "Landed");
  Frame(30);
  EXPECT_NE(Raft->flight, nullptr);
  EXPECT_TRUE(gLife.empty());
}

TEST_F(FlightTest, FlagScriptsThatTakeTheFlightAwayLeaveTheStepSafe) {
  Flag("A", Vector(1000, 0, 1100), "Halt");
  Flag("B", Vector(1000, 0, 1200), "AtC");
  Raft->FlyOverPath(Path, 100, false, "Landed");
  Frame(1.5);
  EXPECT_EQ(Raft->flight, nullptr);
  EXPECT_FALSE(Manager->IsOnFliersList(Raft));
  EXPECT_TRUE(gLife.empty()) << "a stopped flight makes no end call";

  // A script that starts another flight: the new one goes on from where it was started.
  static_cast<CFlagObject*>(Path->objfirst)->Play_script = "Again";
  gGlobalTimer.SetGamePause(true, CGameTime(0));
  Raft->SetPosition(Vector(1000, 0, 1000));
  Raft->FlyOverPath(Path, 100, false, "Landed");
  const uint64_t first = Raft->flight->serial;
  Frame(1);
  ASSERT_NE(Raft->flight, nullptr);
  EXPECT_NE(Raft->flight->serial, first);
  EXPECT_TRUE(Manager->IsOnFliersList(Raft));
  EXPECT_EQ(Raft->flight->speed, 50);

  // A script that deletes the flying object.
  static_cast<CFlagObject*>(Path->objfirst)->Play_script = "Sink";
  Raft->FlyOverPath(Path, 100, false, "Landed");
  Frame(2);
  EXPECT_EQ(Manager->FindObjectByName("Raft"), nullptr);
  EXPECT_EQ(Manager->Fliers.first, nullptr);
}

TEST_F(FlightTest, AnEndCallThatFliesAgainKeepsTheNewFlightForTheNextFrame) {
  Flag("A", Vector(1000, 0, 1100));
  gLua.DoString("function Probe:Landed() Record('landed') Again(self) end");
  Raft->FlyOverPath(Path, 100, false, "Landed");
  // Another flier behind it: the walk of the Fliers list goes on past the raft's new flight,
  // which, over a path ending where the raft stands, would end and begin again for ever.
  CBaseObject* other = Spawn(Probe, "Other");
  other->FlyOverPath(Path, 1, false, "");
  Frame(1.5);
  EXPECT_EQ(gLife, std::vector<std::string>{"landed"});
  ASSERT_NE(Raft->flight, nullptr);
  EXPECT_TRUE(Manager->IsOnFliersList(Raft));
  EXPECT_EQ(Manager->Fliers.last, Raft);
  Frame(1.6);
  EXPECT_EQ(gLife, (std::vector<std::string>{"landed", "landed"}));
}

TEST_F(FlightTest, AFlagDeletedDuringTheFlightEndsItNormally) {
  ThreeFlags();
  Raft->FlyOverPath(Path, 100, false, "Landed");
  Frame(0.5);
  delete Path->objfirst;  // A, the flag flown towards
  Frame(1.5);
  EXPECT_EQ(Raft->flight, nullptr);
  EXPECT_EQ(gLife, std::vector<std::string>{"landed"});
}

TEST_F(FlightTest, AVehicleMovesByItsOwnMoveAndTiltsInTheCorners) {
  Flag("A", Vector(1000, 0, 1100));
  Flag("B", Vector(1100, 0, 1100));
  auto& ferry = Keep(new CVehicleTemplate(-1, "Ferry", nullptr));
  ferry.Max_rotation_skew = 10;
  auto* vehicle = new CTestVehicle;
  vehicle->BindTemplate(&ferry);
  Manager->GetScene()->AddChild(vehicle);
  vehicle->SetPosition(Vector(1000, 0, 1000));
  vehicle->FlyOverPath(Path, 100, true, "");
  Frame(0.5);
  EXPECT_EQ(gLife, std::vector<std::string>{"move"});
  EXPECT_EQ(vehicle->currentSkew, 0);
  // Two thirds of the way into a right-angle turn to the right (e = 1/3): roll -2/3.
  Frame(0.9);
  EXPECT_NEAR(vehicle->currentSkew, -20.0f / 3, 1e-3f);
  EXPECT_TRUE(Near(vehicle->renderMatrix[3], Vector(1000 + 10.0f / 3, 0, 1080 + 20.0f / 3, 1),
                   1e-2f));
}

}  // namespace
