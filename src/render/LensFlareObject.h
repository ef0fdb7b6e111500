// The lens-flare object. So far its kind; it describes no field of its own, and the flare's drawing
// comes with the renderer.
#pragma once

#include "world/GroupObject.h"

class CLensFlareObject : public CGroupObject {
 public:
  CLensFlareObject() { kind |= OBJ_LENS_FLARE; }
  ITEM_CLASS(CLensFlareObject)
};
