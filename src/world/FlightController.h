// The path flight of one object, owned by the flying object. So far only what the object's
// destruction needs; the flight itself comes with the path flight code.
#pragma once

#include "core/GlobalTimer.h"

class CBaseObject;

class CFlightController {
 public:
  virtual ~CFlightController() = default;
  // The flight step of the world update; a flight that ends takes the object off the Fliers
  // list. It comes with the path flights.
  virtual void Update(CBaseObject* object, const CGameTime& time) {}
};
