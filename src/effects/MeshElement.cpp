/*
 * Draws a mesh template's model at an effect element's anchor and holds that template's textures
 * and geometry for as long as it is shown. Init parses the parameter text, picks one template and
 * hands it to ShowTemplate, which takes the resources; Draw then places, animates, tints and
 * queues the geometry each frame. ReleaseTemplate undoes ShowTemplate, from Remove or from the
 * destructor, whichever comes first. Without a usable template Model returns null, and the drawing
 * methods do nothing. CEffectLighting is a scope guard: what is queued while it lives gets the
 * lights around the mesh.
 */
#include "effects/MeshElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/Random.h"
#include "effects/EffectKindTexture.h"
#include "effects/ProjectileElement.h"
#include "mesh/MeshModel.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "properties/GameDebugFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/DynamicLight.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/templates/TemplateManager.h"

namespace {

constexpr int kAnimateBothHalves = 3;
constexpr int kBlendTranslucent = 5;

// The result points at four consecutive floats. Without the scene settings it is opaque black, so
// callers need no null test.
const float* SceneAmbient() {
  static const float kBlack[4] = {0, 0, 0, 1};
  return gSceneMainFeel ? &gSceneMainFeel->Scene_ambient_color.x : kBlack;
}

int LightCell(float coordinate, int last) {
  // At 160 units a cell, 400 gives 2.5 and so cell 2, while 10240 gives 64 and is held at the last
  // cell, 63. The comparison is made in float before the cast, because converting a float too
  // large for int is undefined.
  const float cell = std::floor(coordinate * CMeshElement::kLightCellScale);
  if (!(cell >= 0)) return 0;  // NaN too
  return cell >= float(last) ? last : int(cell);
}

// The template a name leads to: a kind-1 warning for an unknown name, an error line for one that
// cannot be loaded; null for both and for a template that shows no mesh.
CMeshTemplate* FindMeshTemplate(const char* name) {
  CTemplateManager* manager = gTemplateManager;
  if (!manager) return nullptr;
  const int index = manager->FindTemplateByFileName(name);
  if (index < 0) {
    CConsole::print(1, "Warning! Couldn't make mesh visualization based on template '%s'\n", name);
    return nullptr;
  }
  CBaseTemplate* t = manager->GetTemplate(index);
  if (!t) {
    CConsole::print(COLOR_RED, "Effect contains reference to nonexistent template %s\n", name);
    return nullptr;
  }
  if (!(t->GetFlags() & OBJ_MESH)) return nullptr;
  return dynamic_cast<CMeshTemplate*>(t);
}

}  // namespace

CMeshElement::CMeshElement() = default;

// Covers an element destroyed without Remove; after Remove the templateTaken flag makes this call
// do nothing.
CMeshElement::~CMeshElement() { ReleaseTemplate(); }

CMeshModel* CMeshElement::Model() const {
  return meshTemplate ? meshTemplate->GetMainModel() : nullptr;
}

float CMeshElement::AnimationFraction(double elapsed, float playTime, bool loop) {
  // The negated test also catches NaN, so a play time of zero or NaN shows the end of the
  // animation instead of dividing by it.
  if (!(playTime > 0)) return 1.0f;
  double t = elapsed / playTime;
  if (!(t >= 0)) t = 0;
  // For a play time of 2 seconds and 5 elapsed, t is 2.5: looped it becomes 0.5, otherwise 1.
  // Exactly one whole play stays at 1 in both cases, since the test is strict.
  if (t > 1) t = loop ? t - std::floor(t) : 1.0;
  return float(t);
}

void CMeshElement::LightCells(const CBoundingBox& box, int cells[4]) {
  cells[0] = LightCell(box.min.x, kLightCellLast);
  cells[1] = LightCell(box.max.x, kLightCellLast);
  cells[2] = LightCell(box.min.z, kLightCellLast);
  cells[3] = LightCell(box.max.z, kLightCellLast);
}

