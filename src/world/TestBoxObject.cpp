/*
 * Decides whether points lie in a trigger volume. IsInside hands an object's position to
 * IsInsideV, which moves it into local space for IsInsideLocal, and that asks In and then the
 * integrated children.
 */
#include "world/TestBoxObject.h"

#include <cmath>

#include "world/ObjectManager.h"
#include "world/Sector.h"

bool CTestBoxObject::In(const CVector3& p) const {
  return std::fabs(p.x) < Size.x * 0.5f && std::fabs(p.y) < Size.y * 0.5f &&
         std::fabs(p.z) < Size.z * 0.5f;
}

// Here Size.x is the radius, not the width: with 20, a point 19 from the centre is inside.
bool CTestSphereObject::In(const CVector3& p) const { return p.length2() < Size.x * Size.x; }

bool CTestBoxObject::IsInsideLocal(const Vector& local, const Vector& world) const {
  if (In(CVector3(local))) return true;
  for (const CBaseObject* o = objfirst; o; o = o->next) {
    const auto* child = dynamic_cast<const CTestBoxObject*>(o);
    // The child gets the world point because it applies its own inverse matrix.
    if (child && child->Integrate_with_parent && child->IsInsideV(world)) return true;
  }
  return false;
}

bool CTestBoxObject::IsInsideV(const Vector& point) const {
  const Vector world(point.x, point.y, point.z, 1);
  return IsInsideLocal(inverseRenderMatrix * world, world);
}

bool CTestBoxObject::IsInside(const CBaseObject* object) const {
  return object && IsInsideV(object->renderMatrix[3]);
}

void CTestBoxObject::EnableSector(bool enable) {
  if (!Sector_box) return;
  sectorEnabled = enable;
  if (CObjectManager* manager = gObjectManager) {
    if (CSector* sector = CSector::FindByBoxObject(manager->Sectors, this))
      sector->Enabled = enable;
  }
}
