// Three kinds that add a little to the mesh kind: "meat", a chunk thrown on its own debris
// flight with a blood trail and a thud where it lands; "smudge-mesh", the mesh stretched along
// the path its carrier has flown; "ghost-shadow", an additive copy of the mesh that fades out
// over its life.
#pragma once

#include <cstdint>

#include "effects/MeshElement.h"

class CProjectileElement;

class CMeatElement : public CMeshElement {
 public:
  static constexpr int kMaxWaves = 16;
  static constexpr size_t kWaveLimit = 200;
  // Only the first waves are ever drawn from, however many are listed.
  static constexpr int kChosenWaves = 3;
  static constexpr int kFxMount = 8;
  static constexpr float kChunkSpeed = 80.0f;
  static constexpr float kChunkParameter = 45.0f;
  static constexpr double kChunkFlight = 10.0;

  bool ParseKindParameter(CEffectParameterText& text) override;
  void Remove(CCombatEffect* effect) override;
  // The chunk has landed: it goes, and one of its waves sounds where it lies.
  void StopAt(const CGameTime& time) override;
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier) override;

  // The templates of "name" loaded and the waves reported for distribution.
  static void Precache(const char* parameters);
  // The wave of the list that a draw of the random stream (0 to 32767) chooses.
  static int ChooseWave(int draw, int count);

  char waves[kMaxWaves][kWaveLimit + 1] = {};
  int waveCount = 0;
  char particleName[kWaveLimit + 1] = "dmgsfx-blood-keron";
  CProjectileElement* projectile = nullptr;
  CEffectElement* particle = nullptr;
  CEffectElement* sound = nullptr;

  // Forgets the elements it made as they go.
  void OnElementRemoved(const CEffectElement* element) override;
};

class CSmudgeMeshElement : public CMeshElement {
 public:
  bool ParseKindParameter(CEffectParameterText& text) override;
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier) override;
  // The effects' pass walk draws the stretched copy.
  void DrawPass(int pass) override { DrawSmudge(pass); }
  void DrawSmudge(int pass);
  // How far the mesh is stretched now: the carrier's way from its start, at most the smudge
  // length; 0 without a carrier.
  float SmudgeLength() const;

  float smudgeLength = 40.0f;
  float meshDepth = 0.0f;
  Vector startPoint{0, 0, 0, 1};
};

class CGhostShadowElement : public CMeshElement {
 public:
  void Draw() override;
  // 1 at the start, 0 at the end of its life.
  float Opacity() const;
};
