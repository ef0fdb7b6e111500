// Moving objects in the tree and in the world: the child-list moves, the placement setters and
// their clamps, matrices to placements, directions, screen projections, teleports and setting
// objects onto the ground.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "world/math/MathTestSupport.h"
#include "WorldFixture.h"
#include "navigation/FreeSpaceMap.h"
#include "render/Camera.h"
#include "render/CameraController.h"
#include "world/MeshObjectFixture.h"
#include "world/objects/ListedCharacter.h"

namespace {

using namespace test_support;

class PlacementTest : public WorldFixture {
 protected:
  CBaseObject* Named(const char* name, CBaseObject* parent = nullptr) {
    CBaseObject* o = Make(Box, parent);
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return o;
  }
  static std::string Order(const CBaseObject* parent) {
    std::string names, backwards;
    for (const CBaseObject* c = parent->objfirst; c; c = c->next) names += c->Name;
    for (const CBaseObject* c = parent->objlast; c; c = c->prev) backwards.insert(0, c->Name);
    // Both directions must tell the same order, or a link was left behind.
    return names == backwards ? names : names + " but backwards " + backwards;
  }
  static bool NearMatrix(const Matrix& a, const Matrix& b, float tolerance) {
    for (int i = 0; i < 16; ++i)
      if (!(std::fabs(a.m[i] - b.m[i]) <= tolerance)) return false;
    return true;
  }
};

TEST_F(PlacementTest, ChildListMovesKeepBothDirectionsOfTheList) {
  CBaseObject* p = Named("P");
  CBaseObject* a = Named("A", p);
  CBaseObject* b = Named("B", p);
  CBaseObject* c = Named("C", p);
  CBaseObject* d = Named("D", p);
  p->SetLastChild(b);
  EXPECT_EQ(Order(p), "CDAB");
  p->SetLastChild(b);  // already last
  EXPECT_EQ(Order(p), "CDAB");
  p->SetChildAfter(a, nullptr);
  EXPECT_EQ(Order(p), "ACDB");
  p->SetChildAfter(a, b);  // to the end
  EXPECT_EQ(Order(p), "CDBA");
  EXPECT_EQ(p->objlast, a);
  p->SetChildAfter(c, d);  // from the front into the middle
  EXPECT_EQ(Order(p), "DCBA");
  // Children of another parent are left alone.
  CBaseObject* stranger = Named("X");
  p->SetChildAfter(stranger, a);
  p->SetLastChild(stranger);
  EXPECT_EQ(Order(p), "DCBA");
  EXPECT_EQ(p->objCount, 4);

  CBaseObject* q = Named("Q");
  CBaseObject* e = Named("E", q);
  CBaseObject* f = Named("F", q);
  CBaseObject* g = Named("G", q);
  q->SetChildAfter(g, nullptr);
  EXPECT_EQ(Order(q), "GEF");
  EXPECT_EQ(q->objlast, f);
  (void)e;
}

TEST_F(PlacementTest, ChangeParentKeepsTheWorldPlacement) {
  CBaseObject* from = Named("From");
  from->SetPosition(Vector(1000, 20, 3000));
  from->SetRotation(Vector(10, 70, 25));
  from->SetScale(Vector(2, 2, 2));  // uneven scales under a turn would shear
  CBaseObject* to = Named("To");
  to->SetPosition(Vector(5000, -40, 200));
  to->SetRotation(Vector(300, 15, 190));
  CBaseObject* child = Named("Child", from);
  child->SetPosition(Vector(12, 3, -7));
  child->SetRotation(Vector(5, 200, 33));
  const Matrix world = child->renderMatrix;

  child->ChangeParent(to);
  EXPECT_EQ(child->belongsTo, to);
  EXPECT_EQ(from->objCount, 0);
  EXPECT_EQ(to->objlast, child);
  EXPECT_TRUE(NearMatrix(child->renderMatrix, world, 1e-4f * 5000)) << Text(child->renderMatrix);
  // Back to the root: the local placement is the world placement again.
  child->ChangeParent(nullptr);
  EXPECT_EQ(child->belongsTo, Root());
  EXPECT_TRUE(NearMatrix(child->renderMatrix, world, 1e-4f * 5000));
  EXPECT_TRUE(Near(child->Position, world[3], 0.01f));

  // Under one of its own descendants the subtree would be cut off from the tree.
  CBaseObject* grandchild = Named("Grandchild", child);
  child->ChangeParent(grandchild);
  EXPECT_EQ(child->belongsTo, Root());
  EXPECT_EQ(grandchild->belongsTo, child);
}

TEST_F(PlacementTest, ChangeParentKeepsWorldMatricesWithinATenThousandth) {
  // Unit-sized placements, where the tolerance means what it says.
  CBaseObject* a = Named("A");
  a->SetMatrix(Matrix(0.6f, 0, -0.8f, 0, 0, 1, 0, 0, 0.8f, 0, 0.6f, 0, 1, 2, 3, 1));
  CBaseObject* b = Named("B");
  b->SetRotation(Vector(30, 45, 60));
  CBaseObject* c = Named("C", a);
  c->SetRotation(Vector(80, 10, 190));
  c->SetScale(Vector(1, 2, 3));
  Matrix before = c->renderMatrix;
  before[3].Set(0, 0, 0, 1);
  c->ChangeParent(b);
  Matrix after = c->renderMatrix;
  after[3].Set(0, 0, 0, 1);
  EXPECT_TRUE(NearMatrix(after, before, 1e-4f)) << Text(after) << " vs " << Text(before);
}

TEST_F(PlacementTest, GiveChildrenToParentMovesThemInOrderAndDetaches) {
  CBaseObject* top = Named("Top");
  CBaseObject* middle = Named("Middle", top);
  middle->SetPosition(Vector(4100, 0, 4000));
  CBaseObject* a = Named("A", middle);
  Named("B", middle);
  a->SetPosition(Vector(5, 0, 0));
  const Vector world = a->renderMatrix[3];
  middle->GiveChildrenToParent();
  EXPECT_EQ(Order(top), "AB");
  EXPECT_EQ(middle->belongsTo, nullptr);
  EXPECT_EQ(middle->objCount, 0);
  EXPECT_TRUE(Near(a->renderMatrix[3], world, 1e-3f));
  delete middle;
}

TEST_F(PlacementTest, SetPositionKeepsTheWorldPointInsideTheSquare) {
  CBaseObject* o = Named("O");
  o->SetPosition(Vector(12000, 5, -3));
  EXPECT_TRUE(Near(o->Position, Vector(10240, 5, 0, 1), 0));
  o->SetPosition(Vector(10240, 1, 7));  // the edge itself is outside, and clamps to itself
  EXPECT_TRUE(Near(o->Position, Vector(10240, 1, 7, 1), 0));
  o->SetPosition(Vector(std::nanf(""), 2, 9));
  EXPECT_TRUE(Near(o->Position, Vector(0, 2, 9, 1), 0));

  // Under a moved parent the clamp works on the world point and stores it back in local terms.
  CBaseObject* parent = Named("Parent");
  parent->SetPosition(Vector(10000, 0, 100));
  parent->SetRotation(Vector(0, 90, 0));  // local z runs along world x
  CBaseObject* child = Named("Child", parent);
  child->SetPosition(Vector(0, 0, 500));
  EXPECT_TRUE(Near(child->renderMatrix[3], Vector(10240, 0, 100, 1), 1e-2f));
  EXPECT_TRUE(Near(child->Position, Vector(0, 0, 240, 1), 1e-2f));

  // A Fixed object stays put whatever is asked.
  o->Fixed = 1;
  o->SetPosition(Vector(100, 100, 100));
  o->SetRotation(Vector(10, 10, 10));
  o->SetScale(Vector(3, 3, 3));
  EXPECT_TRUE(Near(o->Position, Vector(0, 2, 9, 1), 0));
  EXPECT_TRUE(Near(o->Rotation, Vector(0, 0, 0, 1), 0));
  EXPECT_TRUE(Near(o->Scale, Vector(1, 1, 1, 1), 0));
}

TEST_F(PlacementTest, SetRotationWrapsEveryAngleAtOnce) {
  const float inf = std::numeric_limits<float>::infinity();
  struct {
    Vector in, out;
  } cases[] = {
      {{-90, 450, 720}, {270, 90, 0}},
      {{359.5f, -0.5f, 360}, {359.5f, 359.5f, 0}},
      {{inf, -inf, std::nanf("")}, {0, 0, 0}},
  };
  CBaseObject* o = Named("O");
  for (const auto& c : cases) {
    o->SetRotation(c.in);
    EXPECT_TRUE(Near(o->Rotation, Vector(c.out.x, c.out.y, c.out.z, 1), 1e-3f)) << Text(c.in);
  }
  o->SetRotation(Vector(1e30f, -1e30f, 3e38f));
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(o->Rotation[i], 0.0f);
    EXPECT_LT(o->Rotation[i], 360.0f);
  }
}

