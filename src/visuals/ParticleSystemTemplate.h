// The particle-system template: the look, the physics and the emitter of a particle system, read
// from and written to its template file, and the colour and size keyframe table its systems
// interpolate.
#pragma once

#include <string>

#include "world/templates/BaseTemplate.h"

// A point of a particle's life: its time as a fraction of the life, its size and its colour.
struct sParticleKeyframe {
  float time = 0;
  float size = 1;
  Vector colour{1, 1, 1, 1};
};

class CParticleSystemTemplate : public CBaseTemplate {
  ITEM_CLASS(CParticleSystemTemplate)

  static constexpr int kMaxKeyframes = 4;

  CParticleSystemTemplate() { BuildKeyframeTable(); }
  CParticleSystemTemplate(int slotIndex, const char* internalName, const char* filePath)
      : CBaseTemplate(slotIndex, internalName, filePath) {
    BuildKeyframeTable();
  }

  // The base's defaults, then the particle-system kind bit, the base fields it sets and its own.
  void SetDefaults() override;
  // The keyframe table again, "UV_repeats" below 1 raised to 1, and every particle-system object
  // of this template in the scene takes the texture and the camera switch anew.
  void UpdateProperties() override;
  bool CanBeUnloaded() const override { return true; }
  const char* GetObjectClassName() const override { return "CParticleSystemObject"; }
  // The template file through the general reader; the texture's compressed copy is brought up to
  // date at once, so no particle waits for it in play.
  void LoadText() override;
  // A ".bak" copy of the old file, then the new text written in its place.
  void SaveText() override { WriteTemplateFile(true); }
  // Reads the file first when it has not been read; none when it cannot be.
  CBaseObject* CreateObject() override;

  // Puts the template's texture into the slot variable: the old slot's references dropped, the
  // texture registered, loaded and bound once; 0 when the template names none.
  void AcquireTexture(int& slot) const;

  // Entry 0 is the birth, then "Node_0" and "Node_1" when set, last the death; the times are
  // taken in that order as they are.
  void BuildKeyframeTable();
  // What the particle system divides by and steps with; a value that would divide by zero
  // counts as 1.
  float SizeReference() const { return Scale.x != 0 ? Scale.x : 1.0f; }
  int FrameGrid() const { return UV_repeats >= 1 ? UV_repeats : 1; }
  // The share of a life that dt takes, within 0 to 1; a life of 0 or less is over in one step.
  float LifeStep(float dt) const;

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

  // Not in the file.
  sParticleKeyframe Keyframes[kMaxKeyframes];
  int KeyframeCount = 0;
};

void DescribeParticleSystemTemplate(CSchemaBuilder<CParticleSystemTemplate>& fields);