// The startTime must be set before this runs, because "life" is counted from it. Each word is
// offered first to the base parameters, then to the mesh keywords, and last to ParseKindParameter,
// so a derived kind sees just the words that nothing before it claimed. A derived Init must
// therefore set its own defaults before calling this one, or it would overwrite what was parsed.
void CMeshElement::Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrierElement) {
  std::string names[kMaxNames];
  int nameCount = 0;
  char animationName[CEffectParameterText::kTokenSize] = {};
  bool useSource = false, useTarget = false;
  owner = effect;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (text.Is("name")) {
      char name[CEffectParameterText::kTokenSize] = {};
      if (!text.ReadQuoted(name, sizeof(name))) continue;
      // A longer name than the list holds is refused: a cut one could name another template.
      if (std::strlen(name) > kNameLimit || nameCount >= kMaxNames) continue;
      names[nameCount++] = name;
      continue;
    }
    Vector rotation;
    if (ParseEffectPoint(text, "rotation", rotation)) {
      angles = Vector(rotation.x, rotation.y, rotation.z, 1);
      continue;
    }
    float life = 0;
    if (ParseEffectFloat(text, "life", life)) {
      endTime = startTime + EffectTicks(life);
      continue;
    }
    Vector c;
    if (ParseEffectColor(text, "color", c, true, true)) {
      colour[0] = c.x, colour[1] = c.y, colour[2] = c.z, colour[3] = c.w;
      continue;
    }
    if (ParseEffectString(text, "anim", animationName, sizeof(animationName))) continue;
    bool on = false;
    if (ParseEffectBool(text, "anim-loop", on)) {
      animLoop = on ? 1 : 0;
      continue;
    }
    if (ParseEffectBool(text, "useSourceMesh", on)) {
      useSource = on;
      continue;
    }
    if (ParseEffectBool(text, "useTargetMesh", on)) {
      useTarget = on;
      continue;
    }
    ParseKindParameter(text);
  }

  if (effect) {
    CBaseObject* source = useSource ? effect->GetSource() : nullptr;
    CBaseObject* target = useTarget ? effect->GetTarget() : nullptr;
    // The target wins when both flags are set and both objects exist. Its template name replaces
    // the whole list of names; an object without a template leaves the list as it was parsed.
    CBaseObject* own = target ? target : source;
    if (own && own->GetTemplate()) {
      names[0] = own->GetTemplate()->GetTemplateName();
      nameCount = 1;
    }
  }
  if (nameCount > 0) {
    // A draw runs from 0 to 32767, so dividing by 32768 keeps the index below nameCount: with
    // three names, a draw of 20000 gives 60000 / 32768 = 1, and the highest draw gives 2.
    const int index = nameCount * RandomNext(RANDOM_VISUAL) / 32768;
    if (CMeshTemplate* t = FindMeshTemplate(names[index].c_str()))
      ShowTemplate(t, animationName[0] ? animationName : nullptr);
  }
  Attach(effect, carrierElement);
  CBoundingBox box;
  GetWorldBounds(box);
}

// Takes the texture holds that ReleaseTemplate gives back, so a second call needs a release before
// it; otherwise the first template's hold would be lost.
void CMeshElement::ShowTemplate(CMeshTemplate* t, const char* animationName) {
  meshTemplate = t;
  animationSlot = animationName ? t->FindAnimationSlot(animationName) : -1;
  t->LoadTextures();
  t->UploadTextures();
  templateTaken = true;
  // The pose has one entry per model node and belongs to this element, so elements showing the
  // same template can be at different points of an animation.
  pose = std::make_unique<sAnimPose>(t->GetMainModel()->NodeCount());
  geometry.meshTemplate = t;
  // The geometry keeps the address of this member, so Draw moves the mesh just by writing
  // drawMatrix. It also means the element must stay where it is in memory while the geometry
  // exists.
  geometry.matrix = &drawMatrix;
  drawMatrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  const std::string name = "me:" + t->GetTemplateName();
  CMeshObject::SetupDetachedGeometry(geometry, name.c_str());
  if (gGameDebugFeel && gGameDebugFeel->Report_mesh_memory_stats)
    CConsole::print(2, "Preparing shaders for mesh sfx: %s\n", t->GetTemplateName().c_str());
}

void CMeshElement::ReleaseTemplate() {
  if (!templateTaken || !meshTemplate) return;
  // Cleared first so that a second call returns at once. The meshTemplate pointer stays set; this
  // flag, not the pointer, tells whether anything is still held.
  templateTaken = false;
  CMeshObject::ReleaseDetachedGeometry(geometry);
  meshTemplate->ReleaseTextures();
  meshTemplate->UnloadTextures();
}

void CMeshElement::Remove(CCombatEffect* effect) {
  ReleaseTemplate();
  // Draw tests the pose before it animates, so dropping it here also ends the animation.
  pose.reset();
  CEffectElement::Remove(effect);
}

CBoundingBox& CMeshElement::GetLocalBounds(CBoundingBox& out) {
  CMeshModel* model = Model();
  if (!model) return CEffectElement::GetLocalBounds(out);
  const CAnimationDefinition* definition =
      animationSlot >= 0 ? meshTemplate->animationSlots[animationSlot].get() : nullptr;
  // The box stored with an animation counts only once it is valid; until then the model's own box
  // stands in. Draw passes this same box to SetAnimation.
  if (definition && definition->bounds.IsValid()) {
    out = definition->bounds;
  } else {
    model->GetBoundingBox(out);
  }
  return out;
}