TEST_F(PlacementTest, MatricesDecomposeIntoThePlacement) {
  CBaseObject* o = Named("O");
  Matrix m;
  m.BuildLocationMatrix(Vector(100, 2, 300), Vector(30, 0, 40), Vector(1, 1, 1));
  o->SetMatrix(m);
  // y near 0 with x or z not: the same rotation told with 180 added to all three.
  EXPECT_TRUE(Near(o->Rotation, Vector(210, 180, 220, 1), 1e-3f)) << Text(o->Rotation);
  EXPECT_TRUE(Near(o->Position, Vector(100, 2, 300, 1), 1e-4f));
  EXPECT_TRUE(NearMatrix(o->locationMatrix, m, 1e-5f));

  // A world matrix given under a parent lands at the same world placement.
  CBaseObject* parent = Named("Parent");
  parent->SetPosition(Vector(2000, 10, 2000));
  parent->SetRotation(Vector(0, 45, 0));
  CBaseObject* child = Named("Child", parent);
  Matrix world;
  world.BuildLocationMatrix(Vector(2100, 0, 1900), Vector(10, 20, 30), Vector(2, 2, 2));
  child->SetGlobalMatrix(world);
  EXPECT_TRUE(NearMatrix(child->renderMatrix, world, 1e-2f)) << Text(child->renderMatrix);
}

