// The particle-system template: the look, the physics and the emitter of a particle system. So far
// its kind, its defaults, its settings, its file and its objects; the keyframe table and the
// refresh of its objects come with the particle code.
#pragma once

#include <string>

#include "world/templates/BaseTemplate.h"

class CParticleSystemTemplate : public CBaseTemplate {
  ITEM_CLASS(CParticleSystemTemplate)

  using CBaseTemplate::CBaseTemplate;

  // The base's defaults, then the particle-system kind bit.
  void SetDefaults() override;
  bool CanBeUnloaded() const override { return true; }
  const char* GetObjectClassName() const override { return "CParticleSystemObject"; }
  void LoadText() override { ReadTemplateFile(); }
  void SaveText() override { WriteTemplateFile(true); }
  // Reads the file first when it has not been read; none when it cannot be.
  CBaseObject* CreateObject() override;

  // Puts the template's texture into the slot variable: the old slot's references dropped, the
  // texture registered, loaded and bound once; 0 when the template names none.
  void AcquireTexture(int& slot) const;

  // The property block, in schema order.
  std::string Texture;
  int32_t UV_repeats = 1;
  float Animation_cycles = 1.0f;
  int32_t Blend_function = 2;
  int32_t Used_tiles = 1;
  Vector Scale{1, 1, 1, 1};
  Vector BBox_scale{1, 1, 1, 1};
  int32_t Face_camera = 1;
  Vector Face_plane_u{0, 0, 1, 1};
  Vector Face_plane_v{1, 0, 0, 1};
  int32_t Two_sided = 0;
  Vector Start_color{0, 0, 0, 1};
  Vector End_color{1, 1, 1, 0};
  float Start_size = 1.0f;
  float End_size = 1.0f;
  int32_t Node_0 = 0;
  float Time_0 = 0.33f;
  float Size_0 = 1.0f;
  Vector Color_0{1, 1, 1, 1};
  int32_t Node_1 = 0;
  float Time_1 = 0.66f;
  float Size_1 = 1.0f;
  Vector Color_1{1, 1, 1, 1};
  int32_t Global_physics = 1;
  float Spawning_rate = 10.0f;
  Vector Start_velocity{0, 1, 0, 1};
  float Rand_velocity = 0.1f;
  Vector Extra_rand_velocity{0, 0, 0, 1};
  int32_t Attached_to_camera = 0;
  int32_t Spawn_on_ground = 0;
  int32_t Start_in_center = 1;
  float Emitter_scale = 1.0f;
  float Emitter_x_scale = 1.0f;
  int32_t Emitter_x_animation = 0;
  float Emitter_x_cycle_time = 1.0f;
  float Emitter_x_cycle_offset = 0.25f;
  float Emitter_y_scale = 1.0f;
  int32_t Emitter_y_animation = 0;
  float Emitter_y_cycle_time = 1.0f;
  float Emitter_y_cycle_offset = 0.0f;
  float Emitter_z_scale = 1.0f;
  int32_t Emitter_z_animation = 0;
  float Emitter_z_cycle_time = 1.0f;
  float Emitter_z_cycle_offset = 0.0f;
  float Life_time = 10.0f;
  Vector Rotate_system{0, 0, 0, 1};
  float Spread = 0.0f;
  float Attractor = 0.0f;
  Vector Gravity{0, -98, 0, 0};
};

void DescribeParticleSystemTemplate(CSchemaBuilder<CParticleSystemTemplate>& fields);
