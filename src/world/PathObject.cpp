#include "world/PathObject.h"

#include "world/CameraObject.h"
#include "world/FlagObject.h"

namespace {

// The child of the kind whose world position is nearest to the point: strictly nearer replaces,
// so the first of equals stays.
CBaseObject* ClosestChild(const CBaseObject* path, uint32_t kindBit, const Vector& point) {
  CBaseObject* closest = nullptr;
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
  auto* path = dynamic_cast<CPathObject*>(belongsTo);
  if (!path) return nullptr;
  for (CBaseObject* o = next; o; o = o->next)
    if (o->kind & OBJ_CAMERA) return static_cast<CCameraObject*>(o);
  // A looped path goes on from its first point.
  return path->Path_looped ? path->GetFirstCamera() : nullptr;
}