TEST_F(PlacementTest, DirectionsAndTheSectorOfAPointAround) {
  CBaseObject* o = Named("O");
  o->SetPosition(Vector(1000, 0, 1000));
  o->SetRotation(Vector(0, 90, 0));
  o->SetScale(Vector(2, 2, 2));
  EXPECT_TRUE(Near(o->GetGlobalDirVector(), Vector(1, 0, 0, 1), 1e-6f));
  EXPECT_TRUE(Near(o->GetGlobalLeftVector(), Vector(0, 0, 1, 1), 1e-6f));
  o->SetRotation(Vector(0, 0, 0));
  o->SetScale(Vector(1, 1, 1));

  // Facing +z with a front angle of 90: front within 45 degrees, thirds of 90 on each side.
  const float r = 100, s60 = r * std::sin(60 * 3.14159265f / 180), c60 = r * 0.5f;
  struct {
    Vector point;
    int sector;
    float angle;
  } cases[] = {
      {{1000, 0, 1000 + r}, 0, 0},       {{1000, 0, 1000 - r}, 1, 180},
      {{1000 + s60, 0, 1000 + c60}, 2, 60}, {{1000 - s60, 0, 1000 + c60}, 3, -60},
      {{1000 + r, 0, 1000}, 2, 90},      {{1000 + c60, 0, 1000 - s60}, 1, 150},
  };
  for (const auto& c : cases) {
    float angle = -1;
    EXPECT_EQ(o->Get2ndObjectPositionV(c.point, 90, &angle), c.sector) << Text(c.point);
    EXPECT_NEAR(angle, c.angle, 1e-3f) << Text(c.point);
  }
  CBaseObject* behind = Named("Behind");
  behind->SetPosition(Vector(1000, 50, 900));
  float angle = 0;
  EXPECT_EQ(o->Get2ndObjectPosition(behind, 90, &angle), 1);
  EXPECT_NEAR(angle, 180, 1e-3f);
}

