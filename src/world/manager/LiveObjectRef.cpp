/*
 * Pairs a pointer with its registry stamp in Set, so that Get can ask the current manager about
 * that life; a zero stamp skips the check.
 */
#include "world/manager/LiveObjectRef.h"

#include "world/manager/ObjectManager.h"

void CLiveObjectRef::Set(CBaseObject* object) {
  Object = object;
  CObjectManager* manager = gObjectManager;
  Stamp = object && manager ? manager->Registry.GetStamp(object) : 0;
}

CBaseObject* CLiveObjectRef::Get() const {
  if (!Object || !Stamp) return Object;
  CObjectManager* manager = gObjectManager;
  return manager && manager->Registry.IsAlive(Object, Stamp) ? Object : nullptr;
}