void CMeshElement::RenderColored() {
  if (CMeshModel* model = Model()) model->RenderColored(colour, 0);
}

void CMeshElement::Draw() {
  CMeshModel* model = Model();
  if (!model) return;
  // A kind that sets ownDrawMatrix must have written drawMatrix before this call, since neither
  // the anchor nor the angles are applied for it.
  if (!ownDrawMatrix) {
    Matrix anchor;
    GetAnchorMatrix(anchor);
    const CVector3 degrees(angles.x, angles.y, angles.z);
    drawMatrix = anchor * CProjectileElement::LaunchRotationMatrix(degrees, CVector3(0, 0, 0));
  }
  // The turn is added after the matrix is built, so the first frame shows the starting angles.
  // Scaling by frameTime keeps the speed independent of the frame rate.
  angles = angles + spin * frameTime;

  CAnimationDefinition* definition =
      animationSlot >= 0 ? meshTemplate->animationSlots[animationSlot].get() : nullptr;
  CAnimationSet* set = definition ? meshTemplate->GetAnimationSet(animationSlot) : nullptr;
  if (set && pose) {
    // A positive time in the definition overrides the set's own length and so changes the speed.
    // With a time of 2 and a set of length 1, one second elapsed gives the fraction 0.5 and the
    // set is sampled at 0.5.
    const float playTime = definition->time > 0 ? definition->time : set->length;
    const double elapsed = lastUpdate.TimeDifference(startTime);
    const float t = AnimationFraction(elapsed, playTime, animLoop != 0);
    model->SetAnimation(t * set->length, set, pose.get(), nullptr, &definition->bounds);
    model->ApplyAnimation(kAnimateBothHalves, nullptr, 0, 0);
    // The entries now hold the animation: the skinning reads a pose only once it is marked so.
    pose->valid = 1;
    model->Animate(geometry.vertexData, pose.get(), nullptr);
  }

  // A colour other than white tints the whole mesh (and fades it by its alpha).
  const bool tinted = colour[0] != 1 || colour[1] != 1 || colour[2] != 1 || colour[3] != 1;
  // White skips the loop and leaves the shaders as they are, which CGhostShadowElement::Draw
  // relies on to keep the fade it has just set.
  for (CRenderShader* shader = geometry.mainChain; shader && tinted; shader = shader->next) {
    shader->rgbgenType = RGBGEN_CONSTANT;
    shader->SetConstantColor(colour);
    if (colour[3] < 1) shader->SetBlendKind(kBlendTranslucent);
  }

  CBoundingBox box;
  GetWorldBounds(box);
  // This must be a named object: a temporary would be destroyed at the end of its own statement,
  // and the ambient alone would be back before AddList runs.
  const CEffectLighting lit(box);
  if (geometry.mainChain) gRenderQueue.AddList(geometry.mainChain, false);
}

// The cells come from the whole box, but the lights are collected around its middle point, so a
// large mesh gets one set of lights for all of its parts.
CEffectLighting::CEffectLighting(const CBoundingBox& worldBox) {
  int cells[4];
  CMeshElement::LightCells(worldBox, cells);
  const Vector centre((worldBox.min.x + worldBox.max.x) * 0.5f,
                      (worldBox.min.y + worldBox.max.y) * 0.5f,
                      (worldBox.min.z + worldBox.max.z) * 0.5f, 1);
  CLightList lights;
  lights.SetAmbient(SceneAmbient());
  lights.CollectForCells(centre, cells[0], cells[1], cells[2], cells[3]);
}

// Puts the plain ambient back, so that geometry queued later does not inherit the lights gathered
// for this mesh.
CEffectLighting::~CEffectLighting() {
  CLightList ambientOnly;
  ambientOnly.SetAmbient(SceneAmbient());
  ambientOnly.Apply();
}

void CMeshElement::Precache(const char* parameters) {
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (!text.Is("name")) continue;
    char name[CEffectParameterText::kTokenSize] = {};
    // The name is read before the manager is tested, so the parser moves past the quoted value in
    // either case.
    if (!text.ReadQuoted(name, sizeof(name)) || !gTemplateManager) continue;
    const int index = gTemplateManager->FindTemplateByFileName(name);
    if (index < 0 || !gTemplateManager->GetTemplate(index))
      CConsole::print(2, "Effect contains reference to nonexistent template \"%s\"\n", name);
  }
}
