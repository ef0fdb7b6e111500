#include "world/PathObject.h"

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
