// The particle-system object. So far its kind and its spawning switch with the script events it
// raises; the particle system it runs comes with the particle code.
#pragma once

#include <cstdint>

#include "world/BaseObject.h"

class CParticleSystemObject : public CBaseObject {
 public:
  CParticleSystemObject() { kind |= OBJ_PARTICLE_SYSTEM; }
  ITEM_CLASS(CParticleSystemObject)
  void Draw(int pass) override {}

  // Spawning on or off, then the script event "OnStart" or "OnStop" (raised even when nothing
  // changed).
  void StartSpawning();
  void StopSpawning();

  uint8_t isSpawning = 0;
};
