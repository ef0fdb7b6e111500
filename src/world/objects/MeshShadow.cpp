/*
 * Poses a second mesh model along with its owner, so the owner can draw it as extra geometry.
 * Binding takes the template's textures, a pose sized to its model and geometry set up through the
 * owner; a rebind or the destructor gives them back. FindAnimation then picks each channel's slot
 * by name, and Update turns the channels' phases into vertices. Bind resets both channels, so the
 * animations have to be matched again after it, a load included.
 */
#include "world/objects/MeshShadow.h"

#include <string>

#include "core/ChunkFile.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/templates/TemplateManager.h"

CMeshShadow::~CMeshShadow() { Unbind(); }

// Textures are given back only while a template is bound, so a second call releases none twice.
// The pointer is cleared last because both calls need it.
void CMeshShadow::Unbind() {
  if (bound && shadowTemplate) {
    shadowTemplate->ReleaseTextures();
    shadowTemplate->UnloadTextures();
  }
  pose.reset();
  geometry.ReleaseBuffers();
  bound = 0;
  shadowTemplate = nullptr;
}

void CMeshShadow::Bind(CBaseTemplate* t, CMeshObject* newOwner) {
  owner = newOwner;
  for (sChannel& channel : channels) channel = sChannel();
  CMeshTemplate* meshTemplate =
      t && (t->GetFlags() & OBJ_MESH) ? dynamic_cast<CMeshTemplate*>(t) : nullptr;
  // A template bound before releases what its binding took, or its references would pile up
  // with every rebind (a reload binds again).
  Unbind();
  if (!meshTemplate) return;
  bound = 1;
  shadowTemplate = meshTemplate;
  meshTemplate->LoadTextures();
  meshTemplate->UploadTextures();
  pose = std::make_unique<sAnimPose>(meshTemplate->GetMainModel()->NodeCount());
  geometry.meshTemplate = meshTemplate;
  // The geometry keeps a pointer to this member, so Update only has to write matrix for the
  // geometry to follow.
  geometry.matrix = &matrix;
  // The owner's kind and fog decide the set's projected-shadow chain as they do its own set's.
  geometry.kindBits = owner ? int32_t(owner->kind) : 0;
  geometry.fogEnabled = owner && owner->Fog_enabled ? 1 : 0;
  if (owner) owner->SetupGeometry(geometry, (std::string("sh:") + meshTemplate->Name).c_str());
}

void CMeshShadow::BindByName(const char* templateFileName, CMeshObject* newOwner) {
  CBaseTemplate* t = nullptr;
  if (gTemplateManager && templateFileName) {
    const int index = gTemplateManager->FindTemplateByFileName(templateFileName);
    if (index >= 0) t = gTemplateManager->GetTemplate(index);
  }
  Bind(t, newOwner);
}

void CMeshShadow::FindAnimation(int channel, int ownerSlot) {
  if (channel < 0 || channel > 1) return;
  // Cleared before the checks, so a failed lookup leaves the channel off instead of on its former
  // animation.
  channels[channel].animation = -1;
  if (!bound || !shadowTemplate || !owner) return;
  const CMeshTemplate* ownerTemplate = dynamic_cast<const CMeshTemplate*>(owner->GetTemplate());
  const char* ownerName = ownerTemplate ? ownerTemplate->GetAnimationName(ownerSlot) : nullptr;
  if (!ownerName) return;
  std::string name = ownerName;
  int slot = shadowTemplate->FindAnimationSlot(name.c_str());
  // For "walk-fast-left" the lookups are the full name, "walk-fast" and "walk"; the first slot of
  // 0 or more ends the loop.
  for (size_t dash = name.rfind('-'); slot < 0 && dash != std::string::npos;
       dash = name.rfind('-')) {
    name.resize(dash);
    slot = shadowTemplate->FindAnimationSlot(name.c_str());
  }
  channels[channel].animation = slot;
}

void CMeshShadow::Update() {
  if (!bound || !shadowTemplate) return;
  if (owner) matrix = owner->GetRenderMatrix();
  CMeshModel* model = shadowTemplate->GetMainModel();
  for (const sChannel& channel : channels) {
    if (channel.animation < 0) continue;
    CAnimationSet* set = shadowTemplate->GetAnimationSet(channel.animation);
    if (!set) continue;
    CBoundingBox bounds;
    model->GetBoundingBox(bounds);
    // The phase is scaled to the set's length: 0.25 of a length of 40 gives 10.
    model->SetAnimation(channel.phase * set->length, set, pose.get(), nullptr, &bounds);
    model->ApplyAnimation(3, nullptr, 0, 0);
    model->Animate(geometry.vertexData, pose.get(), nullptr);
  }
}

void CMeshShadow::Transfer(CChunkFile& file, CMeshObject* newOwner) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  uint8_t flag = bound;
  file.Item("SHAc", &flag, 1);
  CBaseTemplate* t = shadowTemplate;
  if (flag) {
    savedOwner = owner;
    file.ItemTemplateRef("SHtm", &t);
    file.ItemObjectRef("SHow", &savedOwner);
  }
  if (!reading) return;
  // The owner read is resolved only after the whole file; the shadow belongs to the object that
  // reads it.
  if (flag) {
    Bind(t, newOwner);
  } else {
    // A saved unbound state also drops whatever was bound before the load.
    Bind(nullptr, newOwner);
  }
}
