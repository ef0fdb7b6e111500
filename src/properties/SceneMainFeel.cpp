/*
 * Moves one scene's settings along two independent paths. Transfer carries a subset as tagged
 * chunk items, while DescribeSceneMainFeel lists members by name for the property schema. Both
 * work on the same members, yet neither reads the other's list: Water_damage is described but not
 * transferred, so a setting added to one path does not reach the other. The constructor makes the
 * fixed text buffers valid before either path can read them.
 */
#include "properties/SceneMainFeel.h"

#include <cstdio>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "properties/DescribedClassRow.h"

namespace {

// The position in the list is the stored number, so Water_damage 2 is shown as "Fire". New names
// go just before the closing null, because inserting one earlier would renumber the values after
// it.
const char* const kWaterDamages[] = {"None", "Drowning", "Fire", nullptr};
// Serves both Fog_mode and Water_fog_mode, so a change here affects the two together. The default
// Water_fog_mode of 2 selects "Exponential".
const char* const kFogModes[] = {"None", "Linear", "Exponential", "Exponential2", nullptr};

// Four floats as one 16-byte item, x, y, z, w little-endian.
void TransferVector(CChunkFile& file, const char* tag, Vector& value) {
  // The buffer is filled whatever the mode: a write needs these bytes, and a read puts the item's
  // bytes over them.
  uint8_t bytes[16];
  StoreF32(bytes, value.x);
  StoreF32(bytes + 4, value.y);
  StoreF32(bytes + 8, value.z);
  StoreF32(bytes + 12, value.w);
  file.Item(tag, bytes, sizeof bytes);
  // When writing, or when the item is absent, the vector keeps its value instead of being rebuilt
  // from the buffer.
  if (file.GetMode() != CChunkFile::MODE_READ || !file.ItemFound()) return;
  value = Vector(LoadF32(bytes), LoadF32(bytes + 4), LoadF32(bytes + 8), LoadF32(bytes + 12));
}

// An owned text item: no text is written as an empty item and an empty item reads as no text.
void TransferOwnedText(CChunkFile& file, const char* tag, std::string& value) {
  // Null stands for "no text" in both directions.
  char* text = nullptr;
  if (file.GetMode() == CChunkFile::MODE_WRITE) {
    // The cast only satisfies the char** parameter. The characters still belong to the
    // std::string, which has to stay unchanged during the call.
    if (!value.empty()) text = const_cast<char*>(value.c_str());
    file.ItemOwnedString(tag, &text);
    // Leaves before the delete[] below, which would otherwise free the string's own storage.
    return;
  }
  file.ItemOwnedString(tag, &text);
  // An item that is present but empty clears the string, while a missing item leaves the earlier
  // text in place.
  if (file.ItemFound()) value = text ? text : "";
  // On reading, the buffer is this function's to free once its text is copied. With no text the
  // pointer is null and delete[] does nothing.
  delete[] text;
}

}  // namespace

// The character arrays have no initialisers in the class, so each one must get its terminator
// here; otherwise code reading them as text would run into indeterminate bytes.
CSceneMainFeel::CSceneMainFeel() : CFeel(FEEL_SCENE, "Current scene") {
  std::snprintf(Water_pass2_texture, sizeof Water_pass2_texture, "%s", "sfx/water_spec1.tga");
  Clouds_shadow_texture[0] = '\0';
  Sky_shader_name[0] = '\0';
  Sky0_texture[0] = '\0';
  Sky1_texture[0] = '\0';
}

