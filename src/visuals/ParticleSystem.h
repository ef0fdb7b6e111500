// A particle system: the particles one template spawns. So far what its owners drive: binding to
// a template, spawning on and off, the simulation time, the live-particle box and the saved
// record. The simulation and the drawing come with the particle code; until then Update and Draw
// only count their calls and keep their arguments, which is what the owners' tests look at.
#pragma once

#include <cstdint>

#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CChunkFile;
class CParticleSystemTemplate;

class CParticleSystem {
 public:
  // Binds the system to its template and owner; both times become the start time, the ring is
  // emptied. Spawning is not changed.
  void Start(float seconds, const CParticleSystemTemplate* systemTemplate, const void* owner);
  // Spawning on, at a spawn scale of 1.
  void StartSpawning();
  // Spawning off; live particles finish their lives.
  void StopSpawning();
  // The current simulation time in seconds; the previous one is kept.
  void SetTime(float seconds);
  // One simulation step with the emitter's world matrix.
  void Update(const Matrix& emitterMatrix);
  // Hands the live particles to the geometry pools, in the scene's fog colour when asked.
  void Draw(bool useFogColour);
  // The template reference "tplN" and the record "ps_1" (the 156 bytes from the reserved word
  // through the rotation).
  void Save(CChunkFile& file);
  // Whether the system runs with a template and holds live particles.
  bool IsRunning() const { return Template != nullptr; }
  int LiveCount() const { return (Next - Oldest + kRingSize) % kRingSize; }

  static constexpr int kRingSize = 512;
  static constexpr int kRecordSize = 156;

  const CParticleSystemTemplate* Template = nullptr;
  const void* Owner = nullptr;
  int32_t TextureSlot = 0;  // kept by the owner
  int32_t Reserved = 0;
  bool Spawning = false;
  float SpawnScale = 0;
  int32_t Oldest = 0;
  int32_t Next = 0;
  int Spawned = 0;
  float Time = 0;
  float PreviousTime = 0;
  // The live particles' positions, in world space; empty while none lives.
  CBoundingBox Bounds;
  Vector Scale{1, 1, 1, 1};
  Matrix EmitterMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Vector Rotation{0, 0, 0, 1};

  // What the owners' calls brought so far.
  int UpdateCalls = 0;
  Matrix LastEmitterMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int DrawCalls = 0;
  bool LastDrawFog = false;
};
