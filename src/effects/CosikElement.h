// The "cosik" kind: a ghostly copy of the attacker's current pose, its animated mesh snapshotted
// and drawn with the attacker's matrix, that brightens, turns flat white and fades out while
// sparkles rise from its vertices.
#pragma once

#include <memory>
#include <vector>

#include "effects/MeshElement.h"
#include "world/manager/EffectParameters.h"

class CRenderShaderStages;

class CCosikElement : public CMeshElement {
 public:
  static constexpr float kSparkleLife = 0.6f;
  static constexpr float kSparkleRise = 8.0f;
  static constexpr int kSparkleBlend = 2;
  static constexpr const char* kDefaultTexture = "sfx\\flare_A.tga";

  ~CCosikElement() override;
  bool ParseKindParameter(CEffectParameterText& text) override;
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier) override;
  void Draw() override;
  void Remove(CCombatEffect* effect) override;
  // Where the copy is drawn (its source's matrix when it was taken) with the sparkles' rise
  // above it, not at the anchor: a special effect's anchor goes on following the source.
  CBoundingBox& GetWorldBounds(CBoundingBox& out) override;

  // The stages' constant colour at e seconds: brightening (k, k, k, k) before toWhite, then flat
  // white (1, 1, 1, 1 - u) fading out over toInvis; white tells which.
  static void ConstantAt(float e, float toWhite, float toInvis, float out[4], bool& white);
  // The sparkles' share of their life at e seconds (above 1: gone) and their alpha base.
  static float SparkleShare(float e, float toWhite);
  static float SparkleAlpha(float share);

  float toWhiteTime = 0.4f;
  float toInvisTime = 0.2f;
  uint8_t sparklesPending = 1;
  // x, y, z, w and an unused fifth float per copied vertex; empty until made.
  std::vector<float> sparkleVertices;
  float sparkleSize = 1.4f;
  char textureName[CEffectParameterText::kTokenSize] = {};
  int sparkleTexture = -1;

  // How many vertices the copy holds (those the geometry draws).
  int CopiedVertexCount() const;

 private:
  // The source's posed vertices, as many as both it and the geometry hold, and its matrix.
  bool CopySource();
  void DrawSparkles(float e);

  std::vector<CRenderShaderStages*> addedStages;  // owned by their shaders
  // The copy's own positions: the geometry shares the template's arrays otherwise.
  std::unique_ptr<Vector[]> ownPositions;
  float* sharedPositions = nullptr;
};
