// A particle system: the particles one template spawns. So far what keyframed effect parameters
// drive: binding to a template, spawning switched on, and the simulation time.
#pragma once

class CParticleSystemTemplate;

class CParticleSystem {
 public:
  // Binds the system to its template and owner, resets its counters, time = the start time.
  void Start(bool startFlag, const CParticleSystemTemplate* systemTemplate, const void* owner);
  // Spawning on, at a spawn scale of 1.
  void StartSpawning();
  // The current simulation time in seconds; the previous one is kept.
  void SetTime(float seconds);

  const CParticleSystemTemplate* Template = nullptr;
  const void* Owner = nullptr;
  bool Started = false;
  bool Spawning = false;
  float SpawnScale = 0;
  int Spawned = 0;
  float StartTime = 0;
  float Time = 0;
  float PreviousTime = 0;
};