// One list of calls serves writing and reading, so the two cannot drift apart. Each tag is four
// characters and identifies its item, so a tag must stay unique within the section and must not
// change while older saves are to be read. Settings not listed, such as the underwater fog, keep
// their present values on a read.
void CSceneMainFeel::Transfer(CChunkFile& file) {
  file.ItemI32("TADe", &Terrain_angle_detection);
  TransferVector(file, "Ambi", Scene_ambient_color);
  TransferVector(file, "Gamb", Game_ambient_color);
  file.ItemI32("F-Md", &Fog_mode);
  TransferVector(file, "F-co", Fog_color);
  file.ItemFloat("F-lS", &Linear_fog_start);
  file.ItemFloat("F-lE", &Linear_fog_end);
  file.ItemFloat("F-vE", &Visibility_end);
  file.ItemFloat("F-eF", &Exponential_fog_density);
  file.ItemI32("L-sh", &Lightmap_shadowing);
  file.ItemI32("L-ts", &Lightmap_terrain_shadowing);
  // The trailing space is part of the tag and keeps it at four characters like the others.
  file.ItemI32("VTS ", &Visible_terrain_size);
  file.ItemFloat("W-as", &Water_alpha_scale);
  file.ItemFloat("M-ab", &Water_alpha_bias);
  file.ItemFloat("M-am", &Water_amplitude);
  file.ItemFloat("M-As", &Water_animation_speed);
  file.ItemFloat("M-Xp", &Wave_x_period);
  // The tag has a Y although the member is the z period. The tag is what the save holds, so it
  // cannot simply be altered to match.
  file.ItemFloat("M-Yp", &Wave_z_period);
  file.ItemI32("Cren", &Render_clouds_shadow);
  file.ItemString("Cstx", Clouds_shadow_texture);
  file.ItemFloat("Cstt", &Clouds_shadow_texture_tiling);
  file.ItemFloat("Csud", &Clouds_shadow_u_drift);
  file.ItemFloat("Csvd", &Clouds_shadow_v_drift);
  file.ItemI32("Sren", &Render_sky);
  file.ItemFloat("FoSt", &Fog_start);
  file.ItemFloat("FoEn", &Fog_end);
  file.ItemI32("Segm", &Segments);
  file.ItemFloat("EyeR", &Eye_radius);
  file.ItemFloat("DomR", &Dome_radius);
  file.ItemString("S0tx", Sky0_texture);
  file.ItemFloat("S0tt", &Sky0_texture_tiling);
  file.ItemFloat("S0ud", &Sky0_u_drift);
  file.ItemFloat("S0vd", &Sky0_v_drift);
  file.ItemString("S1tx", Sky1_texture);
  file.ItemFloat("S1tt", &Sky1_texture_tiling);
  file.ItemFloat("S1ud", &Sky1_u_drift);
  file.ItemFloat("S1vd", &Sky1_v_drift);
  // This is a std::string and not a fixed array, so it needs the helper that handles an allocated
  // buffer.
  TransferOwnedText(file, "INLe", Identyfikator_nazwy_levelu);
}

