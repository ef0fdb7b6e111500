/*
 * Draws two effect primitives: a particle system, and a mesh that can play an animation. Both
 * offer their parameters by index and transfer them under chunk keys. Draw places the primitive
 * relative to the parent matrix and refreshes worldBox; with draw false it stops there, which
 * serves as a bounds pass. The resources come from the Name parameter, and without them Draw
 * returns early and worldBox keeps its old value. The Generate and StartAnimation flags take
 * effect only inside Draw.
 */
#include "visuals/Efx3dParticle.h"

#include <algorithm>
#include <cmath>

#include "mesh/MeshModel.h"
#include "mesh/animation/AnimationSet.h"
#include "properties/SceneMainFeel.h"
#include "render/DynamicLight.h"
#include "render/RenderQueue.h"
#include "render/RenderShaderList.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshGeometry.h"
#include "world/templates/MeshTemplate.h"
#include "world/templates/TemplateManager.h"

namespace {

constexpr float kBlockSize = 160;  // the terrain block, the light grid's cell
constexpr int kLastCell = 63;

// The order must match the indices in GetParameter, and the length the bound in GetParameterName;
// the same holds for the mesh names.
const char* const kParticleNames[] = {"Position", "Rotation", "Scale",
                                      "Name",     "Generate", "Additive color"};
const char* const kMeshNames[] = {"Position",   "Rotation",       "Scale",
                                  "Name",       "Additive color", "Blend mesh",
                                  "Animation name", "Start animation"};

// Truncated towards zero as the cells are counted; kept within int range first.
int32_t Cell(float coordinate) {
  if (!(coordinate == coordinate)) return 0;
  // Cutting towards zero puts -100 (-0.625) in cell 0, while -1000 is clamped to -1. At the other
  // end 400 gives cell 2 and 20000 gives 63.
  return int32_t(std::clamp(coordinate / kBlockSize, -1.0f, float(kLastCell)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Particle

CEfx3dParticle::CEfx3dParticle() { Generate.flag = Generate.constant = 1; }

const char* CEfx3dParticle::GetParameterName(int index) const {
  return index >= 0 && index < 6 ? kParticleNames[index] : nullptr;
}

CEfx3dParameter* CEfx3dParticle::GetParameter(int index) {
  switch (index) {
    case 3: return &Name;
    case 4: return &Generate;
    case 5: return &AdditiveColor;
    // Indices 0 to 2, the position, rotation and scale, go to the shared lookup, as does an index
    // out of range.
    default: return GetCommonParameter(index, false);
  }
}

void CEfx3dParticle::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"part", &Name}, {"upda", &Generate},
                      {"addC", &AdditiveColor}});
  // Draw acts only when the flag differs from this, so it is set once the keys have been
  // transferred.
  lastGenerate = Generate.constant;
}

// Fetches the template by index on each call instead of keeping a pointer. Null means there is
// nothing to draw; the flag test makes the static_cast valid.
const CParticleSystemTemplate* CEfx3dParticle::GetSystemTemplate() const {
  if (!Name.running || !gTemplateManager || Name.templateIndex < 0) return nullptr;
  CBaseTemplate* found = gTemplateManager->GetTemplate(Name.templateIndex);
  if (!found || !(found->GetFlags() & OBJ_PARTICLE_SYSTEM)) return nullptr;
  return static_cast<const CParticleSystemTemplate*>(found);
}

void CEfx3dParticle::GetEmitterMatrix(const Matrix& parent,
                                      const CParticleSystemTemplate& systemTemplate,
                                      Matrix& out) const {
  Matrix world;
  GetWorldMatrix(parent, world);
  Matrix scale;
  const Vector& s = systemTemplate.Scale;
  scale[0] = Vector(s.x, 0, 0, 0);
  scale[1] = Vector(0, s.y, 0, 0);
  scale[2] = Vector(0, 0, s.z, 0);
  scale[3] = Vector(0, 0, 0, 1);
  out = world * scale;
}

void CEfx3dParticle::Draw(const Matrix& parent, bool draw) {
  const CParticleSystemTemplate* systemTemplate = GetSystemTemplate();
  if (!systemTemplate) return;
  Matrix emitter;
  GetEmitterMatrix(parent, *systemTemplate, emitter);
  // Starts or stops spawning only on a change of the flag, not on each frame it stays the same.
  if (Generate.flag != lastGenerate) {
    if (Generate.flag) {
      Name.system.StartSpawning();
    } else {
      Name.system.StopSpawning();
    }
    lastGenerate = Generate.flag;
  }
  Name.system.Scale = systemTemplate->Scale;
  // Runs even when nothing is drawn, because the bounds below are taken from the updated system.
  Name.system.Update(emitter);
  if (draw) Name.system.Draw(true);
  worldBox = Name.system.Bounds;
}

// ---------------------------------------------------------------------------------------------
// Mesh object

CEfx3dMeshObject::CEfx3dMeshObject() { BlendMesh.value = BlendMesh.constant = 1; }

const char* CEfx3dMeshObject::GetParameterName(int index) const {
  return index >= 0 && index < 8 ? kMeshNames[index] : nullptr;
}

