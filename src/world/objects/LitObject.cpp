/*
 * Turns an object's own box into the record its lights are picked by: the box's midpoint, moved
 * into the world where needed, with the location's height and block range.
 */
#include "world/objects/LitObject.h"

#include <algorithm>

#include "world/objects/BaseObject.h"
#include "world/math/BoundingBox.h"

sLitObject LitObject(const CBaseObject* object) {
  sLitObject lit;
  CBoundingBox box;
  object->GetMyBoundingBox(box);
  const Vector centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                      (box.min.z + box.max.z) * 0.5f, 1.0f);
  // The scene root's box is already in the world.
  lit.centre = (object->GetType() & OBJ_SCENE) ? centre : object->locationMatrix * centre;
  // Element 13 is the y translation.
  lit.floor = object->locationMatrix.m[13];
  std::copy(object->BlockRange, object->BlockRange + 4, lit.blockRange);
  return lit;
}
