// The object's placement setters, its matrices from and to placements, its directions and
// screen projections, teleporting and setting it onto the ground.
#include <cfloat>
#include <cmath>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "render/CameraController.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/ListedCharacter.h"
#include "world/objects/MeshObject.h"

namespace {

// Held as a double, so Get2ndObjectPositionV multiplies in double precision before it narrows the
// angle to float.
constexpr double kDegreesPerRadian = 57.29578;

// A world coordinate kept inside the world square; NaN counts as below it.
float ClampToWorld(float coordinate) {
  if (!(coordinate > 0)) return 0;
  return coordinate < CBaseObject::kWorldSize ? coordinate : CBaseObject::kWorldSize;
}

// The range is half-open: 0 is inside, kWorldSize is not, although ClampToWorld can return exactly
// kWorldSize. NaN fails the comparison and counts as outside, which sends it to the clamp in
// SetPosition.
bool IsInsideWorld(float coordinate) {
  return coordinate >= 0 && coordinate < CBaseObject::kWorldSize;
}

// The world point of a point in the object's parent space (the point itself under the root).
Vector ParentToWorld(const CBaseObject& object, const Vector& point) {
  const CBaseObject* parent = object.belongsTo;
  if (!parent || (parent->kind & OBJ_SCENE)) return point;
  return parent->renderMatrix * point;
}

// The centre of the object's own box in the world (the root's box is taken as it is).
void BoxCentreInWorld(const CBaseObject& object, Vector& point) {
  CBoundingBox box;
  object.GetMyBoundingBox(box);
  const Vector centre(box.GetCenter());
  point = (object.kind & OBJ_SCENE) ? centre : object.renderMatrix * centre;
}

// The world positions of a mesh object's frame markers 18, 17, 16 and 15; false for an object
// that is no mesh kind, has no model or lacks one of them (its rectangle would shrink to a point).
bool FrameMarkerPoints(const CBaseObject& object, Vector (&points)[4]) {
  const auto* mesh = (object.kind & OBJ_MESH) ? dynamic_cast<const CMeshObject*>(&object) : nullptr;
  if (!mesh || !mesh->GetCurrentMesh()) return false;
  const int markers[4] = {18, 17, 16, 15};
  // All four markers are checked before one is posed, so a false answer leaves points untouched.
  for (int marker : markers)
    if (!mesh->markerMatrices[marker]) return false;
  // Posing is the frame's cache: reading the markers changes nothing that the caller sees.
  auto* posed = const_cast<CMeshObject*>(mesh);
  for (int i = 0; i < 4; ++i) points[i] = posed->GetMarkerMatrix(markers[i])[3];
  return true;
}

const CBaseObject* PlayerObject() {
  CObjectManager* manager = gObjectManager;
  return manager ? static_cast<const CBaseObject*>(manager->PlayerCharacters.first) : nullptr;
}

const CBaseCharacterObject* PlayerCharacter() {
  CObjectManager* manager = gObjectManager;
  CListedCharacter* player = manager ? manager->PlayerCharacters.first : nullptr;
  return player ? player->Character() : nullptr;
}

}  // namespace

// Maps clip space to a square of 0 to 1 with y running down: x/w = -1 and y/w = 1 give (0, 0), and
// the middle of the view gives (0.5, 0.5). On false, screen keeps its old value, which
// GetTargetPoint relies on.
bool ProjectToScreen(const Vector& world, CVector2& screen) {
  const CCamera* camera = gMainCamera;
  if (!camera) return false;
  const Vector clip = camera->projectionMatrix * (camera->viewMatrix * world);
  if (clip.w == 0) return false;
  screen.Set((clip.x / clip.w + 1) * 0.5f, 1 - (clip.y / clip.w + 1) * 0.5f);
  return true;
}


// The inverse of ParentToWorld. Nothing is recomputed here, so the parent's inverseRenderMatrix
// must be up to date.
Vector CBaseObject::WorldToParentSpace(const Vector& world) const {
  if (!belongsTo || (belongsTo->kind & OBJ_SCENE)) return world;
  return belongsTo->inverseRenderMatrix * world;
}

// The point is in parent space but the limits are those of the world, so it is converted, clamped
// and converted back. Only x and z are limited, and an object without a parent is not limited at
// all. A Fixed object or an unchanged point returns before UpdateLocation.
void CBaseObject::SetPosition(const Vector& point) {
  if (Fixed || (point.x == Position.x && point.y == Position.y && point.z == Position.z)) return;
  const Vector local(point.x, point.y, point.z, 1);
  if (belongsTo) {
    Vector world = ParentToWorld(*this, local);
    if (!IsInsideWorld(world.x) || !IsInsideWorld(world.z)) {
      world.x = ClampToWorld(world.x);
      world.z = ClampToWorld(world.z);
      Position = WorldToParentSpace(world);
      // The product with the inverse matrix sets w as well; a position needs w = 1 for
      // translations to apply to it.
      Position.w = 1;
      UpdateLocation();
      return;
    }
  }
  // A point inside the world is stored as given, without the rounding of a trip to world space and
  // back.
  Position = local;
  UpdateLocation();
}

