// The particle-system object. So far its kind; it describes no field of its own, and the particle
// system it runs comes with the particle code.
#pragma once

#include "world/BaseObject.h"

class CParticleSystemObject : public CBaseObject {
 public:
  CParticleSystemObject() { kind |= OBJ_PARTICLE_SYSTEM; }
  ITEM_CLASS(CParticleSystemObject)
  void Draw(int pass) override {}
};
