// The sound stub of an object: its positioned sounds as the sound engine keeps them. So far what
// the object needs when it moves or dies; the stub's sounds come with the sound code.
#pragma once

#include "world/MathTypes.h"

class CSoundStub {
 public:
  virtual ~CSoundStub() = default;
  // The object moved: its sounds follow.
  virtual void SetPosition(const Vector& position) {}
  // The distance its positioned sounds reach; the sound code reads it.
  void SetRange(float range) { Range = range; }

  float Range = 0;
};
