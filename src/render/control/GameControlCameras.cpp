// The scripted cameras that are not the player camera: linked to an object with an offset, at a
// template's associated camera, at a camera object of the scene, and along a path's camera
// points.
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "core/GlobalTimer.h"
#include "render/control/GameControl.h"
#include "render/GameCamera.h"
#include "world/objects/CameraObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/objects/PathObject.h"
#include "world/scene/Scene.h"

namespace {

const float kDegToRad = 3.14159265358979f / 180.0f;

// The camera distance that shows a view size with the main camera's field of view.
float ZoomForViewSize(const GameCamera& camera, float size) {
  // The field of view is in radians. At 90 degrees the tangent is 1 and the distance equals the
  // size; at 60 degrees a size of 10 needs about 17.3.
  return size / std::tan(camera.camFOV / 2.0f);
}

float Distance3(const Vector& a, const Vector& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Dereferences LinkedObject untested: UseLinkedCamera sets it first, and UpdateLinkedCamera checks
// it.
void CGameControl::LinkedPose(Vector& position, Vector& rotation) const {
  const Matrix local = CameraOffsetMatrix(LinkPosition, LinkRotation);
  // The offset first, then the object's world placement.
  const Matrix world = LinkedObject->GetRenderMatrix() * local;
  MatrixToCameraAngles(world, position, rotation);
}

void CGameControl::UseLinkedCamera(CMeshObject* object, const Vector& position,
                                   const Vector& rotation, float zoom) {
  // A null object leaves the mode and the target untouched.
  if (!object) return;
  Mode = 3;
  // Not owned: the object has to stay alive while the link is in use, since UpdateLinkedCamera
  // reads its matrix each time.
  LinkedObject = object;
  LinkPosition[0] = position.x;
  LinkPosition[1] = position.y;
  LinkPosition[2] = position.z;
  LinkRotation[0] = rotation.x;
  LinkRotation[1] = rotation.y;
  LinkRotation[2] = rotation.z;
  LinkZoom = zoom;
  // Reads the link fields, so they have to be filled before this. The target is the object's pose
  // at this moment; the linked mode computes it afresh on each update.
  LinkedPose(TargetPosition, TargetRotation);
  // The way in leaves the roll out; the linked frames after it keep it.
  const float roll = TargetRotation.z;
  // With a rotation of (10, 30, 5) the target becomes (15, -35, 0).
  if (roll != 0.0f) {
    TargetRotation.x += roll;
    TargetRotation.y = -(TargetRotation.y + roll);
    TargetRotation.z = 0.0f;
  }
  TargetZoom = zoom;
}

void CGameControl::UseAssociatedCamera(CMeshObject* object, const char* name) {
  GameCamera* camera = Camera();
  if (!object || !camera) return;
  // An object without a mesh template and an unknown name both end in no camera found, and the
  // mode and target then stay as they were.
  auto* mesh = dynamic_cast<CMeshTemplate*>(object->GetTemplate());
  const CMeshTemplate::sAssociatedCamera* found = mesh ? mesh->FindAssociatedCamera(name) : nullptr;
  if (!found) return;
  // The size is converted with the present field of view, and the resulting zoom is kept for the
  // whole link.
  UseLinkedCamera(object, found->position, found->rotation, ZoomForViewSize(*camera, found->size));
}

void CGameControl::UseObjectCamera(CCameraObject* object, float zoomOffset) {
  GameCamera* camera = Camera();
  if (!object || !camera) return;
  // The pose is taken once, here; mode 2 has no routine in UpdateMode that would follow the object
  // later.
  Mode = 2;
  Vector position, rotation;
  // Directly under the scene the object's own position and rotation serve; under another parent
  // the pose is taken from the render matrix instead.
  if (dynamic_cast<CScene*>(object->belongsTo)) {
    position = object->GetPosition();
    rotation = object->GetRotation();
  } else {
    MatrixToCameraAngles(object->GetRenderMatrix(), position, rotation);
  }
  float r[4] = {rotation.x, rotation.y, rotation.z, 1.0f};
  CanonicaliseCameraAngles(r);
  TargetPosition = Vector(position.x, position.y, position.z, 1.0f);
  TargetRotation = Vector(r[0], r[1], r[2], 1.0f);
  // The offset is added after the conversion, so it is a distance and does not scale with the
  // field of view.
  TargetZoom = ZoomForViewSize(*camera, object->Camera_zoom) + zoomOffset;
}

void CGameControl::UpdateLinkedCamera() {
  GameCamera* camera = Camera();
  if (!camera || !LinkedObject) return;
  Vector position, rotation;
  LinkedPose(position, rotation);
  PlacePivot(position, rotation.x, rotation.y, rotation.z, LinkZoom);
  camera->camRotation[3] = 1.0f;
  camera->UpdateListener();
}

// The fraction comes from the clock in mode 8 and from the player's position in mode 10. When the
// path offers no pose, the camera keeps its last one.
void CGameControl::UpdatePathCamera(float t) {
  GameCamera* camera = Camera();
  if (!camera || !Path) return;
  CCameraObject* first = Path->GetFirstCamera();
  if (!first) return;
  // The points in child order and the length through them.
  float total = 0.0f;
  int segments = 0;
  const CCameraObject* last = first;
  for (CBaseObject* o = first->next; o; o = o->next) {
    // Other children of the path are skipped, and this test is also what makes the static_cast
    // below valid.
    if (!(o->kind & OBJ_CAMERA)) continue;
    total += Distance3(last->GetPosition(), o->GetPosition());
    last = static_cast<CCameraObject*>(o);
    ++segments;
  }
  if (!Path->Path_looped && t >= 1.0f) {
    // An open path holds its last point.
    const Vector& p = last->GetRenderMatrix()[3];
    const Vector& r = last->GetRotation();
    PlacePivot(p, r.x, r.y, r.z, camera->camZoom);
    camera->camRotation[3] = 1.0f;
    CanonicaliseCameraAngles(camera->camRotation);
    camera->UpdateListener();
    return;
  }
  // A looped path starts over after each round: t = 2.25 gives 0.25.
  const float u = std::fmod(t, 1.0f);
  float v;
  if (Path->Path_type == CPathObject::PATH_SPLINE) {
    if (!Path->PositionCurve || !Path->RotationCurve) return;
    const CNumVector3 p = Path->PositionCurve->PositionAt(u);
    // The rotation curve carries pitch and yaw in x and y and the view size in z, which becomes
    // the zoom at the end.
    const CNumVector3 q = Path->RotationCurve->PositionAt(u);
    PlacePivot(Vector(p.x, p.y, p.z, 1.0f), q.x, q.y, 0.0f, camera->camZoom);
    v = q.z;
  } else {
    // The segment the distance falls in; none for a path without length, a NaN fraction or a
    // distance that rounding puts at the very end.
    const float d = total * u;
    // sum is the length before the current segment and does not exceed d. With segments of 3 and 5
    // and u = 0.5, d is 4: the first ends at 3, the second at 8, so f = (4 - 3) / 5 = 0.2.
    float sum = 0.0f;
    const CCameraObject* a = first;
    const CCameraObject* b = nullptr;
    float f = 0.0f;
    for (int i = 0; i < segments && a; ++i) {
      const CCameraObject* n = a->GetNextCamera();
      if (!n) break;
      const float length = Distance3(a->GetPosition(), n->GetPosition());
      // The strict comparison skips segments without length, so the division below cannot be by
      // zero.
      if (sum + length > d) {
        b = n;
        f = (d - sum) / length;
        break;
      }
      sum += length;
      a = n;
    }
    if (!b) return;
    const Vector& pa = a->GetRenderMatrix()[3];
    const Vector& pb = b->GetRenderMatrix()[3];
    const Vector position(pa.x * (1 - f) + pb.x * f, pa.y * (1 - f) + pb.y * f,
                          pa.z * (1 - f) + pb.z * f, pa.w * (1 - f) + pb.w * f);
    PlacePivot(position, AngleLerp(a->GetRotation().x, b->GetRotation().x, f),
               AngleLerp(a->GetRotation().y, b->GetRotation().y, f), 0.0f, camera->camZoom);
    v = (1 - f) * a->Camera_zoom + f * b->Camera_zoom;
  }
  camera->camRotation[3] = 1.0f;
  // Set after PlacePivot, because that call was given the old zoom. The view size is blended first
  // and converted once.
  camera->camZoom = ZoomForViewSize(*camera, v);
  CanonicaliseCameraAngles(camera->camRotation);
  camera->UpdateListener();
}

void CGameControl::UpdatePathByPlayer() {
  CBaseCharacterObject* player = Player();
  if (!player) return;
  // Walk input is taken relative to the player's own facing: at yaw 0 the angle is 180 degrees, so
  // forward input z = -1 becomes a step along +z.
  const float a = (player->CopyRotation().y + 180.0f) * kDegToRad;
  const float x = Input.WalkX, y = Input.WalkY, z = Input.WalkZ;
  const Vector d(std::cos(a) * x + std::sin(a) * z, y, std::cos(a) * z - std::sin(a) * x, 0.0f);
  // Bits 2, 4 and 8 are removed and bit 1 is set, so flags of 18 become 17. This comes before the
  // path is tested, so the player can walk without one.
  player->ControlPlayerMovement(d, 0.0f, 0.0f, int((Input.Flags & ~uint32_t(2 | 4 | 8)) | 1));
  if (Input.Value != 0) player->ControlPlayerAction(Input.Value);
  if (!Path) return;
  CCameraObject* first = Path->GetFirstCamera();
  CCameraObject* last = Path->GetLastCamera();
  if (!first || !last) return;
  const Vector& f = first->GetRenderMatrix()[3];
  const Vector& g = last->GetRenderMatrix()[3];
  const Vector& p = player->GetPosition();
  const float gx = g.x - f.x, gy = g.y - f.y, gz = g.z - f.z;
  const float length2 = gx * gx + gy * gy + gz * gz;
  // Projects the player onto the straight line from the first to the last point; points in between
  // do not count here. On a line from (0,0,0) to (10,0,0), a player at (4,3,0) gives 40 / 100 =
  // 0.4.
  float fraction = ((p.x - f.x) * gx + (p.y - f.y) * gy + (p.z - f.z) * gz) / length2;
  // One point, or a NaN from it, is the path's start.
  if (!(fraction > 0.0f)) fraction = 0.0f;
  // Beyond the far end the fraction stays 1, where an open path holds its last point.
  if (fraction >= 1.0f) fraction = 1.0f;
  UpdatePathCamera(fraction);
}
