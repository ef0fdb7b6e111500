/*
 * Holds the defaults, the property description and the derived data of a particle-system template.
 * The fields are the source; the keyframe table is built from them and has to be rebuilt after a
 * size, colour, time or node switch changes. UpdateProperties does that, then walks the scene so
 * that the objects using this template pick up its texture and camera switch. CreateObject reads
 * the template file on demand before it makes an object. The two rows at the end register the
 * class under its name and under its kind bit.
 */
#include "visuals/ParticleSystemTemplate.h"

#include "properties/DescribedClassRow.h"
#include "properties/ValueNames.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "visuals/ParticleSystemObject.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/BaseObject.h"
#include "world/scene/SceneIterator.h"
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

// The base runs first, so the kind bit is added to its Type and the base fields set here override
// its values. The member initialisers in the header repeat the defaults of this class's own
// fields, so a change belongs in both places.
void CParticleSystemTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_PARTICLE_SYSTEM;
  Rendered = 2;
  Wireframe_color.Set(0.3f, 1.0f, 0.7f, 1.0f);
  Texture.clear();
  UV_repeats = 1;
  Animation_cycles = 1.0f;
  Blend_function = 2;
  Used_tiles = 1;
  Scale.Set(1, 1, 1, 1);
  BBox_scale.Set(1, 1, 1, 1);
  Face_camera = 1;
  Face_plane_u.Set(0, 0, 1, 1);
  Face_plane_v.Set(1, 0, 0, 1);
  Two_sided = 0;
  Start_color.Set(0, 0, 0, 1);
  End_color.Set(1, 1, 1, 0);
  Start_size = End_size = 1.0f;
  Node_0 = Node_1 = 0;
  Time_0 = 0.33f;
  Time_1 = 0.66f;
  Size_0 = Size_1 = 1.0f;
  Color_0.Set(1, 1, 1, 1);
  Color_1.Set(1, 1, 1, 1);
  Global_physics = 1;
  Spawning_rate = 10.0f;
  Start_velocity.Set(0, 1, 0, 1);
  Rand_velocity = 0.1f;
  Extra_rand_velocity.Set(0, 0, 0, 1);
  Attached_to_camera = Spawn_on_ground = 0;
  Start_in_center = 1;
  Emitter_scale = Emitter_x_scale = Emitter_y_scale = Emitter_z_scale = 1.0f;
  Emitter_x_animation = Emitter_y_animation = Emitter_z_animation = 0;
  Emitter_x_cycle_time = Emitter_y_cycle_time = Emitter_z_cycle_time = 1.0f;
  Emitter_x_cycle_offset = 0.25f;
  Emitter_y_cycle_offset = Emitter_z_cycle_offset = 0.0f;
  Life_time = 10.0f;
  Rotate_system.Set(0, 0, 0, 1);
  Spread = Attractor = 0.0f;
  Gravity.Set(0, -98, 0, 0);
  // Comes last because the table copies the sizes and colours set above. With both nodes off it
  // holds two entries, the birth and the death.
  BuildKeyframeTable();
}

// Refills the table from the start, so a repeated call leaves no old entries in the count. The
// lambda does not check for room: two fixed entries and two optional ones exactly fill
// kMaxKeyframes, and a further node needs a larger constant. With only Node_1 on and its default
// time, the entries stand at 0, 0.66 and 1.
void CParticleSystemTemplate::BuildKeyframeTable() {
  KeyframeCount = 0;
  auto add = [this](float time, float size, const Vector& colour) {
    sParticleKeyframe& entry = Keyframes[KeyframeCount++];
    entry.time = time;
    entry.size = size;
    entry.colour = colour;
  };
  add(0, Start_size, Start_color);
  if (Node_0) add(Time_0, Size_0, Color_0);
  if (Node_1) add(Time_1, Size_1, Color_1);
  add(1, End_size, End_color);
}

// With a life of 10 seconds, a dt of 0.02 gives 0.002, and a dt of 15 is held at 1. The negated
// comparisons also catch NaN, which fails every ordered test: a NaN life ends in one step and a
// NaN step counts as 0. A negative dt gives 0 as well, so time running backwards does not make a
// particle younger.
float CParticleSystemTemplate::LifeStep(float dt) const {
  if (!(Life_time > 0)) return 1.0f;
  const float step = dt / Life_time;
  if (!(step > 0)) return 0.0f;
  return step < 1 ? step : 1.0f;
}

void CParticleSystemTemplate::UpdateProperties() {
  CBaseTemplate::UpdateProperties();
  // The table and the UV_repeats limit are settled before the manager is tested, so they are also
  // right for a template edited without a scene.
  BuildKeyframeTable();
  if (UV_repeats < 1) UV_repeats = 1;
  if (!gObjectManager) return;
  CSceneIterator walk(gObjectManager, GS_ALLNODES);
  while (CBaseObject* o = walk.Next()) {
    if (o->GetTemplate() != this) continue;
    // The cast passes over objects of other classes that carry this template. Only the texture and
    // the camera switch need pushing, because the object holds its own copies of these; its live
    // particles are not restarted.
    if (auto* system = dynamic_cast<CParticleSystemObject*>(o)) system->RefreshFromTemplate();
  }
}

void CParticleSystemTemplate::LoadText() {
  ReadTemplateFile();
  // Loaded is tested after the read, so a failed read does not go on to prepare a texture.
  if (Loaded && !Texture.empty() && gTextureManager)
    gTextureManager->PrecompressTexture(Texture.c_str(), 0);
}

CBaseObject* CParticleSystemTemplate::CreateObject() {
  if (!Loaded) LoadText();
  // The second test catches a read that failed just now; the caller then gets null and has to
  // check for it.
  if (!Loaded) return nullptr;
  return Adopt(new CParticleSystemObject);
}

// Pairs each property name with its member, in the order in which the header declares them.
// Keyframes and KeyframeCount are left out because they are rebuilt from these fields.
void DescribeParticleSystemTemplate(CSchemaBuilder<CParticleSystemTemplate>& fields) {
  using P = CParticleSystemTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Look");
  fields.String<&P::Texture>("Texture");
  // No lower limit is given here: UpdateProperties raises a value below 1, and FrameGrid applies
  // the same limit for itself.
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
  // A node switch decides whether its time, size and colour enter the keyframe table; when it is
  // off, the three values are kept but have no effect there.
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
  // Zero or a negative value needs no special care here, since LifeStep turns it into a life of a
  // single step.
  fields.Float<&P::Life_time>("Life_time");
  fields.Vector4<&P::Rotate_system>("Rotate_system");
  fields.Float<&P::Spread>("Spread");
  fields.Float<&P::Attractor>("Attractor");
  fields.Vector4<&P::Gravity>("Gravity");
}

// The template is const here because the slot belongs to the caller. Each particle-system object
// passes its own slot and releases it in its destructor.
void CParticleSystemTemplate::AcquireTexture(int& slot) const {
  AcquireTextureId(Texture.c_str(), slot);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CParticleSystemTemplate, CBaseTemplate, DescribeParticleSystemTemplate>
    kParticleSystemTemplateRow("CParticleSystemTemplate", 42);
// The same kind bit that SetDefaults puts into Type and the object's constructor into kind; the
// three have to agree.
const CTemplateClassRow<CParticleSystemTemplate> kParticleSystemTemplateKind(OBJ_PARTICLE_SYSTEM);

}  // namespace
