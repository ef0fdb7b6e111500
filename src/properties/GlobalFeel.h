// The "Globals" section of the project's settings file: the game's design constants (effect
// budgets, dialog cameras, camera and controls, the game's name, movement physics, dialog
// animation, common effect textures, game variants, the automatic targetter).
#pragma once

#include <string>

#include "properties/Feel.h"
#include "world/math/MathTypes.h"

// The fixed texture slots of the common effects.
enum : int {
  TEXTURE_SLOT_FROZEN_EFFECT = 10,
  TEXTURE_SLOT_FROZEN_EFFECT_ICE = 11,
  TEXTURE_SLOT_SET_ON_FIRE_EFFECT = 12,
  TEXTURE_SLOT_GLOW = 13,
};

class CGlobalFeel : public CFeel {
  ITEM_CLASS(CGlobalFeel)
  CGlobalFeel() : CFeel(FEEL_PROJECT_FILE, "Globals") {}
  // Points the fixed effect texture slots at the configured files once a texture manager
  // exists; before that the texture manager's own start reads the same keys.
  void UpdateProperties() override;

  char Music_files_extension[61] = "ogg";
  int32_t Maximum_number_of_effects_per_frame = 150;
  int32_t Thousands_particle_vertices_per_frame = 10;
  int32_t Thousands_effects_vertices_per_frame = 60;
  Vector Shoulder_left_pos{0, 0.88f, 0, 1};
  Vector Shoulder_left_rot{-15, 60, 0, 1};
  float Shoulder_left_zoom = 11.6f;
  Vector Shoulder_right_pos{0, 0.88f, 0, 1};
  Vector Shoulder_right_rot{-15, -60, 0, 1};
  float Shoulder_right_zoom = 11.6f;
  Vector Head_left_up_pos{0, 0.88f, 0, 1};
  Vector Head_left_up_rot{-20, 35, 0, 1};
  float Head_left_up_zoom = 11.6f;
  Vector Head_left_down_pos{0, 0.88f, 0, 1};
  Vector Head_left_down_rot{20, 35, 0, 1};
  float Head_left_down_zoom = 11.6f;
  Vector Head_right_up_pos{0, 0.88f, 0, 1};
  Vector Head_right_up_rot{-20, -35, 0, 1};
  float Head_right_up_zoom = 11.6f;
  Vector Head_right_down_pos{0, 0.88f, 0, 1};
  Vector Head_right_down_rot{20, -35, 0, 1};
  float Head_right_down_zoom = 11.6f;
  Vector Face_direct_hit_pos{0, 0.87f, 4, 1};
  Vector Face_direct_hit_rot{0, 0, 0, 1};
  float Face_direct_hit_zoom = 8.7f;
  int32_t Control_system = 0;
  float Mouse_sensitivity_Y = 0.2f;
  float Mouse_sensitivity_X = 0.2f;
  int32_t Allow_y_rotation = 1;
  int32_t Allow_x_rotation = 0;
  float Isometric_camera_x_rotation = -35;
  float Isometric_camera_min_x_rotation = -50;
  float Isometric_camera_distance = 250;
  float Isometric_camera_min_distance = 250;
  float Mouse_wheel_zoom_sensitivity = 0.2f;
  int32_t Zoom_controls_x_rotation = 0;
  int32_t X_rotation_controls_zoom = 0;
  float TPP_FOV = 60;
  float TPP_near_clip_plane = 10;
  float TPP_height = 18;
  int32_t Disable_characters_colliding_with_camera = 1;
  float Camera_collisions_distance = 0;
  float Max_blend_distance = 20;
  float Camera_fw_translation = 10;
  float Camera_crouch_y_translation = -5;
  int32_t Enable_camera_collisions = 1;
  int32_t Blend_objects_colliding_with_camera = 0;
  float Blending_time = 0.5f;
  float Blending_value = 0.5f;
  int32_t Use_NCMSZ = 0;
  float NCMSZ_acceleration = 1;
  float NCMSZ_deceleration = 1;
  float NCMSZ_max_distance = 10;
  float NCMSZ_max_x_rotation = 20;
  int32_t Use_nonlinear_camera_movement = 0;
  int32_t NL_rotation_and_zoom = 0;
  float Distance_to_jump = 100;
  float Camera_mov_acceleration = 0;
  float Camera_mov_deceleration = 0;
  float Camera_mov_max_velocity = 0;
  float Camera_vel_deceleration = 10;
  float Camera_rot_acceleration = 0;
  float Camera_rot_deceleration = 0;
  float Camera_rot_max_velocity = 0;
  float Camera_zoom_acceleration = 0;
  float Camera_zoom_deceleration = 0;
  float Camera_zoom_max_velocity = 0;
  char Game_name[256] = "<Halvorin Software>";
  float Gravity = -500;
  float Friction = 480;
  float Air_friction = 200;
  float Step = 3;
  float Max_jump_surface_normal = 0.5f;
  float Max_slide_normal = 0.9f;
  float Max_movement_surface_normal = 0.1f;
  float Item_floating_height = 10;
  float Character_max_curve_radius = 0;  // no default of its own: 0 until the project file sets it
  float Vehicle_max_curve_radius = 100;
  float Flying_max_curve_radius = 30;
  float Min_pickup_distance = 30;
  float Max_pickup_enemy_distance = 20;
  float Fall_damage_threshold = 20;
  float Fall_damage_per_unit = 1;
  float Jump_user_movement_speed = 20;
  float Max_targetter_angle = 5;
  float Max_targetter_angle_for_player = 5;
  float Min_targetter_accuracy = 20;
  float Targetting_time = 0.2f;
  float Time_to_enter_fall_mode = 0.1f;
  int32_t No_LOS_mode_goal = 1;
  float Lips_amplitude_multiplicator = 1;
  float Lips_amplitude_measuring_interval = 0.05f;
  float Lips_amplitude_Falloff_time = 0.45f;
  float Lips_smoothing_time = 0.03f;
  float Eyes_horizontal_rotate_angle = 50;
  float Eyes_vertical_rotate_angle = 40;
  float Eyes_rotation_interpolation_time = 0.04f;
  float Eye_rotate_time_delay = 2;
  float Eye_rotate_time_delay_var = 1;
  float Eye_rotate_horizontal_angle_var = 90;
  float Eye_rotate_vertical_angle_var = 90;
  float Eye_rotate_stay_time = 1;
  float Eye_rotate_stay_time_var = 1;
  std::string Dialog_file;
  char Frozen_effect_texture[257] =
      "";  // no default of its own: empty until the project file names it
  Vector Frozen_effect_color{0.4f, 0.8f, 1, 0.3f};
  char Set_on_fire_effect_texture[257] = "env_map\\ls.tga";
  Vector Set_on_fire_effect_color{1, 0.5f, 0.4f, 0.3f};
  char Frozen_effect_ice_texture[257] =
      "";  // no default of its own: empty until the project file names it
  char Glow_texture[257] = "sfx\\glow2.tga";
  float Glow_size = 2;
  std::string Damage_effects;
  std::string Special_effects;
  int32_t Immediately_use_taken_weapon = 1;
  int32_t Pickup_system = 1;
  int32_t Targetting_system = 0;
  float Manual_targetter_Y = -0.4f;
  int32_t Precise_targetting = 1;
  int32_t Precise_targetting_for_bullets = 0;
  int32_t Constant_targetting = 1;
  float Heat_seek_scan_range = 120;
  float Noticeable_notification_interval = 0.5f;
  float Autotargetter_size = 5;
  float Autotargetter_min_size = 0;
  float Autotargetter_max_size = 1;
  int32_t Autotargetter_blend_function = 2;
  float Autotargetter_blend_time = 0.2f;
  float Autotargetter_move_time = 0.2f;
  float Autotargetter_critical_hit_frequency = 0.5f;
  int32_t Force_DXT5_compression_for_some_textures = 0;
  int32_t Projected_shadow_on_XZ = 0;
  float Projected_shadow_y = 0.01f;
};

void DescribeGlobalFeel(CSchemaBuilder<CGlobalFeel>& fields);

extern CGlobalFeel* gGlobalFeel;

// The Globals settings section; its own defaults while none is loaded.
const CGlobalFeel& CurrentGlobalFeel();
