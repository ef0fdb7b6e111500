#include "visuals/ParticleSystemTemplate.h"

#include "properties/DescribedClassRow.h"
#include "properties/ValueNames.h"
#include "render/SpriteDrawing.h"
#include "visuals/ParticleSystemObject.h"
#include "world/objects/BaseObject.h"
#include "world/templates/TemplateClassRow.h"

namespace {

// The three emitter axes move by the same modes.
const char* const kEmitterAnimationNames[] = {"Random",
                                              "Constant min",
                                              "Constant max",
                                              "Constant center",
                                              "Circle",
                                              "Random, align, 1st side",
                                              "Random, align, 2nd side",
                                              nullptr};

}  // namespace

void CParticleSystemTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_PARTICLE_SYSTEM;
}

CBaseObject* CParticleSystemTemplate::CreateObject() {
  if (!Loaded) LoadText();
  if (!Loaded) return nullptr;
  return Adopt(new CParticleSystemObject);
}

void DescribeParticleSystemTemplate(CSchemaBuilder<CParticleSystemTemplate>& fields) {
  using P = CParticleSystemTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Look");
  fields.String<&P::Texture>("Texture");
  fields.Int<&P::UV_repeats>("UV_repeats");
  fields.Float<&P::Animation_cycles>("Animation_cycles");
  fields.Enum<&P::Blend_function>("Blend_function", kBlendFunctionNames);
  fields.Int<&P::Used_tiles>("Used_tiles");
  fields.Vector4<&P::Scale>("Scale");
  fields.Vector4<&P::BBox_scale>("BBox_scale");
  fields.Bool<&P::Face_camera>("Face_camera");
  fields.Vector4<&P::Face_plane_u>("Face_plane_u");
  fields.Vector4<&P::Face_plane_v>("Face_plane_v");
  fields.Bool<&P::Two_sided>("Two_sided");
  fields.Section("Runtime_look");
  fields.Vector4<&P::Start_color>("Start_color");
  fields.Vector4<&P::End_color>("End_color");
  fields.Float<&P::Start_size>("Start_size");
  fields.Float<&P::End_size>("End_size");
  fields.Bool<&P::Node_0>("Node_0");
  fields.Float<&P::Time_0>("Time_0");
  fields.Float<&P::Size_0>("Size_0");
  fields.Vector4<&P::Color_0>("Color_0");
  fields.Bool<&P::Node_1>("Node_1");
  fields.Float<&P::Time_1>("Time_1");
  fields.Float<&P::Size_1>("Size_1");
  fields.Vector4<&P::Color_1>("Color_1");
  fields.Section("Start_physics");
  fields.Bool<&P::Global_physics>("Global_physics");
  fields.Float<&P::Spawning_rate>("Spawning_rate");
  fields.Vector4<&P::Start_velocity>("Start_velocity");
  fields.Float<&P::Rand_velocity>("Rand_velocity");
  fields.Vector4<&P::Extra_rand_velocity>("Extra_rand_velocity");
  fields.Section("Emitter_position");
  fields.Bool<&P::Attached_to_camera>("Attached_to_camera");
  fields.Bool<&P::Spawn_on_ground>("Spawn_on_ground");
  fields.Bool<&P::Start_in_center>("Start_in_center");
  fields.Float<&P::Emitter_scale>("Emitter_scale");
  fields.Float<&P::Emitter_x_scale>("Emitter_x_scale");
  fields.Enum<&P::Emitter_x_animation>("Emitter_x_animation", kEmitterAnimationNames);
  fields.Float<&P::Emitter_x_cycle_time>("Emitter_x_cycle_time");
  fields.Float<&P::Emitter_x_cycle_offset>("Emitter_x_cycle_offset");
  fields.Float<&P::Emitter_y_scale>("Emitter_y_scale");
  fields.Enum<&P::Emitter_y_animation>("Emitter_y_animation", kEmitterAnimationNames);
  fields.Float<&P::Emitter_y_cycle_time>("Emitter_y_cycle_time");
  fields.Float<&P::Emitter_y_cycle_offset>("Emitter_y_cycle_offset");
  fields.Float<&P::Emitter_z_scale>("Emitter_z_scale");
  fields.Enum<&P::Emitter_z_animation>("Emitter_z_animation", kEmitterAnimationNames);
  fields.Float<&P::Emitter_z_cycle_time>("Emitter_z_cycle_time");
  fields.Float<&P::Emitter_z_cycle_offset>("Emitter_z_cycle_offset");
  fields.Section("Runtime_physics");
  fields.Float<&P::Life_time>("Life_time");
  fields.Vector4<&P::Rotate_system>("Rotate_system");
  fields.Float<&P::Spread>("Spread");
  fields.Float<&P::Attractor>("Attractor");
  fields.Vector4<&P::Gravity>("Gravity");
}

void CParticleSystemTemplate::AcquireTexture(int& slot) const {
  AcquireTextureId(Texture.c_str(), slot);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CParticleSystemTemplate, CBaseTemplate, DescribeParticleSystemTemplate>
    kParticleSystemTemplateRow("CParticleSystemTemplate", 42);
const CTemplateClassRow<CParticleSystemTemplate> kParticleSystemTemplateKind(OBJ_PARTICLE_SYSTEM);

}  // namespace
