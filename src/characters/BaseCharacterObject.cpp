#include "characters/BaseCharacterObject.h"

#include "world/ObjectManager.h"

CBaseCharacterObject::~CBaseCharacterObject() {
  if (CObjectManager* manager = gObjectManager) {
    manager->RemoveObjectFromCharactersList(this);
    manager->RemoveObjectFromPlayerCharactersList(this);
  }
}
