// The vehicle's lift and tilt in its placement, its motion values at the game start and on
// leaving the scene, and its saved items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "world/WorldFixture.h"
#include "characters/VehicleObject.h"
#include "core/ChunkFile.h"
#include "platform/Platform.h"
#include "characters/VehicleTemplate.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

using namespace test_support;

class VehicleObjectTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Raft = new CVehicleTemplate(-1, "Raft", nullptr);
    Raft->SetDefaults();
    Raft->Max_horizontal_velocity = 55;
    Templates.PutTemplate(Raft, -1);
  }
  void TearDown() override {
    std::remove(Path().c_str());
    WorldFixture::TearDown();
  }
  CVehicleObject* MakeVehicle() {
    auto* vehicle = new CVehicleObject;
    vehicle->BindTemplate(Raft);
    Manager->AddObjectToScene(vehicle, nullptr);
    return vehicle;
  }
  static std::string Path() {
    return Sys_GetUserFolder() + "/vehicle-" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(getpid()) + ".chk";
  }
  CVehicleTemplate* Raft = nullptr;
};

// A point of a vehicle with height 2, yaw 0 and skew 90 turns about the vehicle's own z axis, is
// lifted by 2 and only then placed: (1, 0, 0) becomes (0, 1, 0), then (0, 3, 0), then turned 30
// degrees about x by the placement and moved to its position. Both inverses undo it.
TEST_F(VehicleObjectTest, ThePlacementLiftsAndTiltsBeforeItPlaces) {
  CVehicleObject* raft = MakeVehicle();
  raft->Position.Set(100, 0, 200, 1);
  raft->Rotation.Set(30, 0, 0, 1);
  raft->currentHeight = 2;
  raft->currentSkew = 90;
  raft->UpdateLocation();
  const double c = std::cos(30 * M_PI / 180), s = std::sin(30 * M_PI / 180);
  const struct {
    Vector point;
    double x, y, z;
  } cases[] = {
      {Vector(1, 0, 0, 1), 100, 3 * c, 200 + 3 * s},
      {Vector(0, 1, 0, 1), 100 - 1, 2 * c, 200 + 2 * s},
      {Vector(0, 0, 1, 1), 100, 2 * c - s, 200 + 2 * s + c},
  };
  for (const auto& k : cases) {
    const Vector world = raft->renderMatrix * k.point;
    EXPECT_NEAR(world.x, k.x, 1e-4) << k.point.x << k.point.y << k.point.z;
    EXPECT_NEAR(world.y, k.y, 1e-4) << k.point.x << k.point.y << k.point.z;
    EXPECT_NEAR(world.z, k.z, 1e-4) << k.point.x << k.point.y << k.point.z;
    const Vector back = raft->inverseLocationMatrix * world;
    EXPECT_NEAR(back.x, k.point.x, 1e-4);
    EXPECT_NEAR(back.y, k.point.y, 1e-4);
    EXPECT_NEAR(back.z, k.point.z, 1e-4);
  }

  // A yaw tilts about the vehicle's own x axis, before the skew.
  raft->currentSkew = 0;
  raft->currentHeight = 0;
  raft->currentYaw = 90;
  raft->Rotation.Set(0, 0, 0, 1);
  raft->UpdateLocation();
  const Vector up = raft->renderMatrix * Vector(0, 1, 0, 1);
  EXPECT_NEAR(up.x, 100, 1e-4);
  EXPECT_NEAR(up.y, 0, 1e-4);
  EXPECT_NEAR(up.z, 201, 1e-4);
}

// The game start and leaving the scene put the vehicle level; the top speed comes from the
// template at the game start.
TEST_F(VehicleObjectTest, AVehiclePutBackStartsLevel) {
  CVehicleObject* raft = MakeVehicle();
  raft->currentHeight = 3;
  raft->currentSkew = 12;
  raft->currentYaw = -4;
  raft->RemoveFromScene();
  EXPECT_EQ(raft->currentHeight, 0);
  EXPECT_EQ(raft->currentSkew, 0);
  EXPECT_EQ(raft->currentYaw, 0);
  raft->currentSkew = 8;
  raft->maximumVelocity = 1;
  raft->OnStatus(0, -1, 0);
  EXPECT_EQ(raft->currentSkew, 8) << "only status 0";
  raft->OnStatus(0, 0, 0);
  EXPECT_EQ(raft->currentSkew, 0);
  EXPECT_FLOAT_EQ(raft->maximumVelocity, 55);
}

// "curH", "maxV", "curS" and "curY" come back after the character's items.
TEST_F(VehicleObjectTest, TheFourMotionValuesRoundTrip) {
  CVehicleObject* written = MakeVehicle();
  CVehicleObject* read = MakeVehicle();
  written->currentHeight = 1.5f;
  written->maximumVelocity = 42;
  written->currentSkew = -7.25f;
  written->currentYaw = 3;
  {
    CChunkFile out;
    out.References = &WorldChunkReferences();
    ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, Path().c_str()));
    out.BeginChunk("OBJ ");
    written->Serialize(out);
    out.EndChunk("OBJ ");
    ASSERT_TRUE(out.Close());
  }
  CChunkFile in;
  in.References = &WorldChunkReferences();
  ASSERT_TRUE(in.Open(CChunkFile::MODE_READ, Path().c_str()));
  in.BeginChunk("OBJ ");
  read->Serialize(in);
  in.EndChunk("OBJ ");
  in.Close();
  in.ClearReferences();
  EXPECT_FLOAT_EQ(read->currentHeight, 1.5f);
  EXPECT_FLOAT_EQ(read->maximumVelocity, 42);
  EXPECT_FLOAT_EQ(read->currentSkew, -7.25f);
  EXPECT_FLOAT_EQ(read->currentYaw, 3);
}

}  // namespace
