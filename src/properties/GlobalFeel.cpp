/*
 * Ties the game's design constants to text keys and gives callers a section to read even when none
 * is loaded. DescribeGlobalFeel lists the keys with their members, and UpdateProperties passes the
 * four common effect texture names on through a hook. CurrentGlobalFeel chooses between the
 * section at gGlobalFeel and an object holding the defaults, which it makes when first needed.
 * Making that object clears gFeelManager for a moment, so this code briefly changes state that it
 * shares with the manager.
 */
#include "properties/GlobalFeel.h"

#include "properties/DescribedClassRow.h"
#include "properties/FeelManager.h"
#include "properties/TextureSlotHooks.h"

namespace {

// Indexed by Control_system: 0, the default, is "TPP" and 4 is "Point and click". The order must
// stay as it is, because the member holds only the number.
const char* const kControlSystems[] = {"TPP",          "Isometric",       "Isometric w/cursor",
                                       "Console-like", "Point and click", nullptr};
// Indexed by Pickup_system, whose default of 1 selects "Variant A", not the first entry.
const char* const kPickupSystems[] = {"DesignDoc-compliant", "Variant A", "Variant B", "Variant C",
                                      "Variant D",           "Variant E", "Variant F", nullptr};
const char* const kTargettingSystems[] = {"Manual", "Automatic", nullptr};
// Indexed by Autotargetter_blend_function. The default of 2 is "R_ADD_WITH_ALPHA"; valid indexes
// run from 0 to 9, and the null after them ends the list.
const char* const kBlendFunctions[] = {"R_NONE",           "R_ADD",       "R_ADD_WITH_ALPHA",
                                       "R_MODULATE",       "R_ALPHA",     "R_INV_ALPHA",
                                       "R_SRC_ALPHA_ZERO", "R_MODULATE2", "R_MODULATE_ADD_SRC",
                                       "R_ONE_SRC_ALPHA",  nullptr};

}  // namespace

// Pushes the current names into the slots on each call, whether or not they have changed, so it
// can be run again after any edit of the settings. It keeps no record of what was sent before.
void CGlobalFeel::UpdateProperties() {
  // The hook is read once into a local, so the null test and the four calls below use the same
  // function pointer.
  const auto replace = gTextureSlotHooks.ReplaceTexture;
  // A null hook is a normal state, not an error: the names stay in the members and nothing is lost
  // by leaving here.
  if (!replace) return;
  // Each name must go with its own slot constant, as the slot number is all that tells the
  // textures apart on the other side. With the defaults, the last call sends Glow_texture,
  // "sfx\glow2.tga", to slot 13.
  replace(Frozen_effect_texture, TEXTURE_SLOT_FROZEN_EFFECT);
  replace(Frozen_effect_ice_texture, TEXTURE_SLOT_FROZEN_EFFECT_ICE);
  replace(Set_on_fire_effect_texture, TEXTURE_SLOT_SET_ON_FIRE_EFFECT);
  replace(Glow_texture, TEXTURE_SLOT_GLOW);
}