TEST_F(PlacementTest, ChildrenBoxesFollowTheMasks) {
  CBaseObject* o = Named("O");
  CBaseObject* flag = Named("Flag", o);
  flag->kind |= OBJ_FLAG;
  flag->SetPosition(Vector(100, 0, 0));
  CBaseObject* light = Named("Light", o);
  light->kind |= OBJ_LIGHT;
  light->SetPosition(Vector(0, -200, 0));
  CBoundingBox box;
  o->GetChildrenBox(box, 0, 0);
  EXPECT_TRUE(Near(box.min, Vector(-10, -210, -10, 1), 1e-4f)) << Text(box.min);
  EXPECT_TRUE(Near(box.max, Vector(110, 10, 10, 1), 1e-4f)) << Text(box.max);
  o->GetChildrenBox(box, OBJ_FLAG, 0);
  EXPECT_TRUE(Near(box.min, Vector(-10, -10, -10, 1), 1e-4f)) << Text(box.min);
  EXPECT_EQ(box.max.x, 110);
  o->GetChildrenBox(box, 0, OBJ_FLAG);
  EXPECT_EQ(box.max.x, 10);
  EXPECT_EQ(box.min.y, -210);
}

TEST_F(PlacementTest, ScreenProjectionsGoThroughTheCurrentCamera) {
  CBaseObject* o = Named("O");
  CVector2 lo, hi, point;
  CCamera* saved = gMainCamera;
  gMainCamera = nullptr;
  o->Get2DRect(lo, hi);
  EXPECT_GT(lo.x, hi.x) << "no camera: nothing projected";
  EXPECT_EQ(o->HalvorinDistanceFromCamera(), 0);

  CCamera camera(0, 0);
  gMainCamera = &camera;
  // Looking from (4000, 0, 4000) with one hundred units to the edge of the screen.
  camera.viewMatrix[3].Set(-4000, 0, -4000, 1);
  for (int i = 0; i < 3; ++i) camera.projectionMatrix[i][i] = 0.01f;
  o->SetPosition(Vector(4050, 0, 4000));
  o->Get2DRect(lo, hi);
  EXPECT_NEAR(lo.x, 0.7f, 1e-5f);
  EXPECT_NEAR(hi.x, 0.8f, 1e-5f);
  EXPECT_NEAR(lo.y, 0.45f, 1e-5f);  // y runs downwards
  EXPECT_NEAR(hi.y, 0.55f, 1e-5f);
  o->GetTargetPoint(point);
  EXPECT_NEAR(point.x, 0.75f, 1e-5f);
  EXPECT_NEAR(point.y, 0.5f, 1e-5f);

  camera.camPosition[0] = 4150;
  camera.camPosition[1] = -30;
  EXPECT_NEAR(o->HalvorinDistanceFromCamera(), 90 + 20, 1e-3f);
  gMainCamera = saved;
}