// Each call binds a member, given as a template argument, to the name it has in the schema, so
// renaming a member need not change its name there. The call must suit the member's storage: Bool,
// Int and Enum all sit on int32_t members, Chars on fixed arrays and String on std::string.
void DescribeSceneMainFeel(CSchemaBuilder<CSceneMainFeel>& fields) {
  using S = CSceneMainFeel;
  fields.Bool<&S::Terrain_angle_detection>("Terrain_angle_detection");
  fields.Bool<&S::Water_level_detection>("Water_level_detection");
  fields.Vector4<&S::In_game_mesh_wireframe_color>("In_game_mesh_wireframe_color");
  fields.Vector4<&S::In_game_terrain_wireframe_color>("In_game_terrain_wireframe_color");
  // The trailing underscore keeps the section's name distinct from the field Water_damage inside
  // it.
  fields.Section("Water_damage_");
  fields.Enum<&S::Water_damage>("Water_damage", kWaterDamages);
  fields.Float<&S::Fire_time>("Fire_time");
  fields.Float<&S::Fire_strength>("Fire_strength");
  fields.Section("Ambient");
  fields.Vector4<&S::Scene_ambient_color>("Scene_ambient_color");
  fields.Vector4<&S::Game_ambient_color>("Game_ambient_color");
  fields.Section("Fog");
  fields.Enum<&S::Fog_mode>("Fog_mode", kFogModes);
  fields.Vector4<&S::Fog_color>("Fog_color");
  fields.Float<&S::Linear_fog_start>("Linear_fog_start");
  fields.Float<&S::Linear_fog_end>("Linear_fog_end");
  fields.Float<&S::Visibility_end>("Visibility_end");
  fields.Float<&S::Aiming_limit>("Aiming_limit");
  fields.Float<&S::Exponential_fog_density>("Exponential_fog_density");
  fields.Section("Schematic_view");
  fields.Float<&S::Initial_X_position_on_Schematic_View>("Initial_X_position_on_Schematic_View");
  fields.Float<&S::Initial_Y_position_on_Schematic_View>("Initial_Y_position_on_Schematic_View");
  fields.Section("Visibility");
  fields.Int<&S::Visible_terrain_size>("Visible_terrain_size");
  fields.Float<&S::Terrain_LOD_distance_Q0>("Terrain_LOD_distance_Q0");
  fields.Float<&S::Terrain_LOD_distance_Q1>("Terrain_LOD_distance_Q1");
  fields.Float<&S::Terrain_LOD_distance_Q2>("Terrain_LOD_distance_Q2");
  fields.Section("Water_rendering");
  fields.Chars<&S::Water_pass2_texture>("Water_pass2_texture");
  fields.Float<&S::Water_alpha_scale>("Water_alpha_scale");
  fields.Float<&S::Water_alpha_bias>("Water_alpha_bias");
  fields.Float<&S::Water_animation_speed>("Water_animation_speed");
  fields.Float<&S::Water_amplitude>("Water_amplitude");
  fields.Float<&S::Wave_x_period>("Wave_x_period");
  fields.Float<&S::Wave_z_period>("Wave_z_period");
  fields.Section("Underwater_rendering");
  // Shares the names of Fog_mode, so both fields number their modes alike.
  fields.Enum<&S::Water_fog_mode>("Water_fog_mode", kFogModes);
  fields.Vector4<&S::Water_fog_color>("Water_fog_color");
  fields.Float<&S::Linear_water_fog_start>("Linear_water_fog_start");
  fields.Float<&S::Linear_water_fog_end>("Linear_water_fog_end");
  fields.Float<&S::Exponential_water_fog_density>("Exponential_water_fog_density");
  fields.Float<&S::Water_squeeze_freq>("Water_squeeze_freq");
  fields.Float<&S::Water_squeeze_ampl_perc>("Water_squeeze_ampl_perc");
  fields.Section("Clouds_shadow_rendering");
  fields.Bool<&S::Render_clouds_shadow>("Render_clouds_shadow");
  fields.Chars<&S::Clouds_shadow_texture>("Clouds_shadow_texture");
  fields.Float<&S::Clouds_shadow_texture_tiling>("Clouds_shadow_texture_tiling");
  fields.Float<&S::Clouds_shadow_u_drift>("Clouds_shadow_u_drift");
  fields.Float<&S::Clouds_shadow_v_drift>("Clouds_shadow_v_drift");
  fields.Section("Sky_rendering");
  fields.Bool<&S::Render_sky>("Render_sky");
  fields.Chars<&S::Sky_shader_name>("Sky_shader_name");
  fields.Float<&S::Fog_start>("Fog_start");
  fields.Float<&S::Fog_end>("Fog_end");
  fields.Int<&S::Segments>("Segments");
  fields.Float<&S::Eye_radius>("Eye_radius");
  fields.Float<&S::Dome_radius>("Dome_radius");
  fields.Chars<&S::Sky0_texture>("Sky0_texture");
  fields.Float<&S::Sky0_texture_tiling>("Sky0_texture_tiling");
  fields.Float<&S::Sky0_u_drift>("Sky0_u_drift");
  fields.Float<&S::Sky0_v_drift>("Sky0_v_drift");
  fields.Chars<&S::Sky1_texture>("Sky1_texture");
  fields.Float<&S::Sky1_texture_tiling>("Sky1_texture_tiling");
  fields.Float<&S::Sky1_u_drift>("Sky1_u_drift");
  fields.Float<&S::Sky1_v_drift>("Sky1_v_drift");
  // From here to Lightmap_terrain_shadowing the fields carry FIELD_EDITOR. The flag does not
  // affect Transfer, which still saves both lightmap settings.
  fields.Int<&S::SAVE_maximized_viewport>("SAVE_maximized_viewport", FIELD_EDITOR);
  fields.Float<&S::SAVE_central_point_X>("SAVE_central_point_X", FIELD_EDITOR);
  fields.Float<&S::SAVE_central_point_Y>("SAVE_central_point_Y", FIELD_EDITOR);
  fields.Int<&S::SAVE_visibleRolledView>("SAVE_visibleRolledView", FIELD_EDITOR);
  fields.Int<&S::SAVE_left_docking_window_size>("SAVE_left_docking_window_size", FIELD_EDITOR);
  fields.Bool<&S::SAVE_rolledViewsVisible>("SAVE_rolledViewsVisible", FIELD_EDITOR);
  fields.Vector4<&S::FPP_camera_initial_position>("FPP_camera_initial_position", FIELD_EDITOR);
  fields.Vector4<&S::FPP_camera_initial_rotation>("FPP_camera_initial_rotation", FIELD_EDITOR);
  fields.Vector4<&S::TPP_camera_initial_position>("TPP_camera_initial_position", FIELD_EDITOR);
  fields.Vector4<&S::TPP_camera_initial_rotation>("TPP_camera_initial_rotation", FIELD_EDITOR);
  fields.Float<&S::TPP_camera_initial_zoom>("TPP_camera_initial_zoom", FIELD_EDITOR);
  fields.Bool<&S::Lightmap_shadowing>("Lightmap_shadowing", FIELD_EDITOR);
  fields.Bool<&S::Lightmap_terrain_shadowing>("Lightmap_terrain_shadowing", FIELD_EDITOR);
  // Described without FIELD_EDITOR, unlike the run of fields just above it.
  fields.String<&S::Identyfikator_nazwy_levelu>("Identyfikator_nazwy_levelu");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CSceneMainFeel, CFeel, DescribeSceneMainFeel> kSceneMainFeelRow(
    "CSceneMainFeel", 17);

}  // namespace
