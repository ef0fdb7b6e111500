// The field tables of the world object kinds whose classes are so far only their members, and the
// byte blocks of the saved game that cover described fields alone.
#include <cstring>

#include "properties/ValueNames.h"
#include "world/CameraObject.h"
#include "world/FlagObject.h"
#include "world/GroupObject.h"
#include "world/ItemObject.h"
#include "world/LightObject.h"
#include "world/MeshObject.h"
#include "world/ObjectBlock.h"
#include "world/PathObject.h"
#include "world/BaseObject.h"
#include "world/TestBoxObject.h"

namespace {

// The null entry closes each of these lists, so new names go before it. A name's position is its
// number: "Linear" is 0 and "Spline" is 1, matching PATH_LINEAR and PATH_SPLINE, so reordering
// would change what stored values mean.
const char* const kLightModelNames[] = {"Softimage", "OpenGL", nullptr};
const char* const kObstacleNames[] = {"false", "true", "Use template default", nullptr};
const char* const kPathTypeNames[] = {"Linear", "Spline", nullptr};

// Object is CBaseObject or const CBaseObject, and so on: the reader fills, the writer only reads.
template <typename Object, typename Transfer>
void TransferBaseObjectBlock1(Object& o, Transfer& t) {
  // Reading and writing share this one sequence, so they cannot drift apart. The order of the
  // calls is the layout of the block: moving, adding or dropping one changes how existing blocks
  // are read, and kBlock1Size must keep matching the total.
  t.Int(o.s_baseobject_blk1_begin);
  t.Int(o.Rendered);
  t.Text(o.Name);
  t.Vector4(o.Position);
  t.Vector4(o.Rotation);
  t.Vector4(o.Scale);
  t.Int(o.Hidden);
  t.Int(o.Fog_enabled);
  t.Int(o.Object_movable);
  t.Int(o.Object_usable);
  t.Int(o.Always_visible);
  t.Text(o.Difficulty_levels);
}

template <typename Object, typename Transfer>
void TransferPathObjectBlock1(Object& o, Transfer& t) {
  // Five words of four bytes make the 20 of kBlock1Size, so Path_type lies at offset 4 and
  // Camera_path at 16. The end marker is not moved.
  t.Int(o.s_pathobject_blk1_begin);
  t.Int(o.Path_type);
  t.Int(o.Path_looped);
  t.Int(o.Wall_path);
  t.Int(o.Camera_path);
}

template <typename Object, typename Transfer>
void TransferTestBoxObjectBlock1(Object& o, Transfer& t) {
  // The end marker and the two event handler strings are in the field table but not in this
  // sequence, so reading a block leaves them as they were.
  t.Int(o.s_testboxobject_blk1_begin);
  t.Float(o.Boundingbox_epsilon);
  t.Int(o.Sector_box);
  t.Vector4(o.Size);
  t.Int(o.Moveable);
  t.Int(o.Send_events_to_parent_object);
  t.Int(o.Check_for_player_only);
  t.Int(o.Integrate_with_parent);
}

}  // namespace

// The blocks are all-or-nothing: a block of another size is refused before any member changes.
void CBaseObject::WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const {
  // The parameter is a reference to an array of exactly kBlock1Size bytes, so an array of another
  // size does not compile and no run-time check is needed.
  CBlockWriter writer(bytes, kBlock1Size);
  TransferBaseObjectBlock1(*this, writer);
}

bool CBaseObject::ReadBlock1(const uint8_t* bytes, size_t size) {
  // The transfer returns nothing that could report a short block, so pointer and size are settled
  // before the reader exists.
  if (!bytes || size != kBlock1Size) return false;
  CBlockReader reader(bytes, size);
  TransferBaseObjectBlock1(*this, reader);
  return true;
}

void CPathObject::WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const {
  CBlockWriter writer(bytes, kBlock1Size);
  TransferPathObjectBlock1(*this, writer);
}

bool CPathObject::ReadBlock1(const uint8_t* bytes, size_t size) {
  // With 19 or 21 bytes the answer is false and Path_type and the rest keep their values.
  if (!bytes || size != kBlock1Size) return false;
  CBlockReader reader(bytes, size);
  // RebuildCameraSplines makes the camera curves from Path_type, Path_looped and Camera_path, so
  // new values here matter to it.
  TransferPathObjectBlock1(*this, reader);
  return true;
}