TEST_F(PlacementTest, TeleportTakesTheDestinationsWorldPlacement) {
  CBaseObject* o = Named("O");
  CBaseObject* destination = Named("Destination");
  destination->SetPosition(Vector(300, 40, 500));
  destination->SetRotation(Vector(0, 30, 0));
  o->Teleport(destination, 0);
  EXPECT_TRUE(Near(o->Position, Vector(300, 40, 500, 1), 1e-3f));
  EXPECT_TRUE(Near(o->Rotation, Vector(0, 30, 0, 1), 1e-3f)) << Text(o->Rotation);
  EXPECT_TRUE(NearMatrix(o->renderMatrix, destination->renderMatrix, 1e-3f));

  // Told as a half turn about z, the same rotation comes as its mirror image about x and y.
  destination->SetRotation(Vector(20, 10, 180));
  o->Teleport(destination, 0);
  EXPECT_TRUE(Near(o->Rotation, Vector(200, 170, 0, 1), 1e-3f)) << Text(o->Rotation);
  EXPECT_TRUE(NearMatrix(o->renderMatrix, destination->renderMatrix, 1e-3f));

  o->Teleport(nullptr, 0);
  EXPECT_TRUE(Near(o->Position, Vector(300, 40, 500, 1), 1e-3f));
}

// A player object that is no character of its own: the base teleport serves it.
class CListedStub : public CListedCharacter {
 public:
  CBaseCharacterObject* Character() override { return nullptr; }
};

class CCountingControl : public CCameraController {
 public:
  void ResetCameraToPlayer() override { ++resets; }
  int resets = 0;
};

TEST_F(PlacementTest, TeleportingThePlayerTurnsTheCameraBehindIt) {
  auto* player = new CListedStub;
  Manager->AddObjectToScene(player, nullptr);
  CBaseObject* crate = Named("Crate");
  CCountingControl control;
  CCameraController* saved = CObjectManager::GameControl;
  CObjectManager::GameControl = &control;
  player->TeleportV(Vector(100, 0, 100, 1), Vector(0, 0, 0, 1), 0);
  EXPECT_EQ(control.resets, 0) << "not the player yet";
  Manager->AddObjectToPlayerCharactersList(player);
  crate->TeleportV(Vector(200, 0, 100, 1), Vector(0, 0, 0, 1), 0);
  EXPECT_EQ(control.resets, 0);
  player->TeleportV(Vector(300, 0, 100, 1), Vector(0, 0, 0, 1), 0);
  EXPECT_EQ(control.resets, 1);
  EXPECT_TRUE(Near(player->Position, Vector(300, 0, 100, 1), 1e-4f));
  Manager->RemoveObjectFromPlayerCharactersList(player);
  CObjectManager::GameControl = saved;
}

// Ground at a height of its own, with one tile box that does not fit and an object that stands
// in every tile unless the query ignores it.
class CFlatGround : public CFreeSpaceMap {
 public:
  bool Fits_TileOnly(const COctBox& tiles, int, const CBaseCharacterObject*,
                     const CBaseObject* ignore1, const CBaseObject* ignore2) const override {
    if (standing && standing != ignore1 && standing != ignore2) return false;
    return tiles.min.x != blockedCell;
  }
  const CBaseObject* standing = nullptr;
  float GetHeightAt(const Vector& point, Vector*, int,
                    const CBaseCharacterObject*) const override {
    return point.x < 5000 ? height : -FLT_MAX;
  }
  float height = 50;
  int blockedCell = -1;
};