CEfx3dParameter* CEfx3dMeshObject::GetParameter(int index) {
  switch (index) {
    case 3: return &Name;
    case 4: return &AdditiveColor;
    case 5: return &BlendMesh;
    case 6: return &AnimationName;
    case 7: return &StartAnimation;
    default: return GetCommonParameter(index, false);
  }
}

void CEfx3dMeshObject::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"mesh", &Name}, {"addC", &AdditiveColor},
                      {"blen", &BlendMesh}, {"anMN", &AnimationName}, {"stAN", &StartAnimation}});
}

// Forgets the animation, so Draw skips posing until StartAnimation is raised again.
void CEfx3dMeshObject::Reset() { animationSlot = -1; }

float CEfx3dMeshObject::AnimationTime(float elapsed, float length) {
  // An animation without length has only its first frame.
  if (!(length > 0)) return 0;
  // The clamp makes an animation play once and hold its end: with length 2, an elapsed 0.5 gives
  // 0.5 and an elapsed 3 gives 2.
  const float position = std::clamp(elapsed / length, 0.0f, 1.0f);
  return position * length;
}

// Order is lowest and highest x, then lowest and highest z; height plays no part. A box from x =
// 100 to 500 covers cells 0 to 3.
void CEfx3dMeshObject::LightCells(const CBoundingBox& box, int32_t (&cells)[4]) {
  cells[0] = Cell(box.min.x);
  cells[1] = Cell(box.max.x);
  cells[2] = Cell(box.min.z);
  cells[3] = Cell(box.max.z);
}

void CEfx3dMeshObject::Light(const CBoundingBox& box) const {
  const CBaseTemplate* t = Name.renderData ? Name.renderData->meshTemplate : nullptr;
  sLitObject lit;
  lit.centre = Vector((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                      (box.min.z + box.max.z) * 0.5f, 1);
  lit.floor = box.min.y;
  LightCells(box, lit.blockRange);
  CLightList lights;
  // Characters and items are lit with the scene's ambient colour. Other meshes, or a missing
  // template, start from black and use the effect's light collection.
  if (t && (t->GetFlags() & (OBJ_CHARACTER | OBJ_ITEM))) {
    if (gSceneMainFeel) lights.SetAmbient(&gSceneMainFeel->Scene_ambient_color.x);
    lights.CollectForTemplate(lit);
  } else {
    const float black[4] = {0, 0, 0, 1};
    lights.SetAmbient(black);
    lights.CollectForEffect(lit);
  }
}

void CEfx3dMeshObject::Draw(const Matrix& parent, bool draw) {
  if (!Name.ready || !Name.renderData || !Name.renderData->meshTemplate) return;
  CMeshTemplate* t = Name.renderData->meshTemplate;
  CMeshModel* model = t->GetMainModel();
  // Written straight into the matrix the render data points to, so it must precede both the bounds
  // and the drawing.
  GetWorldMatrix(parent, Name.matrix);
  if (StartAnimation.flag) {
    // Cleared before the lookup, so one trigger gives one attempt: an unknown name is not retried,
    // and an animation already playing goes on.
    StartAnimation.flag = 0;
    const int slot = AnimationName.text ? t->FindAnimationSlot(AnimationName.text) : -1;
    if (slot >= 0 && t->GetAnimationSet(slot)) {
      pose.Init(model->NodeCount(), 0, 0);
      animationSlot = slot;
      // Playback time is measured from here, as localTime minus this start, in ticks.
      animationStart = localTime;
    }
  }
  CBoundingBox box;
  model->GetBoundingBox(box);
  worldBox.Reset();
  worldBox.Expand(box, Name.matrix);
  if (!draw || !Name.renderData->mainChain) return;
  // Posed only when drawn: the library's bounds pass keeps its hands off the shared model.
  if (CAnimationSet* set = animationSlot >= 0 ? t->GetAnimationSet(animationSlot) : nullptr) {
    const float elapsed = CEfx3dParameter::Seconds(localTime - animationStart);
    // The box is handed over again, but worldBox was already taken from it, so bounds and lighting
    // keep the earlier box.
    model->SetAnimation(AnimationTime(elapsed, set->length), set, &pose, nullptr, &box);
    model->ApplyAnimation(3, nullptr, 0, 0);
    // The entries now hold the animation: the skinning reads a pose only once it is marked so.
    pose.valid = 1;
    // The model belongs to the template, while the pose and the vertex data passed here are this
    // object's own.
    model->Animate(Name.renderData->vertexData, &pose, nullptr);
  }
  Light(worldBox);
  CRenderShaderList chain;
  chain.firstChain = Name.renderData->mainChain;
  // The wrapper only serves to set the fade on the chain. An earlier fade is cleared first,
  // because a blend of exactly 1 sets none.
  chain.ClearFade();
  const float blend = BlendMesh.Get();
  if (blend != 1.0f) chain.SetFade(blend);
  chain.firstChain = nullptr;  // the render data owns its chain
  gRenderQueue.AddList(Name.renderData->mainChain, false);
}
