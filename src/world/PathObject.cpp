#include "world/PathObject.h"

#include "world/CameraObject.h"
#include "world/FlagObject.h"

CFlagObject* CPathObject::GetClosestFlag(const Vector& point) const {
  CFlagObject* closest = nullptr;
  float best = 2147483648.0f;
  for (CBaseObject* o = objfirst; o; o = o->next) {
    auto* flag = dynamic_cast<CFlagObject*>(o);
    if (!flag) continue;
    const float distance = Vector(point, flag->renderMatrix[3]).length2();
    if (distance < best) {
      best = distance;
      closest = flag;
    }
  }
  return closest;
}

CCameraObject* CPathObject::GetFirstCamera() const {
  for (CBaseObject* o = objfirst; o; o = o->next)
    if (o->kind & OBJ_CAMERA) return static_cast<CCameraObject*>(o);
  return nullptr;
}

CCameraObject* CPathObject::GetLastCamera() const {
  for (CBaseObject* o = objlast; o; o = o->prev)
    if (o->kind & OBJ_CAMERA) return static_cast<CCameraObject*>(o);
  return nullptr;
}

CCameraObject* CCameraObject::GetNextCamera() const {
  auto* path = dynamic_cast<CPathObject*>(belongsTo);
  if (!path) return nullptr;
  for (CBaseObject* o = next; o; o = o->next)
    if (o->kind & OBJ_CAMERA) return static_cast<CCameraObject*>(o);
  // A looped path goes on from its first point.
  return path->Path_looped ? path->GetFirstCamera() : nullptr;
}
