/*
 * Treats the flag and camera children of a path as its points, finds them by order or by distance,
 * and turns the cameras into two splines over the parameter 0..1. Child order is path order: the
 * searches walk the sibling links, and an inserted point is placed by changing those links. World
 * positions are read from renderMatrix, so the matrices must be current before a search, a rebuild
 * or an insertion.
 */
#include "world/PathObject.h"

#include <cmath>
#include <vector>

#include "properties/GlobalFeel.h"
#include "world/BoundingBox.h"
#include "world/CameraObject.h"
#include "world/FlagObject.h"
#include "world/NaturalSpline.h"
#include "world/ObjectManager.h"

namespace {

// The child of the kind whose world position is nearest to the point: strictly nearer replaces,
// so the first of equals stays.
CBaseObject* ClosestChild(const CBaseObject* path, uint32_t kindBit, const Vector& point) {
  CBaseObject* closest = nullptr;
  float best = 2147483648.0f;
  for (CBaseObject* o = path->objfirst; o; o = o->next) {
    if (!(o->kind & kindBit)) continue;
    // Squared lengths order the children just as true distances would, without a root. The
    // starting limit of 2^31 therefore means about 46341 units.
    const float distance = Vector(point, o->renderMatrix[3]).length2();
    if (distance < best) {
      best = distance;
      closest = o;
    }
  }
  return closest;
}

CBaseObject* FirstChild(const CBaseObject* path, uint32_t kindBit) {
  for (CBaseObject* o = path->objfirst; o; o = o->next)
    if (o->kind & kindBit) return o;
  return nullptr;
}

CBaseObject* LastChild(const CBaseObject* path, uint32_t kindBit) {
  for (CBaseObject* o = path->objlast; o; o = o->prev)
    if (o->kind & kindBit) return o;
  return nullptr;
}

bool IsPoint(const CBaseObject* o) { return (o->kind & (OBJ_FLAG | OBJ_CAMERA)) != 0; }

// The angle moved by whole turns to within half a turn of the previous one (exactly half a turn
// stays), so a spline through them takes the short way.
float UnwrapAngle(float angle, float previous) {
  // For angle 350 and previous 10 the difference 340 becomes -20, and the result is -10. The
  // remainder keeps the sign of the difference, so both corrections are needed.
  float d = std::fmod(angle - previous, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  // An infinite or NaN angle repeats the previous one and does not spoil the spline.
  return std::isfinite(d) ? previous + d : previous;
}

// Only the heading of a point or a path counts.
Vector HeadingOnly(const Vector& angles) { return Vector(0, angles.y, 0, 1); }

}  // namespace

CFlagObject* CPathObject::GetClosestFlag(const Vector& point) const {
  return static_cast<CFlagObject*>(ClosestChild(this, OBJ_FLAG, point));
}
CFlagObject* CPathObject::GetFirstFlag() const {
  return static_cast<CFlagObject*>(FirstChild(this, OBJ_FLAG));
}
CFlagObject* CPathObject::GetLastFlag() const {
  return static_cast<CFlagObject*>(LastChild(this, OBJ_FLAG));
}
CCameraObject* CPathObject::GetClosestCamera(const Vector& point) const {
  return static_cast<CCameraObject*>(ClosestChild(this, OBJ_CAMERA, point));
}
CCameraObject* CPathObject::GetFirstCamera() const {
  return static_cast<CCameraObject*>(FirstChild(this, OBJ_CAMERA));
}
CCameraObject* CPathObject::GetLastCamera() const {
  return static_cast<CCameraObject*>(LastChild(this, OBJ_CAMERA));
}

CCameraObject* CCameraObject::GetNextCamera() const {
  // The cast also gives null for a camera without a parent.
  auto* path = dynamic_cast<CPathObject*>(belongsTo);
  if (!path) return nullptr;
  // On a looped path this never runs out, and a lone camera is its own successor, so a walk over
  // the cameras needs a count to stop it.
  for (CBaseObject* o = next; o; o = o->next)
    if (o->kind & OBJ_CAMERA) return static_cast<CCameraObject*>(o);
  // A looped path goes on from its first point.
  return path->Path_looped ? path->GetFirstCamera() : nullptr;
}

void CPathObject::BindTemplate(CBaseTemplate* t) {
  CGroupObject::BindTemplate(t);
  if (gObjectManager) gObjectManager->AddObjectToPathsList(this);
}

void CPathObject::ResetForActivation() {
  CGroupObject::ResetForActivation();
  if (gObjectManager) gObjectManager->AddObjectToPathsList(this);
}

// Angles of (30, 90, 10) become (0, 90, 0): a path turns about the vertical but does not tilt.
void CPathObject::SetRotation(const Vector& angles) { CGroupObject::SetRotation(HeadingOnly(angles)); }

void CPathObject::GetMyBoundingBox(CBoundingBox& box) const {
  box.Reset();
  for (const CBaseObject* o = objfirst; o; o = o->next) {
    if (!IsPoint(o)) continue;
    CBoundingBox own;
    o->GetMyBoundingBox(own);
    // Each point's own box is taken through its locationMatrix, which places it relative to the
    // path.
    box.Expand(own, o->locationMatrix);
  }
  // A path with no points, or children that are no points, stands as a marker of its own size:
  // an empty box would file it nowhere.
  if (!box.IsValid()) {
    box.min.Set(-10, -10, -10, 1);
    box.max.Set(10, 10, 10, 1);
  }
}

void CPathObject::Refile() {
  UpdateTileBox();
  RefileInWorld();
}

void CPathObject::RebuildCameraSplines() {
  if (!Camera_path) return;
  // The old curves go before the remaining checks, so a path that is now linear or has fewer than
  // two cameras ends with none.
  PositionCurve.reset();
  RotationCurve.reset();
  if (Path_type != PATH_SPLINE) return;
  int cameras = 0;
  for (const CBaseObject* o = objfirst; o; o = o->next)
    if (o->kind & OBJ_CAMERA) cameras++;
  if (cameras < 2) return;
  // A loop repeats its first camera as the closing point: four cameras give five points at 0,
  // 0.25, 0.5, 0.75 and 1. At least two points remain, so the division below is never by zero.
  const int points = cameras + (Path_looped ? 1 : 0);
  std::vector<float> times(size_t(points), 0.0f);
  for (int i = 0; i < points; i++) times[size_t(i)] = float(i) / float(points - 1);
  std::vector<CNumVector3> positions, views;
  const CCameraObject* camera = GetFirstCamera();
  for (int i = 0; i < points && camera; i++, camera = camera->GetNextCamera()) {
    const Vector& at = camera->renderMatrix[3];
    positions.emplace_back(at.x, at.y, at.z);
    float pitch = camera->Rotation.x, heading = camera->Rotation.y;
    // Each angle is compared with the one already unwrapped, so headings 350, 10, 30 become 350,
    // 370, 390.
    if (!views.empty()) {
      pitch = UnwrapAngle(pitch, views.back().x);
      heading = UnwrapAngle(heading, views.back().y);
    }
    views.emplace_back(pitch, heading, camera->Camera_zoom);
  }
  const int boundary =
      Path_looped ? CNaturalSpline::BOUNDARY_CLOSED : CNaturalSpline::BOUNDARY_CLAMPED;
  // The first curve copies the times because the second one takes them over by move.
  PositionCurve = std::make_unique<CNaturalSpline>(boundary, times, std::move(positions));
  RotationCurve = std::make_unique<CNaturalSpline>(boundary, std::move(times), std::move(views));
}

void CPathObject::InsertPointAfter(CBaseObject* point, CBaseObject* existing) {
  if (!point || !existing || existing->belongsTo != this) return;
  // The point must be a child of this path before it can be ordered among the siblings; its next
  // link then tells which case below applies.
  point->ChangeParent(this);
  SetChildAfter(point, existing);
  const Vector& from = existing->renderMatrix[3];
  // With no neighbour on either side the new point lands on the existing one.
  Vector world = from;
  if (point->next) {
    const Vector& to = point->next->renderMatrix[3];
    world = Vector((from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2, 1);
  } else if (existing->prev) {
    // Past the last point by 0.8 of the last segment.
    const Vector& before = existing->prev->renderMatrix[3];
    world = Vector(before.x + 1.8f * (from.x - before.x), before.y + 1.8f * (from.y - before.y),
                   before.z + 1.8f * (from.z - before.z), 1);
  }
  world.w = 1;
  // SetPosition takes path coordinates, hence the inverse matrix; w is 1 so that its translation
  // counts.
  Vector local = inverseRenderMatrix * world;
  local.w = 1;
  point->SetPosition(local);
  UpdateLocation();
}

CBaseObject* PlaceCopiedPoint(CBaseObject* source, CBaseObject* copy, CBaseObject* parent) {
  auto* path = source ? dynamic_cast<CPathObject*>(source->belongsTo) : nullptr;
  // An explicit parent takes precedence; without one, a copy of a path's child joins that path
  // right after its source.
  if (copy && !parent && path) path->InsertPointAfter(copy, source);
  return copy;
}