void CBaseObject::SetRotation(const Vector& angles) {
  // The angles are compared before wrapping: with 10 stored, a call with 370 is not taken as
  // unchanged and goes on to UpdateLocation.
  if (Fixed || (angles.x == Rotation.x && angles.y == Rotation.y && angles.z == Rotation.z))
    return;
  Rotation.Set(WrapDegrees(angles.x), WrapDegrees(angles.y), WrapDegrees(angles.z), 1);
  UpdateLocation();
}

void CBaseObject::SetScale(const Vector& scale) {
  if (Fixed || (scale.x == Scale.x && scale.y == Scale.y && scale.z == Scale.z)) return;
  Scale.Set(scale.x, scale.y, scale.z, 1);
  UpdateLocation();
}

// The three parts are stored, not the matrix itself. Unlike the single setters above, this tests
// neither Fixed nor equality and applies no world limit.
void CBaseObject::SetMatrix(const Matrix& local) {
  local.DecomposeLocationMatrix(Position, Rotation, Scale);
  UpdateLocation();
}

void CBaseObject::SetGlobalMatrix(const Matrix& world) {
  if (!belongsTo) {
    SetMatrix(world);
    return;
  }
  Matrix local;
  // World is parent times local, so local is the parent's inverse times world. The root is treated
  // as a parent here like any other.
  local.Mult(belongsTo->inverseRenderMatrix, world);
  SetMatrix(local);
}

// The position passes through SetPosition, so Fixed and the world limits apply to it. The camera
// is turned last, when the object already has its new place.
void CBaseObject::TeleportV(const Vector& position, const Vector& rotation, int flag) {
  SetPosition(position);
  SetRotation(rotation);
  CConsole::print(0, "%s teleported [%f,%f,%f]", Name, position.x, position.y, position.z);
  TurnCameraIfPlayer();
}

void CBaseObject::TurnCameraIfPlayer() const {
  if (CObjectManager::GameControl && PlayerObject() == this)
    CObjectManager::GameControl->ResetCameraToPlayer();
}

void CBaseObject::Teleport(CBaseObject* destination, int flag) {
  if (!destination) {
    CConsole::print(1, "%s: attempt to teleport to a NULL destination", Name);
    return;
  }
  Vector position, rotation, scale;
  // The world matrix includes the transforms of the destination's parents, which its own Position
  // and Rotation lack. The scale comes out of the same call but goes no further.
  destination->renderMatrix.DecomposeLocationMatrix(position, rotation, scale);
  rotation.CorrectRotation();
  TeleportV(position, rotation, flag);
}

// Tests the tiles first and the height second, and leaves the object where it is unless both give
// a result.
bool CBaseObject::PlaceItem() {
  const CFreeSpaceMap* map = gObjectManager ? gObjectManager->FreeSpaceMap : nullptr;
  const CBaseObject* player = PlayerObject();
  if (!map || !map->Fits_TileOnly(GetTileBox(), 0, nullptr, player, this)) return false;
  Vector world = renderMatrix[3];
  const float ground = map->GetHeightAt(world, nullptr, 0, PlayerCharacter());
  // No ground below: the object would stand at -FLT_MAX.
  if (!(ground > -FLT_MAX)) return false;
  // Only the height changes; x and z stay those of the world matrix. With ground at 120 and no
  // gGlobalFeel, y becomes 130.
  world.y = ground + (gGlobalFeel ? gGlobalFeel->Item_floating_height : 10.0f);
  world.w = 1;
  // SetPosition expects parent space, while the height was found in world space.
  SetPosition(WorldToParentSpace(world));
  return true;
}

void CBaseObject::GetLOSStart(Vector& point) const { BoxCentreInWorld(*this, point); }
void CBaseObject::GetLOSEnd(Vector& point) const { BoxCentreInWorld(*this, point); }

Vector CBaseObject::GetGlobalDirVector() const {
  return Vector(CVector3(renderMatrix[2]).normalize());
}

// Turns x and z a quarter about the vertical axis: a direction of (0, 0, 1) gives (-1, 0, 0).
Vector CBaseObject::GetGlobalLeftVector() const {
  const CVector3 dir = CVector3(renderMatrix[2]).normalize();
  return Vector(-dir.z, dir.y, dir.x);
}

// Returns the sector the point lies in, seen from this object's facing: 0 in front, 2 on the
// positive side, 3 on the negative side, 1 behind. With a frontAngle of 90, the front is -45 to
// 45, the sides reach out to 135 and -135, and the rest is behind.
int CBaseObject::Get2ndObjectPositionV(const Vector& point, float frontAngle,
                                       float* angle) const {
  const Vector& own = renderMatrix[3];
  const Vector& axis = renderMatrix[2];
  // In single precision, where a point straight behind is 180 and not a hair above it.
  float a = float((std::atan2(point.x - own.x, point.z - own.z) - std::atan2(axis.x, axis.z)) *
                  kDegreesPerRadian);
  // Folds the difference into the range above -180 up to 180. A point at -170 seen from an axis at
  // 170 differs by -340, which becomes 20.
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a > 180.0f) a -= 360.0f;
  if (angle) *angle = a;
  const float half = frontAngle / 2;
  const float third = (360.0f - frontAngle) * 0.33333334f;
  // Shared borders go to the front first and then to the sides, so the order of the tests does not
  // matter but their open and closed ends do.
  if (-half <= a && a <= half) return 0;
  if (half < a && a <= half + third) return 2;
  if (-(half + third) <= a && a < -half) return 3;
  return 1;
}