// Binds keys to members by member pointer, so the compiler checks the member but not the spelling
// of the key. Defaults are not given here: they are the member initialisers in the header, which
// is also where CurrentGlobalFeel gets its fallback values. Section calls stand at the head of
// each group, so a new setting belongs below the heading it fits.
void DescribeGlobalFeel(CSchemaBuilder<CGlobalFeel>& fields) {
  using G = CGlobalFeel;
  // The member is an array of 61 bytes, which leaves room for 60 characters and the terminating
  // zero.
  fields.Chars<&G::Music_files_extension>("Music_files_extension");
  fields.Section("Effects_rendering");
  fields.Int<&G::Maximum_number_of_effects_per_frame>("Maximum_number_of_effects_per_frame");
  fields.Int<&G::Thousands_particle_vertices_per_frame>("Thousands_particle_vertices_per_frame");
  fields.Int<&G::Thousands_effects_vertices_per_frame>("Thousands_effects_vertices_per_frame");
  fields.Section("Camera_in_dialog_definitions");
  // The dialog cameras are described in threes: position, rotation and zoom. By default a left and
  // right pair differs only in the sign of the second rotation component, as with
  // Shoulder_left_rot at 60 and Shoulder_right_rot at -60. A change to one side usually needs the
  // same change on the other to keep them mirrored.
  fields.Vector4<&G::Shoulder_left_pos>("Shoulder_left_pos");
  fields.Vector4<&G::Shoulder_left_rot>("Shoulder_left_rot");
  fields.Float<&G::Shoulder_left_zoom>("Shoulder_left_zoom");
  fields.Vector4<&G::Shoulder_right_pos>("Shoulder_right_pos");
  fields.Vector4<&G::Shoulder_right_rot>("Shoulder_right_rot");
  fields.Float<&G::Shoulder_right_zoom>("Shoulder_right_zoom");
  fields.Vector4<&G::Head_left_up_pos>("Head_left_up_pos");
  fields.Vector4<&G::Head_left_up_rot>("Head_left_up_rot");
  fields.Float<&G::Head_left_up_zoom>("Head_left_up_zoom");
  fields.Vector4<&G::Head_left_down_pos>("Head_left_down_pos");
  fields.Vector4<&G::Head_left_down_rot>("Head_left_down_rot");
  fields.Float<&G::Head_left_down_zoom>("Head_left_down_zoom");
  fields.Vector4<&G::Head_right_up_pos>("Head_right_up_pos");
  fields.Vector4<&G::Head_right_up_rot>("Head_right_up_rot");
  fields.Float<&G::Head_right_up_zoom>("Head_right_up_zoom");
  fields.Vector4<&G::Head_right_down_pos>("Head_right_down_pos");
  fields.Vector4<&G::Head_right_down_rot>("Head_right_down_rot");
  fields.Float<&G::Head_right_down_zoom>("Head_right_down_zoom");
  // The one dialog camera without a mirrored partner: its default rotation is zero in the first
  // three components, and its position has 4 in the third, where the other cameras have 0.
  fields.Vector4<&G::Face_direct_hit_pos>("Face_direct_hit_pos");
  fields.Vector4<&G::Face_direct_hit_rot>("Face_direct_hit_rot");
  fields.Float<&G::Face_direct_hit_zoom>("Face_direct_hit_zoom");
  fields.Section("Camera_and_controls");
  fields.Enum<&G::Control_system>("Control_system", kControlSystems);
  // Separate from Mouse_sensitivity in CGameFeel. These two belong to the project's settings and
  // default to 0.2, while the other belongs to the "Game" section and defaults to 100, so the
  // numbers are not on the same scale.
  fields.Float<&G::Mouse_sensitivity_Y>("Mouse_sensitivity_Y");
  fields.Float<&G::Mouse_sensitivity_X>("Mouse_sensitivity_X");
  fields.Bool<&G::Allow_y_rotation>("Allow_y_rotation");
  fields.Bool<&G::Allow_x_rotation>("Allow_x_rotation");
  fields.Float<&G::Isometric_camera_x_rotation>("Isometric_camera_x_rotation");
  fields.Float<&G::Isometric_camera_min_x_rotation>("Isometric_camera_min_x_rotation");
  fields.Float<&G::Isometric_camera_distance>("Isometric_camera_distance");
  // The default is 250, the same as Isometric_camera_distance, so there is no gap between the
  // distance and its minimum until a project changes one of them.
  fields.Float<&G::Isometric_camera_min_distance>("Isometric_camera_min_distance");
  fields.Float<&G::Mouse_wheel_zoom_sensitivity>("Mouse_wheel_zoom_sensitivity");
  fields.Bool<&G::Zoom_controls_x_rotation>("Zoom_controls_x_rotation");
  fields.Bool<&G::X_rotation_controls_zoom>("X_rotation_controls_zoom");
  fields.Float<&G::TPP_FOV>("TPP_FOV");
  fields.Float<&G::TPP_near_clip_plane>("TPP_near_clip_plane");
  fields.Float<&G::TPP_height>("TPP_height");
  fields.Bool<&G::Disable_characters_colliding_with_camera>(
      "Disable_characters_colliding_with_camera");
  fields.Float<&G::Camera_collisions_distance>("Camera_collisions_distance");
  fields.Float<&G::Max_blend_distance>("Max_blend_distance");
  fields.Float<&G::Camera_fw_translation>("Camera_fw_translation");
  fields.Float<&G::Camera_crouch_y_translation>("Camera_crouch_y_translation");
  fields.Bool<&G::Enable_camera_collisions>("Enable_camera_collisions");
  fields.Bool<&G::Blend_objects_colliding_with_camera>("Blend_objects_colliding_with_camera");
  fields.Float<&G::Blending_time>("Blending_time");
  fields.Float<&G::Blending_value>("Blending_value");
  fields.Section("Nonlinear_camera_movement_zoom");
  // Off by default, while the four values below it have defaults other than zero, so they are
  // already filled in when a project turns this on.
  fields.Bool<&G::Use_NCMSZ>("Use_NCMSZ");
  fields.Float<&G::NCMSZ_acceleration>("NCMSZ_acceleration");
  fields.Float<&G::NCMSZ_deceleration>("NCMSZ_deceleration");
  fields.Float<&G::NCMSZ_max_distance>("NCMSZ_max_distance");
  fields.Float<&G::NCMSZ_max_x_rotation>("NCMSZ_max_x_rotation");
  fields.Section("Nonlinear_camera_movement");
  fields.Bool<&G::Use_nonlinear_camera_movement>("Use_nonlinear_camera_movement");
  fields.Bool<&G::NL_rotation_and_zoom>("NL_rotation_and_zoom");
  fields.Float<&G::Distance_to_jump>("Distance_to_jump");
  // The acceleration, deceleration and maximum velocity of movement, rotation and zoom all default
  // to 0, and only Camera_vel_deceleration starts at 10. A project that turns on
  // Use_nonlinear_camera_movement has to supply these values too, or they stay at zero.
  fields.Float<&G::Camera_mov_acceleration>("Camera_mov_acceleration");
  fields.Float<&G::Camera_mov_deceleration>("Camera_mov_deceleration");
  fields.Float<&G::Camera_mov_max_velocity>("Camera_mov_max_velocity");
  fields.Float<&G::Camera_vel_deceleration>("Camera_vel_deceleration");
  fields.Float<&G::Camera_rot_acceleration>("Camera_rot_acceleration");
  fields.Float<&G::Camera_rot_deceleration>("Camera_rot_deceleration");
  fields.Float<&G::Camera_rot_max_velocity>("Camera_rot_max_velocity");
  fields.Float<&G::Camera_zoom_acceleration>("Camera_zoom_acceleration");
  fields.Float<&G::Camera_zoom_deceleration>("Camera_zoom_deceleration");
  fields.Float<&G::Camera_zoom_max_velocity>("Camera_zoom_max_velocity");
  fields.Section("Standard_game_vocabulary");
  fields.Chars<&G::Game_name>("Game_name");
  fields.Section("General_movement_settings");
  // Signed, with a default of -500, whereas Friction and Air_friction are given as positive
  // numbers. A project that enters a positive gravity reverses its direction relative to the
  // default.
  fields.Float<&G::Gravity>("Gravity");
  fields.Float<&G::Friction>("Friction");
  fields.Float<&G::Air_friction>("Air_friction");
  fields.Float<&G::Step>("Step");
  fields.Float<&G::Max_jump_surface_normal>("Max_jump_surface_normal");
  fields.Float<&G::Max_slide_normal>("Max_slide_normal");
  fields.Float<&G::Max_movement_surface_normal>("Max_movement_surface_normal");
  fields.Float<&G::Item_floating_height>("Item_floating_height");
  fields.Float<&G::Character_max_curve_radius>("Character_max_curve_radius");
  fields.Float<&G::Vehicle_max_curve_radius>("Vehicle_max_curve_radius");
  fields.Float<&G::Flying_max_curve_radius>("Flying_max_curve_radius");
  fields.Float<&G::Min_pickup_distance>("Min_pickup_distance");
  fields.Float<&G::Max_pickup_enemy_distance>("Max_pickup_enemy_distance");
  fields.Float<&G::Fall_damage_threshold>("Fall_damage_threshold");
  fields.Float<&G::Fall_damage_per_unit>("Fall_damage_per_unit");
  fields.Float<&G::Jump_user_movement_speed>("Jump_user_movement_speed");
  fields.Float<&G::Max_targetter_angle>("Max_targetter_angle");
  fields.Float<&G::Max_targetter_angle_for_player>("Max_targetter_angle_for_player");
  fields.Float<&G::Min_targetter_accuracy>("Min_targetter_accuracy");
  fields.Float<&G::Targetting_time>("Targetting_time");
  fields.Float<&G::Time_to_enter_fall_mode>("Time_to_enter_fall_mode");
  fields.Section("Pathfinding");
  // Registered as an Int although its default is 1, so it is a number and not an on/off switch
  // like the Bool settings around it.
  fields.Int<&G::No_LOS_mode_goal>("No_LOS_mode_goal");
  fields.Section("Dialog_settings");
  fields.Float<&G::Lips_amplitude_multiplicator>("Lips_amplitude_multiplicator");
  fields.Float<&G::Lips_amplitude_measuring_interval>("Lips_amplitude_measuring_interval");
  fields.Float<&G::Lips_amplitude_Falloff_time>("Lips_amplitude_Falloff_time");
  fields.Float<&G::Lips_smoothing_time>("Lips_smoothing_time");
  fields.Float<&G::Eyes_horizontal_rotate_angle>("Eyes_horizontal_rotate_angle");
  fields.Float<&G::Eyes_vertical_rotate_angle>("Eyes_vertical_rotate_angle");
  fields.Float<&G::Eyes_rotation_interpolation_time>("Eyes_rotation_interpolation_time");
  fields.Float<&G::Eye_rotate_time_delay>("Eye_rotate_time_delay");
  fields.Float<&G::Eye_rotate_time_delay_var>("Eye_rotate_time_delay_var");
  fields.Float<&G::Eye_rotate_horizontal_angle_var>("Eye_rotate_horizontal_angle_var");
  fields.Float<&G::Eye_rotate_vertical_angle_var>("Eye_rotate_vertical_angle_var");
  fields.Float<&G::Eye_rotate_stay_time>("Eye_rotate_stay_time");
  fields.Float<&G::Eye_rotate_stay_time_var>("Eye_rotate_stay_time_var");
  // Held in a std::string, so its length is not limited by an array as the texture names below
  // are.
  fields.String<&G::Dialog_file>("Dialog_file");
  fields.Section("Common_effects");
  // This and the other three texture names are the members that UpdateProperties reads. A new
  // value reaches its texture slot only when that method runs with the hook set; changing the
  // member alone does not replace the texture.
  fields.Chars<&G::Frozen_effect_texture>("Frozen_effect_texture");
  // Colours use the same four-component type as the camera positions. Both effect colours default
  // to 0.3 in the fourth component, where the camera vectors have 1.
  fields.Vector4<&G::Frozen_effect_color>("Frozen_effect_color");
  fields.Chars<&G::Set_on_fire_effect_texture>("Set_on_fire_effect_texture");
  fields.Vector4<&G::Set_on_fire_effect_color>("Set_on_fire_effect_color");
  fields.Chars<&G::Frozen_effect_ice_texture>("Frozen_effect_ice_texture");
  fields.Chars<&G::Glow_texture>("Glow_texture");
  fields.Float<&G::Glow_size>("Glow_size");
  fields.String<&G::Damage_effects>("Damage_effects");
  fields.String<&G::Special_effects>("Special_effects");
  fields.Section("Game_variants");
  fields.Bool<&G::Immediately_use_taken_weapon>("Immediately_use_taken_weapon");
  // Like the other Enum settings, the member holds an index and is not range-checked by
  // UpdateProperties, so code that uses it as an array index has to keep to 0 to 6 itself.
  fields.Enum<&G::Pickup_system>("Pickup_system", kPickupSystems);
  fields.Enum<&G::Targetting_system>("Targetting_system", kTargettingSystems);
  fields.Float<&G::Manual_targetter_Y>("Manual_targetter_Y");
  fields.Bool<&G::Precise_targetting>("Precise_targetting");
  fields.Bool<&G::Precise_targetting_for_bullets>("Precise_targetting_for_bullets");
  fields.Bool<&G::Constant_targetting>("Constant_targetting");
  fields.Float<&G::Heat_seek_scan_range>("Heat_seek_scan_range");
  fields.Float<&G::Noticeable_notification_interval>("Noticeable_notification_interval");
  fields.Section("Autotargetter_rendering");
  fields.Float<&G::Autotargetter_size>("Autotargetter_size");
  fields.Float<&G::Autotargetter_min_size>("Autotargetter_min_size");
  fields.Float<&G::Autotargetter_max_size>("Autotargetter_max_size");
  fields.Enum<&G::Autotargetter_blend_function>("Autotargetter_blend_function", kBlendFunctions);
  fields.Float<&G::Autotargetter_blend_time>("Autotargetter_blend_time");
  fields.Float<&G::Autotargetter_move_time>("Autotargetter_move_time");
  fields.Float<&G::Autotargetter_critical_hit_frequency>("Autotargetter_critical_hit_frequency");
  fields.Section("Rendering");
  fields.Bool<&G::Force_DXT5_compression_for_some_textures>(
      "Force_DXT5_compression_for_some_textures");
  fields.Bool<&G::Projected_shadow_on_XZ>("Projected_shadow_on_XZ");
  fields.Float<&G::Projected_shadow_y>("Projected_shadow_y");
}

