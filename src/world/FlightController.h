// The path flight of one object, owned by the flying object. So far only what the object's
// destruction needs; the flight itself comes with the path flight code.
#pragma once

class CFlightController {
 public:
  virtual ~CFlightController() = default;
};
