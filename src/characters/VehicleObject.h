// The vehicle: a character that levitates and steers. So far its kind; it describes no field of its
// own, and vehicles come with the character code.
#pragma once

#include "characters/BaseCharacterObject.h"

class CVehicleObject : public CBaseCharacterObject {
 public:
  CVehicleObject() { kind |= OBJ_VEHICLE; }
  ITEM_CLASS(CVehicleObject)
};
