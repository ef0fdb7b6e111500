/*
 * Draws the cross in the outline colour, unpacked into four floats; pass 10 draws nothing.
 */
#include "world/GroupObject.h"

#include "render/Gizmos.h"

void CGroupObject::Draw(int pass) {
  if (pass == 10) return;
  const Vector colour = GetOutlineColor();
  const float rgba[4] = {colour.x, colour.y, colour.z, colour.w};
  DrawCrossGizmo(rgba);
}
