// A particle system: a fixed ring of particles that one template spawns, moves, ages through its
// colour and size keyframes and draws through the particle geometry pools. Embedded by value in
// its owners (the particle-system object, the effects' particle kind, the visualisations' particle
// primitive), which drive it the same way: Start, StartSpawning, then per frame SetTime, Update
// with the emitter matrix and Draw; StopSpawning lets it die out. Nothing allocates: spawning
// overwrites the oldest slot and drawing writes straight into the pools. Main thread only.
#pragma once

#include <cstdint>

#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CCamera;
class CChunkFile;
class CParticleSystemTemplate;

struct sParticle {
  Vector colour{1, 1, 1, 1};
  Vector position{0, 0, 0, 1};
  Vector velocity{0, 0, 0, 1};
  int32_t node = 0;  // the keyframe segment the particle is in
  float size = 1;    // half-extent of its quad
  float life = 0;    // 1 at birth, 0 at death
};

class CParticleSystem {
 public:
  CParticleSystem() { Reset(); }

  // Every slot, the times, the ring and the bindings back to their initial values.
  void Reset();
  // Binds the system to its template and owner; both times become the start time, the ring is
  // emptied. Spawning is not changed.
  void Start(float seconds, const CParticleSystemTemplate* systemTemplate, const void* owner);
  // Spawning on; the next Update creates at least one particle.
  void StartSpawning();
  // Spawning off; live particles finish their lives.
  void StopSpawning();
  // The current simulation time in seconds; the previous one is kept.
  void SetTime(float seconds);
  // One simulation step with the emitter's world matrix.
  void Update(const Matrix& emitterMatrix);
  // Creates count particles through the spawn matrix while spawning is on.
  void Spawn(int count, const Matrix& spawnMatrix);
  // Hands the live particles to the particle pools, in the scene's fog colour when asked.
  void Draw(bool useFogColour);
  // The template reference "tplN" and the record "ps_1" (the 156 bytes from the reserved word
  // through the rotation). A loaded system restarts with an empty ring: the slots are not saved.
  void Save(CChunkFile& file);
  // The emitter's offset along one axis for an animation kind, from the template's
  // "Emitter_scale" times the axis scale.
  float EmitterCurve(int kind, float cycleTime, float cycleOffset, float scale) const;
  // The matrix Draw puts the particles under: with local physics the accumulated rotation and
  // then the stored emitter matrix, else the identity.
  Matrix DrawMatrix() const;

  // Particles are emitted from the object's current mesh vertices while it lives; none (or a
  // deleted one) brings back the emitter curves.
  void BindMeshObject(const CBaseObject* object);
  const CBaseObject* BoundMeshObject() const;

  // Whether the system runs with a template and holds live particles.
  bool IsRunning() const { return Template != nullptr; }
  int LiveCount() const { return (Next - Oldest + kRingSize) % kRingSize; }
  const sParticle& ParticleAt(int ring) const { return Particles[ring & (kRingSize - 1)]; }

  static constexpr int kRingSize = 512;
  static constexpr int kRecordSize = 156;

  const CParticleSystemTemplate* Template = nullptr;
  const void* Owner = nullptr;
  sParticle Particles[kRingSize];
  int32_t TextureSlot = 0;  // kept by the owner
  int32_t Reserved = 0;
  float PreviousTime = 0;
  float Time = 0;
  bool Spawning = false;
  int32_t Oldest = 0;
  int32_t Next = 0;
  // The fractional count of particles owed (the spawn accumulator).
  float SpawnScale = 1;
  // The live particles' positions, in world space; empty while none lives.
  CBoundingBox Bounds;
  Vector Scale{1, 1, 1, 1};
  Matrix EmitterMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Vector Rotation{0, 0, 0, 1};
  // The camera a camera-attached system follows; none is the main game camera.
  const CCamera* Camera = nullptr;

 private:
  float Uniform() const;
  Vector CameraPosition() const;
  Vector SpawnPosition(const Matrix& spawnMatrix, const Vector& cameraPosition) const;
  bool EmitFromMesh(const CBaseObject& object, Vector& position) const;
  void DrawStreaks();
  void DrawQuads(const Matrix& drawMatrix);

  const CBaseObject* BoundObject = nullptr;
  uint64_t BoundStamp = 0;
};
