// The light object and its three kinds: each places a dynamic light in the world, keeps it in
// step with its placement, range and colour, animates and fades that colour, and answers the
// lightmap computation's intensity and shadow-caster questions.
#pragma once

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "render/DynamicLight.h"
#include "core/Dynarray.h"
#include "world/objects/BaseObject.h"
#include "world/math/BoundingBox.h"

class CMeshObject;

class CLightObject : public CBaseObject {
 public:
  CLightObject();
  ITEM_CLASS(CLightObject)
  // Leaves the Animated and Lights lists; the dynamic light leaves the block slots.
  ~CLightObject() override;

  // ---- Virtual operations of the object base ----
  // Hands the properties to the dynamic light (range, colours, flags) and restarts the current
  // colours from them.
  void UpdateProperties() override;
  void BindTemplate(CBaseTemplate* t) override;
  // The range (Start_falloff, End_falloff) from x and y: when they come in the wrong order the
  // one that moved is kept and the other pushed past it (the end to 1.05 times the start, or the
  // start to 0.95 times the end). The light is refiled for its new reach.
  void SetScale(const Vector& scale) override;
  CVector3 CopyScale() const override;
  void Select(int mode) override;
  // Lights are seen in the game's view only while the renderer shows lights.
  bool IsVisible(int pass, int options) override;
  bool IsCullable() const override;
  void Draw(int pass) override {}
  void Render(int pass, int prepared) override;
  // The colour and flare animations, then a running fade; the result reaches the dynamic light.
  void Animate(int64_t now, float step, int flags) override;
  void UpdateLocation() override;
  bool TotalDisable(bool flag, bool subtree) override;
  bool NeedsUpdate() const override;
  // At the game start (status 0) an animated light joins the Animated list and its cycles
  // start their time offsets before now.
  void OnStatus(int64_t time, int status, int transferred) override;
  void RemoveFromScene() override;
  int GetStateSize() const override { return int(sizeof(CLightObject)); }
  void Serialize(CChunkFile& file) override;
  void ResetForActivation() override;
  // The shadow casters follow a replaced object.
  void ReplaceReference(uint32_t oldID, uint32_t newID) override;

  // ---- Operations of the light ----
  virtual void UploadLight() {}
  // The light falling on a surface at point p with normal n from a light at `light` (w 1) or
  // from the direction `light` (w 0): the cosine of the angle times the attenuation, 0 for a
  // surface facing away (the negated cosine when two-sided).
  virtual float GetIntensityAt(const Vector& p, const Vector& n, const Vector& light,
                               const Vector& unused, bool twoSided) const;
  virtual float GetStrengthAt(float squaredDistance) const;
  // Shadow casters for lightmaps: plain meshes not optimised away, each once, from the terrain
  // blocks between the light's block and the given block.
  virtual void CollectOccluders(int bx, int bz);
  // From the blocks spanned by the box and the light, those meshes whose world box meets that
  // span.
  virtual void CollectOccludersForBox(CBaseObject* object, const CBoundingBox& box);
  // From the blocks spanned by the light and the object's world box, without an overlap test.
  virtual void CollectOccludersForObject(CBaseObject* object);
  virtual void ClearOccluders() {
    occluders.Clear();
    LightmapOccluders.Clear();
  }
  // Switches the light on or off; a light without a colour animation restarts at Color.
  using CBaseObject::Enable;
  virtual void Enable(bool on);

  // Fades towards a colour given on a scale of 256 per component, or towards Color times the
  // factor (red, green and blue; alpha stays). A running fade ends at its target first; a
  // duration of 0 or less takes the colour at once. A fade ending in opaque black switches the
  // light off.
  void FadeV(const CGameTime& start, float duration, const Vector& color256);
  void Fade(const CGameTime& start, float duration, float factor);
  void EnableAnimation(bool on) { animationEnabled = on ? 1 : 0; }
  // The four cycle times as at the game start, from now.
  void RestartAnimation(int64_t now);
  void ResetColors();

  static constexpr int kFlareTextureLength = 60;
  static constexpr size_t kBlock1Size = 360;
  // "lo_1": the property block from its marker, the run-time bytes and words, the current
  // colours, the four cycle times and the fade record, at fixed offsets. Reading takes a block
  // of exactly that size and leaves the light alone otherwise.
  void WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const;
  bool ReadBlock1(const uint8_t* bytes, size_t size);