// Gives callers a reference that is never null, so they need no test of their own. gGlobalFeel is
// read afresh on each call: a reference obtained while nothing was loaded keeps pointing at the
// defaults after a section appears. Callers should therefore ask again instead of storing the
// result.
const CGlobalFeel& CurrentGlobalFeel() {
  // The loaded section takes precedence, and in that case the defaults object is not even created.
  if (gGlobalFeel) return *gGlobalFeel;
  // The section's own defaults, from a section that no feel manager takes in: the manager deletes
  // the sections it holds. Made once and kept for the program's life.
  static const CGlobalFeel* const defaults = [] {
    // Remembered so that the same manager can be put back below; it may also be null here if there
    // is none yet.
    CFeelManager* manager = gFeelManager;
    // Has to happen before the constructor runs, since construction is the point at which a
    // section would be taken in. If the manager held this one and deleted it, the static pointer
    // would be left dangling.
    gFeelManager = nullptr;
    const CGlobalFeel* section = new CGlobalFeel;
    // Restored straight after construction, so that sections created later are taken in as usual.
    gFeelManager = manager;
    return section;
  }();
  // Holds the values of the member initialisers, such as Gravity -500 and TPP_FOV 60.
  // UpdateProperties is not called on it here, so making the defaults does not replace any
  // textures.
  return *defaults;
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CGlobalFeel, CFeel, DescribeGlobalFeel> kGlobalFeelRow("CGlobalFeel", 44);

}  // namespace
