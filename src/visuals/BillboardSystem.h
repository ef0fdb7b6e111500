// The billboard system: one textured quad with its look, its colour animation and its texture
// animation. It is an item of its own, embedded by value in the billboard object and the
// billboard-system template, whose text carries its fields among their own. So far its
// settings; building, animating and drawing the quad come with the billboards.
#pragma once

#include <string>

#include "properties/Item.h"
#include "world/MathTypes.h"

class CBillboardSystem : public CItem {
  ITEM_CLASS(CBillboardSystem)

  enum : int32_t {
    FACE_NONE = 0,
    FACE_ROTATE_XYZ = 1,
    FACE_ROTATE_Y = 2,
    FACE_ROTATE_X = 3,
    FACE_ROTATE_Z = 4
  };

  // The property block, in schema order; the saved block "bs_1" starts at its marker.
  std::string Texture_file;
  int32_t s_billboardsystem_blk1_begin = 0;
  int32_t Face_camera = FACE_ROTATE_XYZ;
  int32_t Two_sided = 0;
  int32_t Rnd_pos_around_camera = 0;
  Vector Color{1, 1, 1, 1};
  float Tiles = 1.0f;
  float Size = 10.0f;   // half the width
  float Aspect = 1.0f;  // half the height is Size times Aspect
  float Offset = 0.0f;
  int32_t Alpha_test = 0;
  int32_t Fogged = 1;
  int32_t Clamp_texture = 0;
  int32_t Blend_function = 2;  // "R_ADD_WITH_ALPHA"
  float Texture_center_U = 0.5f;
  float Texture_center_V = 0.5f;
  int32_t Flare_animation_mode = 0;
  float Flare_animation_square_fill = 0.5f;
  float Flare_animation_cycle_time = 1.0f;
  float Delay_time_after_cycle = 0.0f;
  float Delay_time_after_cycle_rnd = 0.0f;
  float Flare_animation_time_offset = 0.0f;
  Vector Flare_secondary_color{1, 1, 1, 0.1f};
  float Texture_U_drift = 0.0f;
  float Texture_V_drift = 0.0f;
  float Texture_rotation = 0.0f;
  int32_t Texture_U_repeat = 0;
  int32_t Texture_V_repeat = 0;
  float Texture_animation_cycles = 0.0f;
};

void DescribeBillboardSystem(CSchemaBuilder<CBillboardSystem>& fields);
