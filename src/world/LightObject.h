// The light object and its three kinds. So far their kinds, their property blocks and the node
// of the Lights list; lights, their drawing and their saved state come with the light objects.
#pragma once

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "render/DynamicLight.h"
#include "world/BaseObject.h"

class CMeshObject;

class CLightObject : public CBaseObject {
 public:
  CLightObject() { kind |= OBJ_LIGHT; }
  ITEM_CLASS(CLightObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CLightObject() override;
  void Draw(int pass) override {}

  // Switches the light on or off.
  using CBaseObject::Enable;
  virtual void Enable(bool on);
  void EnableAnimation(bool on) { animationEnabled = on; }
  // Fades towards a colour given on a scale of 256 per component (the scripts' FadeV), or
  // towards Color times the factor. A running fade ends at its target first; a duration of 0
  // takes the colour at once. A fade ending in opaque black switches the light off.
  void Fade(const CGameTime& start, float duration, const Vector& color256);
  void Fade(const CGameTime& start, float duration, float factor);

  static constexpr int kFlareTextureLength = 60;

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

  // The run-time colours and the fade record.
  uint8_t animationEnabled = 1;
  Vector currentColor{1, 1, 1, 1};
  Vector fadeStartColor{0, 0, 0, 0};
  Vector fadeTargetColor{0, 0, 0, 0};
  int64_t fadeStartTime = 0;
  float fadeDuration = 0.0f;  // seconds; 0 while no fade runs
  // The light the object shines with, listed in the terrain's block slots.
  CDynamicLight DynamicLight;

  sListNode<CLightObject> LightsNode;
  // The lightmapped meshes that may shadow the block or object being lit; filled per block or
  // object by the lightmap computation, which comes with it.
  Dynarray<CMeshObject*> LightmapOccluders;

 private:
  void StartFade(const CGameTime& start, float duration, const Vector& target);
  void SetCurrentColor(const Vector& color);
};

class CPointLightObject : public CLightObject {
 public:
  CPointLightObject() { kind |= OBJ_POINT_LIGHT; }
  ITEM_CLASS(CPointLightObject)
};

class CSpotLightObject : public CLightObject {
 public:
  CSpotLightObject() { kind |= OBJ_SPOT_LIGHT; }
  ITEM_CLASS(CSpotLightObject)

  float Spread_angle = 15.0f;  // degrees
  float Spot_exponent = 10.0f;
};

class CDirectionalLightObject : public CLightObject {
 public:
  CDirectionalLightObject() { kind |= OBJ_DIRECTIONAL_LIGHT; }
  ITEM_CLASS(CDirectionalLightObject)
};

void DescribeLightObject(CSchemaBuilder<CLightObject>& fields);
void DescribeSpotLightObject(CSchemaBuilder<CSpotLightObject>& fields);
