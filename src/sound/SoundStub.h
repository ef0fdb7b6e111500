// The sound stub of an object: the sound-side shadow of one world object (or effect element),
// owned by the sound thread. The main thread makes it, hands it to the engine (AddStub) and lets
// the engine delete it (DeleteStub); the sound thread links it into its device's list and hangs
// the stub's playing sources on it.
#pragma once

#include "world/MathTypes.h"

class CSoundSource;

class CSoundStub {
 public:
  virtual ~CSoundStub() = default;
  // The object moved: its sounds follow.
  virtual void SetPosition(const Vector& position) {}
  // The distance its positioned sounds reach; the sound code reads it.
  void SetRange(float range) { Range = range; }

  float Range = 0;

  // The device's list of stubs and the stub's own list of sources: sound thread only.
  CSoundStub* previous = nullptr;
  CSoundStub* next = nullptr;
  CSoundSource* sources = nullptr;
};