TEST_F(PlacementTest, PlaceItemSetsTheObjectOntoTheGroundOrLeavesItAlone) {
  CBaseObject* parent = Named("Parent");
  parent->SetPosition(Vector(1000, 100, 1000));
  CBaseObject* o = Named("O", parent);
  o->SetPosition(Vector(10, 0, 20));
  EXPECT_FALSE(o->PlaceItem()) << "no free-space map";

  CFlatGround ground;
  Manager->FreeSpaceMap = &ground;
  ASSERT_TRUE(o->PlaceItem());
  // Ten above the ground (the floating height), in the parent's terms.
  EXPECT_TRUE(Near(o->renderMatrix[3], Vector(1010, 60, 1020, 1), 1e-3f));
  EXPECT_TRUE(Near(o->Position, Vector(10, -40, 20, 1), 1e-3f));

  ground.blockedCell = o->GetTileBox().min.x;
  ground.height = 0;
  EXPECT_FALSE(o->PlaceItem());
  EXPECT_TRUE(Near(o->Position, Vector(10, -40, 20, 1), 1e-3f));

  // The player is no obstacle; anyone else standing there is.
  ground.blockedCell = -1;
  ground.height = 50;
  auto* player = new CListedStub;
  Manager->AddObjectToScene(player, nullptr);
  Manager->AddObjectToPlayerCharactersList(player);
  ground.standing = player;
  EXPECT_TRUE(o->PlaceItem());
  ground.standing = parent;
  EXPECT_FALSE(o->PlaceItem());
  ground.standing = nullptr;
  Manager->RemoveObjectFromPlayerCharactersList(player);

  // No ground below: the object would stand at -FLT_MAX.
  parent->SetPosition(Vector(6000, 100, 1000));
  EXPECT_FALSE(o->PlaceItem());
  EXPECT_TRUE(Near(o->Position, Vector(10, -40, 20, 1), 1e-3f));
  Manager->FreeSpaceMap = nullptr;
}

// Mesh objects with the four frame markers are seen where the markers are: another object's
// sector by their centre, the screen rectangle by the four, the target point by their centre.
class MarkerPlacementTest : public MeshObjectFixture {};

TEST_F(MarkerPlacementTest, MeshesAreSeenAtTheirFrameMarkers) {
  // Markers 15 to 18 at (100 +- 20, 30 +- 10, 0) of the model.
  const float corners[4][2] = {{80, 20}, {120, 20}, {120, 40}, {80, 40}};
  Matrix mounts[4];
  for (int i = 0; i < 4; ++i) {
    mounts[i] = Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, corners[i][0], corners[i][1], 0, 1};
    Door.model.mountMatrices[15 + i] = &mounts[i];
  }
  CTestMesh* viewer = MakeMesh(Door, "Viewer");
  CTestMesh* door = MakeMesh(Door, "Door2");
  ASSERT_NE(door, nullptr);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(door->markerMatrices[15 + i], nullptr);
    *door->markerMatrices[15 + i] = mounts[i];
  }
  viewer->SetPosition(Vector(4000, 0, 4000, 1));
  door->SetPosition(Vector(4000, 0, 4050, 1));

  // Straight ahead by its position; 63.4 degrees to the side by its markers' centre.
  float angle = 0;
  EXPECT_EQ(viewer->Get2ndObjectPosition(door, 90, &angle), 2);
  EXPECT_NEAR(angle, std::atan2(100.0, 50.0) * 180 / M_PI, 1e-3);
  viewer->kind &= ~OBJ_MESH;
  EXPECT_EQ(viewer->Get2ndObjectPosition(door, 90, &angle), 0) << "a viewer that is no mesh";
  viewer->kind |= OBJ_MESH;

  CCamera camera(0, 0);
  CCamera* saved = gMainCamera;
  gMainCamera = &camera;
  camera.viewMatrix[3].Set(-4000, 0, -4000, 1);
  for (int i = 0; i < 3; ++i) camera.projectionMatrix[i][i] = 0.01f;
  CVector2 lo, hi, point;
  door->Get2DRect(lo, hi);
  EXPECT_NEAR(lo.x, 0.9f, 1e-5f);
  EXPECT_NEAR(hi.x, 1.1f, 1e-5f);
  EXPECT_NEAR(lo.y, 0.3f, 1e-5f);
  EXPECT_NEAR(hi.y, 0.4f, 1e-5f);
  door->GetTargetPoint(point);
  EXPECT_NEAR(point.x, 1.0f, 1e-5f);
  EXPECT_NEAR(point.y, 0.35f, 1e-5f);
  gMainCamera = saved;
  for (int i = 0; i < 4; ++i) Door.model.mountMatrices[15 + i] = nullptr;
}

}  // namespace
