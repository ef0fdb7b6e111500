// The per-frame geometry pools through which effects, particles and debug drawing submit their
// vertices: gNRAEffects for everything but particles, gNRAParticles for particle systems. The
// pools exist only while a game runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CNRAEffects {
 public:
  void Allocate(int vertices, int effects);
  void Free();
  void ResetFrame();  // empties the pool for a new frame

  bool IsAllocated() const { return !Vertices.empty(); }

  int32_t Flags = 0;  // debug bits that the pools read, set and cleared by scripts

 private:
  std::vector<float> Vertices;  // x, y, z, colour per vertex
  int MaxEffects = 0;
  int UsedVertices = 0;
  int UsedEffects = 0;
};

extern CNRAEffects gNRAEffects;
extern CNRAEffects gNRAParticles;