int CBaseObject::Get2ndObjectPosition(const CBaseObject* other, float frontAngle,
                                      float* angle) const {
  if (!other) {
    CConsole::print(1, "%s: Get2ndObjectPosition without an object", Name);
    if (angle) *angle = 0;
    return 0;
  }
  Vector point = other->renderMatrix[3];
  Vector markers[4];
  // The mean of the four frame markers replaces the other object's origin only if this object is a
  // mesh kind too; otherwise the origin from its world matrix is used.
  if ((kind & OBJ_MESH) && FrameMarkerPoints(*other, markers)) {
    point = Vector((markers[0].x + markers[1].x + markers[2].x + markers[3].x) * 0.25f,
                   (markers[0].y + markers[1].y + markers[2].y + markers[3].y) * 0.25f,
                   (markers[0].z + markers[1].z + markers[2].z + markers[3].z) * 0.25f, 1);
  }
  return Get2ndObjectPositionV(point, frontAngle, angle);
}

// Collects the boxes in this object's own space: each child's box is built in the child's space
// and brought up one level by its locationMatrix. The object's own box is always included,
// whatever the masks say.
void CBaseObject::GetChildrenBox(CBoundingBox& box, uint32_t include, uint32_t exclude) const {
  GetMyBoundingBox(box);
  for (const CBaseObject* child = objfirst; child; child = child->next) {
    // An include mask of 0 admits all kinds, and exclude wins over include. A child that is
    // skipped takes its whole subtree with it, even descendants that would match.
    if ((include && !(child->kind & include)) || (child->kind & exclude)) continue;
    CBoundingBox childBox;
    child->GetChildrenBox(childBox, include, exclude);
    box.Expand(childBox, child->locationMatrix);
  }
}

float CBaseObject::HalvorinDistanceFromCamera() const {
  if (!gMainCamera) return 0;
  CBoundingBox box;
  GetGlobalBB(box);
  return box.HalvorinDistance(CVector3(gMainCamera->GetPosition()));
}

void CBaseObject::Get2DRect(CVector2& minimum, CVector2& maximum) const {
  // The rectangle starts inside out, so the first projected corner sets both ends. If no corner
  // can be projected it stays that way, with minimum above maximum.
  minimum.Set(1000000.0f, 1000000.0f);
  maximum.Set(-1000000.0f, -1000000.0f);
  Vector corners[8];
  Vector markers[4];
  if (FrameMarkerPoints(*this, markers)) {
    // The four markers fill the eight places twice; repeated points do not alter a minimum or
    // maximum.
    for (int i = 0; i < 8; ++i) corners[i] = markers[i % 4];
  } else {
    CBoundingBox box;
    GetMyBoundingBox(box);
    // The bits of corner choose between min and max for x, y and z: corner 5 takes max.x, min.y
    // and max.z.
    for (int corner = 0; corner < 8; ++corner)
      corners[corner] = renderMatrix * Vector(corner & 1 ? box.max.x : box.min.x,
                                              corner & 2 ? box.max.y : box.min.y,
                                              corner & 4 ? box.max.z : box.min.z);
  }
  for (const Vector& corner : corners) {
    CVector2 screen;
    if (!ProjectToScreen(corner, screen)) continue;
    minimum.Set(std::fmin(minimum.x, screen.x), std::fmin(minimum.y, screen.y));
    maximum.Set(std::fmax(maximum.x, screen.x), std::fmax(maximum.y, screen.y));
  }
}

void CBaseObject::GetTargetPoint(CVector2& point) const {
  // This is the answer when the projection fails, since ProjectToScreen then leaves point alone.
  point.Set(0, 0);
  Vector target = renderMatrix[3];
  if (kind & OBJ_MESH) {
    if (const auto* mesh = dynamic_cast<const CMeshObject*>(this)) {
      // Posing is the frame's cache: reading the markers changes nothing that the caller sees.
      const CVector3 centre = const_cast<CMeshObject*>(mesh)->GetCenterUsingMarkers();
      target = Vector(centre.x, centre.y, centre.z, 1);
    }
  }
  ProjectToScreen(target, point);
}

// Both pointers are followed without a test, so neither may be null. The distance is between the
// world origins, height included.
float CBaseObject::distance(const CBaseObject* a, const CBaseObject* b) {
  const Vector& p = a->renderMatrix[3];
  const Vector& q = b->renderMatrix[3];
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One tile counts as 5 units: a MaxDistance of 3 between the tile boxes gives 15.
float CBaseObject::combatDistance(const CBaseObject* a, const CBaseObject* b) {
  return 5.0f * float(a->GetTileBox().MaxDistance(b->GetTileBox()));
}
