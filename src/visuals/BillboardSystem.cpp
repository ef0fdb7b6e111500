#include "visuals/BillboardSystem.h"

#include "properties/ValueNames.h"

namespace {

const char* const kFaceCameraNames[] = {"None", "Rotate XYZ", "Rotate Y", "Rotate X", "Rotate Z",
                                        nullptr};

}  // namespace

void DescribeBillboardSystem(CSchemaBuilder<CBillboardSystem>& fields) {
  using B = CBillboardSystem;
  fields.CheckChoiceRanges();
  fields.Section("Billboard_properties");
  fields.String<&B::Texture_file>("Texture_file");
  fields.Int<&B::s_billboardsystem_blk1_begin>("s_billboardsystem_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Enum<&B::Face_camera>("Face_camera", kFaceCameraNames);
  fields.Bool<&B::Two_sided>("Two_sided");
  fields.Bool<&B::Rnd_pos_around_camera>("Rnd_pos_around_camera");
  fields.Vector4<&B::Color>("Color");
  fields.Float<&B::Tiles>("Tiles");
  fields.Float<&B::Size>("Size");
  fields.Float<&B::Aspect>("Aspect");
  fields.Float<&B::Offset>("Offset");
  fields.Bool<&B::Alpha_test>("Alpha_test");
  fields.Bool<&B::Fogged>("Fogged");
  fields.Bool<&B::Clamp_texture>("Clamp_texture");
  fields.Enum<&B::Blend_function>("Blend_function", kBlendFunctionNames);
  fields.Float<&B::Texture_center_U>("Texture_center_U");
  fields.Float<&B::Texture_center_V>("Texture_center_V");
  fields.Section("Animation_properties");
  fields.Enum<&B::Flare_animation_mode>("Flare_animation_mode", kAnimationModeNames);
  fields.Float<&B::Flare_animation_square_fill>("Flare_animation_square_fill");
  fields.Float<&B::Flare_animation_cycle_time>("Flare_animation_cycle_time");
  fields.Float<&B::Delay_time_after_cycle>("Delay_time_after_cycle");
  fields.Float<&B::Delay_time_after_cycle_rnd>("Delay_time_after_cycle_rnd");
  fields.Float<&B::Flare_animation_time_offset>("Flare_animation_time_offset");
  fields.Vector4<&B::Flare_secondary_color>("Flare_secondary_color");
  fields.Float<&B::Texture_U_drift>("Texture_U_drift");
  fields.Float<&B::Texture_V_drift>("Texture_V_drift");
  fields.Float<&B::Texture_rotation>("Texture_rotation");
  fields.Int<&B::Texture_U_repeat>("Texture_U_repeat");
  fields.Int<&B::Texture_V_repeat>("Texture_V_repeat");
  fields.Float<&B::Texture_animation_cycles>("Texture_animation_cycles");
}
