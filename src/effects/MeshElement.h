// The "mesh" kind: a mesh template shown at the element's anchor, chosen at random among the
// named ones or taken from the attacker or the target, coloured, turning and optionally playing
// one of the template's animations. It is the base of every kind that draws a template's model
// (the ghost copy, the banana attack, meat, smudges and ghost shadows), which read their own
// keywords through ParseKindParameter.
#pragma once

#include <cstdint>
#include <memory>

#include "world/manager/EffectElement.h"
#include "world/math/MathTypes.h"
#include "world/objects/MeshGeometry.h"

class CMeshTemplate;
struct sAnimPose;

// What the effects queue while it lives is lit as their meshes are: by the dynamic lights around
// the world box and the scene's ambient; after it, by the ambient alone.
class CEffectLighting {
 public:
  explicit CEffectLighting(const CBoundingBox& worldBox);
  ~CEffectLighting();
  CEffectLighting(const CEffectLighting&) = delete;
  CEffectLighting& operator=(const CEffectLighting&) = delete;
};

class CMeshElement : public CEffectElement {
 public:
  static constexpr int kMaxNames = 16;
  static constexpr size_t kNameLimit = 199;
  // The per-object buffer size the geometry holder is made with.
  static constexpr int kGeometryBufferSize = 8192;
  // The light grid: cells of 160 units, 64 on a side.
  static constexpr float kLightCellScale = 1.0f / 160.0f;
  static constexpr int kLightCellLast = 63;

  CMeshElement();
  ~CMeshElement() override;

  void Draw() override;
  // Gives the template's model back and drops the pose, then leaves the effect.
  void Remove(CCombatEffect* effect) override;
  // The model's box, or the one stored with the played animation.
  CBoundingBox& GetLocalBounds(CBoundingBox& out) override;
  // The template's model in the element's colour.
  virtual void RenderColored();
  virtual void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);

  // Loads the templates that the "name" entries of a "mesh" item name.
  static void Precache(const char* parameters);

  // The point of the animation at `elapsed` seconds of a play time: looped, the fraction past
  // each whole play; else held at the end.
  static float AnimationFraction(double elapsed, float playTime, bool loop);
  // The light-grid cells a world box covers: first and last column (x), first and last row (z).
  static void LightCells(const CBoundingBox& box, int cells[4]);

  CMeshTemplate* meshTemplate = nullptr;
  // What the derived kinds keep (the ghost copy its drawing matrix).
  Vector kindPosition{0, 0, 0, 1};
  Vector kindAngles{0, 0, 0, 1};
  Matrix kindMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Vector angles{0, 0, 0, 1};  // degrees
  Vector spin{0, 0, 0, 1};    // degrees per second
  float colour[4] = {1, 1, 1, 1};
  int32_t animationSlot = -1;
  uint8_t animLoop = 0;
  std::unique_ptr<sAnimPose> pose;
  sMeshGeometry geometry;
  Matrix drawMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Set by a kind that places the mesh itself: Draw then leaves drawMatrix as the kind made it.
  uint8_t ownDrawMatrix = 0;

 protected:
  // The model of the shown template; null when none is shown.
  class CMeshModel* Model() const;
  // The chosen template's model taken up (textures loaded and bound) and its geometry built.
  void ShowTemplate(CMeshTemplate* t, const char* animationName);

 private:
  // What ShowTemplate took, given back once.
  void ReleaseTemplate();
  bool templateTaken = false;
};