  // The property block, in schema order; the saved block "lo_1" starts at its marker.
  int32_t s_lightobject_blk1_begin = 0;
  int32_t Dynamic_light = 0;
  int32_t Prioritize_light = 0;
  int32_t Affects_characters = 0;
  int32_t Casts_dynamic_shadows = 0;
  Vector Color{1, 1, 1, 1};
  int32_t Lightmap_specular_color = 0;
  int32_t Specular_light_model = 0;
  Vector Specular_color{1, 1, 1, 1};
  int32_t Cast_shadows = 1;
  int32_t Light_model_mode = 0;
  float Start_falloff = 50.0f;
  float End_falloff = 150.0f;
  int32_t Light_animation_mode = 0;
  float Light_animation_square_fill = 0.5f;
  float Light_animation_cycle_time = 1.0f;
  float Light_delay_time_after_cycle = 0.0f;
  float Light_delay_time_after_cycle_rnd = 0.0f;
  float Light_animation_time_offset = 0.0f;
  Vector Light_secondary_color{1, 1, 1, 0.1f};
  Vector Flare_color{1, 1, 1, 0.1f};
  float Flare_size = 1.0f;
  float Flare_offset = 0.0f;
  char Flare_texture_file[kFlareTextureLength + 1] = "";
  int32_t Flare_animation_mode = 0;
  float Flare_animation_square_fill = 0.5f;
  float Flare_animation_cycle_time = 1.0f;
  float Flare_delay_time_after_cycle = 0.0f;
  float Flare_delay_time_after_cycle_rnd = 0.0f;
  float Flare_animation_time_offset = 0.0f;
  Vector Flare_secondary_color{1, 1, 1, 0.1f};

  enum : int32_t {
    ANIMATION_NONE = 0,
    ANIMATION_SINE = 1,
    ANIMATION_RANDOM = 2,
    ANIMATION_SQUARE = 3,
    ANIMATION_PARENT = 4,
  };

  // Run-time state.
  uint8_t specularUpload = 0;
  uint8_t animationEnabled = 1;
  int32_t unusedWords[2] = {0, 0};
  Vector currentFlareColor{1, 1, 1, 0.1f};
  Vector currentColor{1, 1, 1, 1};
  int64_t lightCycleStart;
  int64_t lightLastChange;
  int64_t flareCycleStart;
  int64_t flareLastChange;
  Vector fadeStartColor{0, 0, 0, 0};
  Vector fadeTargetColor{0, 0, 0, 0};
  int64_t fadeStartTime = 0;
  float fadeDuration = 0.0f;  // seconds; 0 while no fade runs
  // The light the object shines with, listed in the terrain's block slots.
  CDynamicLight DynamicLight;
  Dynarray<CBaseObject*> occluders;

  sListNode<CLightObject> LightsNode;
  // The same meshes as occluders, as the lightmap's shadow test reads them.
  Dynarray<CMeshObject*> LightmapOccluders;

 protected:
  // The range rule shared by the kinds that take a range.
  void ApplyRange(float start, float end);
  // The light's own block, clamped into the grid.
  void GetLightBlock(int& bx, int& bz) const;
  // The point the light shines from as seen from `from`: its position, or for a light at
  // infinity a point 1000 units from `from` towards it.
  Vector GetLightPoint(const Vector& from) const;
  // Every plain mesh of the block's slot, once.
  void CollectBlock(int bx, int bz);
  void CollectRectangle(int x0, int z0, int x1, int z1, const CBoundingBox* overlap);
  // Draws the two ranges as spheres in the outline colour.
  void DrawRanges() const;

 private:
  void StartFade(const CGameTime& start, float duration, const Vector& target);
  void SetCurrentColor(const Vector& color);
};

class CPointLightObject : public CLightObject {
 public:
  CPointLightObject();
  ITEM_CLASS(CPointLightObject)
  void SetRotation(const Vector& angles) override {}
  void Draw(int pass) override;
  void GetMyBoundingBox(CBoundingBox& box) const override;
  void UploadLight() override;
};

class CSpotLightObject : public CLightObject {
 public:
  CSpotLightObject();
  ITEM_CLASS(CSpotLightObject)
  // z is the spread angle; x and y the range as for every light.
  void SetScale(const Vector& scale) override;
  CVector3 CopyScale() const override;
  void Draw(int pass) override;
  void GetMyBoundingBox(CBoundingBox& box) const override;
  void Serialize(CChunkFile& file) override;
  void UploadLight() override;
  // Adds the cone: nothing outside Spread_angle, the cosine to the spot's axis raised to
  // Spot_exponent inside.
  float GetIntensityAt(const Vector& p, const Vector& n, const Vector& light, const Vector& unused,
                       bool twoSided) const override;

  float Spread_angle = 15.0f;  // degrees
  float Spot_exponent = 10.0f;
};

// A light at infinity: it shines along the line from the world point (4000, y, 4000) to its
// position.
class CDirectionalLightObject : public CLightObject {
 public:
  CDirectionalLightObject();
  ITEM_CLASS(CDirectionalLightObject)
  void SetRotation(const Vector& angles) override {}
  void SetScale(const Vector& scale) override {}
  void UpdateLocation() override;
  void Draw(int pass) override;
  void GetMyBoundingBox(CBoundingBox& box) const override;
  void UploadLight() override;
  float GetStrengthAt(float squaredDistance) const override { return 1.0f; }
  // The blocks that lie between the given block and the light along the light's direction,
  // walking away from the block towards the grid's edge.
  void CollectOccluders(int bx, int bz) override;
};

void DescribeLightObject(CSchemaBuilder<CLightObject>& fields);
void DescribeSpotLightObject(CSchemaBuilder<CSpotLightObject>& fields);
