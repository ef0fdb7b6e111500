#include "visuals/ParticleSystem.h"

void CParticleSystem::Start(bool startFlag, const CParticleSystemTemplate* systemTemplate,
                            const void* owner) {
  Template = systemTemplate;
  Owner = owner;
  Started = startFlag;
  Spawning = false;
  Spawned = 0;
  Time = PreviousTime = StartTime;
}

void CParticleSystem::StartSpawning() {
  Spawning = true;
  SpawnScale = 1.0f;
}

void CParticleSystem::SetTime(float seconds) {
  PreviousTime = Time;
  Time = seconds;
}