void CTestBoxObject::WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const {
  CBlockWriter writer(bytes, kBlock1Size);
  TransferTestBoxObjectBlock1(*this, writer);
}

bool CTestBoxObject::ReadBlock1(const uint8_t* bytes, size_t size) {
  if (!bytes || size != kBlock1Size) return false;
  CBlockReader reader(bytes, size);
  TransferTestBoxObjectBlock1(*this, reader);
  return true;
}

void DescribeGroupObject(CSchemaBuilder<CGroupObject>& fields) {
  // The template argument binds the member at compile time, while the name is a separate string:
  // renaming the member alone leaves the described name as it was.
  fields.String<&CGroupObject::Render_text>("Render_text");
}

void DescribeMeshObject(CSchemaBuilder<CMeshObject>& fields) {
  using M = CMeshObject;
  // The three tables with Enum fields, this one, the light's and the path's, make this call before
  // describing any of those fields.
  fields.CheckChoiceRanges();
  fields.Section("Mesh_properties");
  fields.Bool<&M::Cast_shadow>("Cast_shadow");
  fields.Bool<&M::Receive_shadow>("Receive_shadow");
  // Three choices need an Enum where the neighbours are Bool: 0 is "false", 1 is "true" and 2 is
  // "Use template default".
  fields.Enum<&M::Obstacle>("Obstacle", kObstacleNames);
  fields.Bool<&M::collidesWithOtherObject>("collidesWithOtherObject", FIELD_EDITOR);
  fields.Int<&M::s_meshobject_blk1_begin>("s_meshobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Int<&M::Pak_lightmap_offset>("Pak_lightmap_offset", FIELD_SYSTEM);
  fields.Int<&M::Pak_texture_offset>("Pak_texture_offset", FIELD_SYSTEM);
  fields.Int<&M::Pak_colors_offset>("Pak_colors_offset", FIELD_SYSTEM);
}

void DescribeItemObject(CSchemaBuilder<CItemObject>& fields) {
  using I = CItemObject;
  fields.String<&I::Forced_initializer>("Forced_initializer");
  fields.Int<&I::s_itemobject_blk1_begin>("s_itemobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Float<&I::Item_count>("Item_count");
}

void DescribeLightObject(CSchemaBuilder<CLightObject>& fields) {
  using L = CLightObject;
  fields.CheckChoiceRanges();
  fields.Int<&L::s_lightobject_blk1_begin>("s_lightobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Section("Light_properties");
  fields.Bool<&L::Dynamic_light>("Dynamic_light");
  fields.Bool<&L::Prioritize_light>("Prioritize_light");
  fields.Bool<&L::Affects_characters>("Affects_characters");
  fields.Bool<&L::Casts_dynamic_shadows>("Casts_dynamic_shadows");
  fields.Vector4<&L::Color>("Color");
  fields.Int<&L::Lightmap_specular_color>("Lightmap_specular_color");
  fields.Bool<&L::Specular_light_model>("Specular_light_model");
  fields.Vector4<&L::Specular_color>("Specular_color");
  fields.Bool<&L::Cast_shadows>("Cast_shadows");
  fields.Enum<&L::Light_model_mode>("Light_model_mode", kLightModelNames);
  fields.Float<&L::Start_falloff>("Start_falloff");
  fields.Float<&L::End_falloff>("End_falloff");
  fields.Section("Light_animation_properties");
  // The flare's mode below uses the same name table, so a change to that list alters the choices
  // of both.
  fields.Enum<&L::Light_animation_mode>("Light_animation_mode", kAnimationModeNames);
  fields.Float<&L::Light_animation_square_fill>("Light_animation_square_fill");
  fields.Float<&L::Light_animation_cycle_time>("Light_animation_cycle_time");
  fields.Float<&L::Light_delay_time_after_cycle>("Light_delay_time_after_cycle");
  fields.Float<&L::Light_delay_time_after_cycle_rnd>("Light_delay_time_after_cycle_rnd");
  fields.Float<&L::Light_animation_time_offset>("Light_animation_time_offset");
  fields.Vector4<&L::Light_secondary_color>("Light_secondary_color");
  fields.Section("Flare_properties");
  fields.Vector4<&L::Flare_color>("Flare_color");
  fields.Float<&L::Flare_size>("Flare_size");
  fields.Float<&L::Flare_offset>("Flare_offset");
  fields.Chars<&L::Flare_texture_file>("Flare_texture_file");
  fields.Section("Flare_animation_properties");
  fields.Enum<&L::Flare_animation_mode>("Flare_animation_mode", kAnimationModeNames);
  fields.Float<&L::Flare_animation_square_fill>("Flare_animation_square_fill");
  fields.Float<&L::Flare_animation_cycle_time>("Flare_animation_cycle_time");
  fields.Float<&L::Flare_delay_time_after_cycle>("Flare_delay_time_after_cycle");
  fields.Float<&L::Flare_delay_time_after_cycle_rnd>("Flare_delay_time_after_cycle_rnd");
  fields.Float<&L::Flare_animation_time_offset>("Flare_animation_time_offset");
  fields.Vector4<&L::Flare_secondary_color>("Flare_secondary_color");
}

// Describes the two spot light fields alone; it does not call DescribeLightObject, so the light's
// fields have to come from that table.
void DescribeSpotLightObject(CSchemaBuilder<CSpotLightObject>& fields) {
  using S = CSpotLightObject;
  fields.Section("Spotlight_properties");
  fields.Float<&S::Spread_angle>("Spread_angle");
  fields.Float<&S::Spot_exponent>("Spot_exponent");
}

void DescribeTestBoxObject(CSchemaBuilder<CTestBoxObject>& fields) {
  using T = CTestBoxObject;
  // From here to Integrate_with_parent the fields follow the order of TransferTestBoxObjectBlock1.
  // A field added between the two markers belongs in both places, at the same position.
  fields.Int<&T::s_testboxobject_blk1_begin>("s_testboxobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Section("Sector_properties");
  fields.Float<&T::Boundingbox_epsilon>("Boundingbox_epsilon");
  fields.Section("Testbox_properties");
  // The Bool fields between the markers pass through the block as Int, so each takes a whole word
  // there.
  fields.Bool<&T::Sector_box>("Sector_box", FIELD_EDITOR);
  fields.Vector4<&T::Size>("Size");
  fields.Bool<&T::Moveable>("Moveable");
  fields.Bool<&T::Send_events_to_parent_object>("Send_events_to_parent_object");
  fields.Bool<&T::Check_for_player_only>("Check_for_player_only");
  fields.Bool<&T::Integrate_with_parent>("Integrate_with_parent");
  fields.Int<&T::s_testboxobject_blk1_end>("s_testboxobject_blk1_end", FIELD_BLOCK_MARKER);
  fields.String<&T::Enter_event_handler>("Enter_event_handler");
  fields.String<&T::Exit_event_handler>("Exit_event_handler");
}

void DescribeFlagObject(CSchemaBuilder<CFlagObject>& fields) {
  fields.Section("Flag_properties");
  fields.String<&CFlagObject::Play_script>("Play_script");
  fields.Bool<&CFlagObject::Play_script_for_flag>("Play_script_for_flag");
}

void DescribePathObject(CSchemaBuilder<CPathObject>& fields) {
  using P = CPathObject;
  fields.CheckChoiceRanges();
  fields.Section("Path_properties");
  // This marker and the four fields after it match TransferPathObjectBlock1 call for call.
  fields.Int<&P::s_pathobject_blk1_begin>("s_pathobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Enum<&P::Path_type>("Path_type", kPathTypeNames);
  fields.Bool<&P::Path_looped>("Path_looped");
  fields.Bool<&P::Wall_path>("Wall_path", FIELD_EDITOR);
  fields.Bool<&P::Camera_path>("Camera_path", FIELD_EDITOR);
  fields.Int<&P::s_pathobject_blk1_end>("s_pathobject_blk1_end", FIELD_BLOCK_MARKER);
}

void DescribeCameraObject(CSchemaBuilder<CCameraObject>& fields) {
  fields.Section("Camera_properties");
  // RebuildCameraSplines stores the zoom as the third component of RotationCurve, next to pitch
  // and heading, so it varies along a spline camera path.
  fields.Float<&CCameraObject::Camera_zoom>("Camera_zoom");
}
