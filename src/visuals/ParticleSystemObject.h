// The particle-system object: a particle system of its template placed in the world. It starts the
// system at the game start, advances it each frame, draws it in the game pass, and lets scripts
// switch the spawning, raising "OnStart" and "OnStop".
#pragma once

#include <cstdint>

#include "visuals/ParticleSystem.h"
#include "world/objects/BaseObject.h"

class CParticleSystemTemplate;

class CParticleSystemObject : public CBaseObject {
 public:
  CParticleSystemObject();
  ~CParticleSystemObject() override;
  ITEM_CLASS(CParticleSystemObject)

  // The base's rules, then Always_visible follows the template's Attached_to_camera.
  void UpdateProperties() override;
  // The template's scale and its texture in the system's slot.
  void BindTemplate(CBaseTemplate* t) override;
  // Hidden while the particles are switched off; a camera-attached system is always seen.
  bool IsVisible(int pass, int options) override;
  bool IsVisibleIn(const Matrix& view) override;
  void Draw(int pass) override {}
  // The game pass steps and draws the system; the editor's draw shows the box.
  void Render(int pass, int prepared) override;
  void Animate(int64_t now, float step, int flags) override;
  void Start(int64_t time) override { StartSpawning(); }
  void Stop(int64_t time) override { StopSpawning(); }
  // The base box scaled by the template's BBox_scale, grown by the live particles.
  void GetMyBoundingBox(CBoundingBox& box) const override;
  bool TotalDisable(bool flag, bool subtree) override;
  bool NeedsUpdate() const override { return true; }
  // On the Animated list at every status; status 0 starts the system and its spawning.
  void OnStatus(int64_t time, int status, int transferred) override;
  void RemoveFromScene() override;
  int GetStateSize() const override { return int(sizeof(CParticleSystemObject)); }
  void Serialize(CChunkFile& file) override;
  void ResetForActivation() override;

  // Spawning on or off, then the script event "OnStart" or "OnStop" (raised even when nothing
  // changed).
  void StartSpawning();
  void StopSpawning();
  const CParticleSystemTemplate* GetSystemTemplate() const;
  // The template's texture in the system's slot (the old one given up) and its camera switch, as
  // the template now has them.
  void RefreshFromTemplate();

  CParticleSystem particleSystem;
};
