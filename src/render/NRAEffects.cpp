#include "render/NRAEffects.h"

CNRAEffects gNRAEffects;
CNRAEffects gNRAParticles;

void CNRAEffects::Allocate(int vertices, int effects) {
  Free();
  Vertices.assign(size_t(vertices > 0 ? vertices : 0) * 4, 0.0f);
  MaxEffects = effects > 0 ? effects : 0;
}

void CNRAEffects::Free() {
  std::vector<float>().swap(Vertices);
  MaxEffects = 0;
  ResetFrame();
}

void CNRAEffects::ResetFrame() {
  UsedVertices = 0;
  UsedEffects = 0;
}
