#include "visuals/ParticleSystem.h"

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectBlock.h"

void CParticleSystem::Start(float seconds, const CParticleSystemTemplate* systemTemplate,
                            const void* owner) {
  Template = systemTemplate;
  Owner = owner;
  Scale = owner ? static_cast<const CBaseObject*>(owner)->Scale : Vector(1, 1, 1, 1);
  Rotation.Set(0, 0, 0, 1);
  Oldest = Next = 0;
  Spawned = 0;
  Bounds.Reset();
  Time = PreviousTime = seconds;
}

void CParticleSystem::StartSpawning() {
  Spawning = true;
  SpawnScale = 1.0f;
}

void CParticleSystem::StopSpawning() { Spawning = false; }

void CParticleSystem::SetTime(float seconds) {
  PreviousTime = Time;
  Time = seconds;
}

void CParticleSystem::Update(const Matrix& emitterMatrix) {
  ++UpdateCalls;
  LastEmitterMatrix = emitterMatrix;
}

void CParticleSystem::Draw(bool useFogColour) {
  ++DrawCalls;
  LastDrawFog = useFogColour;
}

void CParticleSystem::Save(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  void* t = const_cast<CParticleSystemTemplate*>(Template);
  file.ItemTemplateRef("tplN", &t);
  if (reading) {
    // A save may name a template of another kind: the system runs only with its own kind.
    auto* named = static_cast<CBaseTemplate*>(t);
    Template = named && (named->GetFlags() & OBJ_PARTICLE_SYSTEM)
                   ? dynamic_cast<const CParticleSystemTemplate*>(named)
                   : nullptr;
  }
  uint8_t b[kRecordSize] = {};
  if (!reading) {
    StoreI32(b, Reserved);
    StoreF32(b + 4, PreviousTime);
    StoreF32(b + 8, Time);
    StoreU32(b + 12, Spawning ? 1 : 0);
    StoreI32(b + 16, Oldest);
    StoreI32(b + 20, Next);
    StoreF32(b + 24, SpawnScale);
    StoreVector(b + 28, Bounds.min);
    StoreVector(b + 44, Bounds.max);
    StoreVector(b + 60, Scale);
    for (int row = 0; row < 4; ++row) StoreVector(b + 76 + 16 * row, EmitterMatrix[row]);
    StoreVector(b + 140, Rotation);
  }
  file.Item("ps_1", b, kRecordSize);
  if (!reading || !file.ItemFound()) return;
  Reserved = LoadI32(b);
  PreviousTime = LoadF32(b + 4);
  Time = LoadF32(b + 8);
  Spawning = LoadU32(b + 12) != 0;
  // Ring indices from a file index the ring: outside it they would run past the particles.
  const int32_t oldest = LoadI32(b + 16), next = LoadI32(b + 20);
  const bool inRing = oldest >= 0 && oldest < kRingSize && next >= 0 && next < kRingSize;
  Oldest = inRing ? oldest : 0;
  Next = inRing ? next : 0;
  SpawnScale = LoadF32(b + 24);
  Bounds.min = LoadVector(b + 28);
  Bounds.max = LoadVector(b + 44);
  Scale = LoadVector(b + 60);
  for (int row = 0; row < 4; ++row) EmitterMatrix[row] = LoadVector(b + 76 + 16 * row);
  Rotation = LoadVector(b + 140);
}
