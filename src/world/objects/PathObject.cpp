/*
 * Keeps a route whose points are the path's flag and camera children, walked through the sibling
 * links in child order. Lookups, bounds and drawing read the children afresh on each call, and
 * world positions come from renderMatrix, so those matrices must be current. The camera splines
 * are a snapshot instead: they stay as built until RebuildCameraSplines runs again. Paths and
 * flags show only outside the game pass, and the path's settings are stored as one fixed block
 * whose writer and reader share a field list.
 */
#include "world/objects/PathObject.h"

#include <cmath>
#include <vector>

#include "properties/DescribedClassRow.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "world/manager/ObjectBlock.h"
#include "world/math/BoundingBox.h"
#include "world/objects/CameraObject.h"
#include "world/objects/FlagObject.h"
#include "world/math/NaturalSpline.h"
#include "world/manager/ObjectManager.h"

namespace {

// The child of the kind whose world position is nearest to the point: strictly nearer replaces,
// so the first of equals stays.
CBaseObject* ClosestChild(const CBaseObject* path, uint32_t kindBit, const Vector& point) {
  CBaseObject* closest = nullptr;
  // The limit is a squared distance, so it stands for about 46,341 units; children at or beyond
  // that are not chosen.
  float best = 2147483648.0f;
  for (CBaseObject* o = path->objfirst; o; o = o->next) {
    if (!(o->kind & kindBit)) continue;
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
  // 350 after 10 gives d = 340, then -20, and the result -10; 10 after 350 gives d = -340, then
  // 20, and 370. A difference that is not finite returns the previous angle.
  float d = std::fmod(angle - previous, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return std::isfinite(d) ? previous + d : previous;
}

// How far a wall path's wall reaches below and above its route in the editor.
constexpr float kWallBelow = 50.0f;
constexpr float kWallAbove = 150.0f;

// Only the heading of a point or a path counts.
Vector HeadingOnly(const Vector& angles) { return Vector(0, angles.y, 0, 1); }

}  // namespace

// The cast relies on the kind bit alone: a child carrying OBJ_FLAG has to be a CFlagObject.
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

// Flags between two cameras are skipped. On a looped path the walk has no end, and a single camera
// is its own successor, so a caller must count its steps.
CCameraObject* CCameraObject::GetNextCamera() const {
  auto* path = dynamic_cast<CPathObject*>(belongsTo);
  if (!path) return nullptr;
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

// The base class is asked only once the pass and the option allow paths at all.
bool CPathObject::IsVisible(int pass, int options) {
  return pass != RENDER_PASS_GAME && (options & kShowPathsOption) &&
         CGroupObject::IsVisible(pass, options);
}

bool CFlagObject::IsVisible(int pass, int options) {
  return pass != RENDER_PASS_GAME && (options & kShowPathsOption) &&
         CGroupObject::IsVisible(pass, options);
}

void CPathObject::SetRotation(const Vector& angles) { CGroupObject::SetRotation(HeadingOnly(angles)); }

// Each point's own box goes through its locationMatrix, not the renderMatrix used elsewhere for
// world positions, so the union is not a world box. Children that are no points do not widen it.
void CPathObject::GetMyBoundingBox(CBoundingBox& box) const {
  box.Reset();
  for (const CBaseObject* o = objfirst; o; o = o->next) {
    if (!IsPoint(o)) continue;
    CBoundingBox own;
    o->GetMyBoundingBox(own);
    box.Expand(own, o->locationMatrix);
  }
  // A path with no points, or children that are no points, stands as a marker of its own size:
  // an empty box would file it nowhere.
  if (!box.IsValid()) {
    box.min.Set(-10, -10, -10, 1);
    box.max.Set(10, 10, 10, 1);
  }
}

// The box is updated first so that the filing works with the present one.
void CPathObject::Refile() {
  UpdateTileBox();
  RefileInWorld();
}

void CPathObject::RebuildCameraSplines() {
  if (!Camera_path) return;
  // Dropped before the checks below, so a camera path turned linear or left with fewer than two
  // cameras ends up without curves.
  PositionCurve.reset();
  RotationCurve.reset();
  if (Path_type != PATH_SPLINE) return;
  int cameras = 0;
  for (const CBaseObject* o = objfirst; o; o = o->next)
    if (o->kind & OBJ_CAMERA) cameras++;
  if (cameras < 2) return;
  // A looped path repeats its first camera as the closing point: four cameras give five points at
  // 0, 0.25, 0.5, 0.75 and 1, while an open path has four at 0, 1/3, 2/3 and 1. The check above
  // keeps points - 1 at 1 or more.
  const int points = cameras + (Path_looped ? 1 : 0);
  std::vector<float> times(size_t(points), 0.0f);
  for (int i = 0; i < points; i++) times[size_t(i)] = float(i) / float(points - 1);
  std::vector<CNumVector3> positions, views;
  const CCameraObject* camera = GetFirstCamera();
  // The count ends this loop on a looped path, where GetNextCamera comes round to the first camera
  // again.
  for (int i = 0; i < points && camera; i++, camera = camera->GetNextCamera()) {
    const Vector& at = camera->renderMatrix[3];
    positions.emplace_back(at.x, at.y, at.z);
    float pitch = camera->Rotation.x, heading = camera->Rotation.y;
    // Each angle is unwrapped against the one stored before it, so turns add up: headings 0, 120,
    // 240 and a closing 0 are stored as 0, 120, 240 and 360.
    if (!views.empty()) {
      pitch = UnwrapAngle(pitch, views.back().x);
      heading = UnwrapAngle(heading, views.back().y);
    }
    views.emplace_back(pitch, heading, camera->Camera_zoom);
  }
  const int boundary =
      Path_looped ? CNaturalSpline::BOUNDARY_CLOSED : CNaturalSpline::BOUNDARY_CLAMPED;
  PositionCurve = std::make_unique<CNaturalSpline>(boundary, times, std::move(positions));
  // Both curves share the same times, which may be moved away only here, after the first curve has
  // been built from them.
  RotationCurve = std::make_unique<CNaturalSpline>(boundary, std::move(times), std::move(views));
}

void CPathObject::InsertPointAfter(CBaseObject* point, CBaseObject* existing) {
  if (!point || !existing || existing->belongsTo != this) return;
  // The point is linked in before its place is worked out, because point->next below must already
  // be its new neighbour on the route.
  point->ChangeParent(this);
  SetChildAfter(point, existing);
  const Vector& from = existing->renderMatrix[3];
  Vector world = from;
  if (point->next) {
    const Vector& to = point->next->renderMatrix[3];
    world = Vector((from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2, 1);
  } else if (existing->prev) {
    // Past the last point by 0.8 of the last segment.
    const Vector& before = existing->prev->renderMatrix[3];
    // With the previous point at x = 0 and the last at x = 10, the new one lands at 0 + 1.8 * 10 =
    // 18.
    world = Vector(before.x + 1.8f * (from.x - before.x), before.y + 1.8f * (from.y - before.y),
                   before.z + 1.8f * (from.z - before.z), 1);
  }
  world.w = 1;
  // SetPosition takes a place relative to the path, so the world point goes through the path's
  // inverse matrix; w = 1 lets the translation count.
  Vector local = inverseRenderMatrix * world;
  local.w = 1;
  point->SetPosition(local);
  UpdateLocation();
}

CBaseObject* PlaceCopiedPoint(CBaseObject* source, CBaseObject* copy, CBaseObject* parent) {
  auto* path = source ? dynamic_cast<CPathObject*>(source->belongsTo) : nullptr;
  if (copy && !parent && path) path->InsertPointAfter(copy, source);
  return copy;
}

void CPathObject::DrawTransformed(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  GLLoadName(id);
  const Vector colour = GetOutlineColor();
  const float rgba[4] = {colour.x, colour.y, colour.z, colour.w};
  std::vector<Vector> points;
  for (const CBaseObject* o = objfirst; o; o = o->next) {
    if (!IsPoint(o)) continue;
    const Vector& at = o->renderMatrix[3];
    points.emplace_back(at.x, at.y + 2.5f, at.z, 1.0f);
  }
  if (points.empty()) {
    GLPushMatrix();
    // Only this marker needs the path's matrix; the route below is drawn from world positions.
    GLMultMatrix(renderMatrix);
    DrawCrossGizmo(rgba);
    GLPopMatrix();
    return;
  }
  GLColor4(rgba[0], rgba[1], rgba[2], rgba[3]);
  const bool wall = Wall_path && gRenderingFeel && gRenderingFeel->Draw_walls_for_wallpaths;
  // Three points make two segments, or three when looped, where the modulo leads the last point
  // back to the first. The empty case has returned above, so size() - 1 cannot wrap.
  const size_t segments = Path_looped ? points.size() : points.size() - 1;
  for (size_t i = 0; i < segments; i++) {
    const Vector& a = points[i];
    const Vector& b = points[(i + 1) % points.size()];
    DrawLine3D(Vector(a.x - 1, a.y, a.z, 1), Vector(a.x + 1, a.y, a.z, 1));
    DrawLine3D(Vector(a.x, a.y, a.z - 1, 1), Vector(a.x, a.y, a.z + 1, 1));
    DrawLine3D(a, b);
    if (wall) DrawVerticalMarker(a, b, kWallBelow, kWallAbove);
    Vector along(b.x - a.x, b.y - a.y, b.z - a.z, 0);
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    // The arrow head is 4 units long, so shorter segments go without one; this also keeps a zero
    // length out of the divisions below.
    if (!(length > 4)) continue;
    along = Vector(along.x / length, along.y / length, along.z / length, 0);
    // The arrow head at the middle, its barbs 3 units to each side across the segment.
    // The segment's direction crossed with the vertical (none for a vertical segment).
    Vector side(-along.z, 0, along.x, 0);
    const float sideLength = std::sqrt(side.x * side.x + side.z * side.z);
    if (sideLength > 0) side = Vector(side.x / sideLength, 0, side.z / sideLength, 0);
    // On a segment of length 20 the tip lies at 12 and the base at 8.
    const float tipAt = length / 2 + 2, baseAt = length / 2 - 2;
    const Vector tip(a.x + along.x * tipAt, a.y + along.y * tipAt, a.z + along.z * tipAt, 1);
    const Vector base(a.x + along.x * baseAt, a.y + along.y * baseAt, a.z + along.z * baseAt, 1);
    DrawLine3D(tip, Vector(base.x + 3 * side.x, base.y, base.z + 3 * side.z, 1));
    DrawLine3D(tip, Vector(base.x - 3 * side.x, base.y, base.z - 3 * side.z, 1));
  }
}

namespace {

// The order must match PATH_LINEAR = 0 and PATH_SPLINE = 1, since the stored value picks the name.
const char* const kPathTypeNames[] = {"Linear", "Spline", nullptr};

// Writing and reading both run through this list, so its order is the byte layout. Five words of 4
// bytes make up kBlock1Size; adding a field means changing that size, and blocks of the former
// size are then refused.
template <typename Object, typename Transfer>
void TransferPathObjectBlock1(Object& o, Transfer& t) {
  t.Int(o.s_pathobject_blk1_begin);
  t.Int(o.Path_type);
  t.Int(o.Path_looped);
  t.Int(o.Wall_path);
  t.Int(o.Camera_path);
}

}  // namespace

void CPathObject::WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const {
  WriteObjectBlock(bytes, [this](auto& t) { TransferPathObjectBlock1(*this, t); });
}

bool CPathObject::ReadBlock1(const uint8_t* bytes, size_t size) {
  return ReadObjectBlock<kBlock1Size>(bytes, size, [this](auto& t) { TransferPathObjectBlock1(*this, t); });
}

void DescribePathObject(CSchemaBuilder<CPathObject>& fields) {
  using P = CPathObject;
  fields.CheckChoiceRanges();
  fields.Section("Path_properties");
  fields.Int<&P::s_pathobject_blk1_begin>("s_pathobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Enum<&P::Path_type>("Path_type", kPathTypeNames);
  fields.Bool<&P::Path_looped>("Path_looped");
  fields.Bool<&P::Wall_path>("Wall_path", FIELD_EDITOR);
  fields.Bool<&P::Camera_path>("Camera_path", FIELD_EDITOR);
  // The end marker is described as a field but is not carried in the block, which stops at
  // Camera_path.
  fields.Int<&P::s_pathobject_blk1_end>("s_pathobject_blk1_end", FIELD_BLOCK_MARKER);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CPathObject, CGroupObject, DescribePathObject> kPathObjectRow(
    "CPathObject", 41);

}  // namespace
