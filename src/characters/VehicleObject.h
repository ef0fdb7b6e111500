// The vehicle: a character that levitates and steers. So far its kind and the skew that path
// flights set; it describes no field of its own, and vehicles come with the character code.
#pragma once

#include "characters/BaseCharacterObject.h"

class CVehicleObject : public CBaseCharacterObject {
 public:
  CVehicleObject() { kind |= OBJ_VEHICLE; }
  ITEM_CLASS(CVehicleObject)

  // The tilt about the vehicle's own z axis, in degrees, that a path flight sets when it turns
  // the vehicle; the vehicle's placement takes it in with the vehicle code.
  float currentSkew = 0;
};
