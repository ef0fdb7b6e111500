#include "world/CameraObject.h"

#include <cmath>

#include "properties/GlobalFeel.h"
#include "world/BoundingBox.h"
#include "world/ObjectManager.h"
#include "world/PathObject.h"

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

void CCameraObject::GetMyBoundingBox(CBoundingBox& box) const {
  const float fov = gGlobalFeel ? gGlobalFeel->TPP_FOV : 60.0f;
  // A field of view of 0 or of half a turn and more has no finite distance: such a setting
  // gives the box of the zoom itself.
  const bool usable = fov > 0.0f && fov < 180.0f;
  const float d =
      usable ? Camera_zoom / std::tan(fov * (3.14159265f / 180.0f) / 2.0f) : Camera_zoom;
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
