#include "world/objects/CameraObject.h"

#include <cmath>

#include "properties/DescribedClassRow.h"
#include "properties/GlobalFeel.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "world/math/BoundingBox.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"

void EditorRefreshHook() {}

void CCameraObject::UpdateProperties() {
  CGroupObject::UpdateProperties();
  UpdateLocation();
}

void CCameraObject::BindTemplate(CBaseTemplate* t) {
  CGroupObject::BindTemplate(t);
  UpdateProperties();
}

CBaseObject* CCameraObject::Duplicate(CBaseObject* parent) {
  return PlaceCopiedPoint(this, CGroupObject::Duplicate(parent), parent);
}

bool CCameraObject::IsVisible(int pass, int options) {
  if (pass == RENDER_PASS_GAME || (options & kHideCamerasOption)) return false;
  return CGroupObject::IsVisible(pass, options);
}

void CCameraObject::SetRotation(const Vector& angles) {
  Vector view = angles;
  // Upside down is the same view turned about: without roll the pitch and heading change.
  if (std::floor(angles.z + 0.5f) == 180.0f) {
    view.x = angles.x + 180.0f;
    view.y = 180.0f - angles.y;
  }
  // Wrapped with a remainder, so a huge or endless angle cannot keep a loop going.
  view = Vector(WrapDegrees(view.x), WrapDegrees(view.y), 0, 1);
  CGroupObject::SetRotation(view);
}

namespace {

// How far the camera sees for its zoom: Camera_zoom / tan(TPP_FOV / 2). A field of view of 0 or
// of half a turn and more has no finite distance: such a setting gives the zoom itself.
float ViewDistance(float zoom) {
  const float fov = gGlobalFeel ? gGlobalFeel->TPP_FOV : 60.0f;
  const bool usable = fov > 0.0f && fov < 180.0f;
  return usable ? zoom / std::tan(fov * (3.14159265f / 180.0f) / 2.0f) : zoom;
}

}  // namespace

void CCameraObject::GetMyBoundingBox(CBoundingBox& box) const {
  const float d = ViewDistance(Camera_zoom);
  const float half = std::fabs(d) / 2;
  box.min.Set(-half, -half, std::fmin(0.0f, d), 1);
  box.max.Set(half, half, std::fmax(0.0f, d), 1);
}

void CCameraObject::UpdateLocation() {
  CGroupObject::UpdateLocation();
  CPathObject* path = GetMyPath();
  if (!path || !gObjectManager) return;
  path->Refile();
  path->RebuildCameraSplines();
}

CPathObject* CCameraObject::GetMyPath() const { return dynamic_cast<CPathObject*>(belongsTo); }

void CCameraObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME || pass == RENDER_PASS_TILES) return;
  const Vector colour = GetOutlineColor();
  GLColor4(colour.x, colour.y, colour.z, colour.w);
  const float d = ViewDistance(Camera_zoom);
  const Vector tip(0, 0, d, 1);
  DrawLine3D(Vector(0, 0, 0, 1), tip);
  // The arrow head at the tip.
  const float head = std::fabs(d) * 0.1f;
  DrawLine3D(tip, Vector(head, 0, d - head, 1));
  DrawLine3D(tip, Vector(-head, 0, d - head, 1));
  if (!isSelected) return;
  // The view frame at that distance, 4 wide to 3 high.
  const float w = std::fabs(d) / 2, h = w * 0.75f;
  const Vector corners[4] = {{-w, -h, d, 1}, {w, -h, d, 1}, {w, h, d, 1}, {-w, h, d, 1}};
  for (const Vector& corner : corners) DrawLine3D(tip, corner);
}

void DescribeCameraObject(CSchemaBuilder<CCameraObject>& fields) {
  fields.Section("Camera_properties");
  fields.Float<&CCameraObject::Camera_zoom>("Camera_zoom");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CCameraObject, CGroupObject, DescribeCameraObject> kCameraObjectRow(
    "CCameraObject", 48);

}  // namespace
