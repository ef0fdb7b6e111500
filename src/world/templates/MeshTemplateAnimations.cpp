// The mesh template's animation slots: loading a set into a slot, deleting it, the slots' boxes
// over their animations, and the names that tie a slot's set to its file.
#include <algorithm>
#include <cstring>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationManager.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/xsi/XsiScene.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "sound/SoundKeyBlock.h"
#include "world/templates/MeshTemplate.h"

void CMeshTemplate::LoadNamedAnimation(const char* name, int slot) {
  std::string path;
  if (MakeAnimationPath(path, name)) LoadAnimation(path.c_str(), slot, false);
}

CAnimationDefinition* CMeshTemplate::FindAnimationDefinition(const char* name) {
  const int found = FindAnimationSlot(name);
  return found >= 0 ? animationSlots[found].get() : nullptr;
}

int CMeshTemplate::FindAnimationSlot(const char* name) const {
  if (!name) return -1;
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    const CAnimationDefinition* definition = animationSlots[slot].get();
    if (definition && EqualsNoCase(definition->name, name)) return slot;
  }
  return -1;
}

const char* CMeshTemplate::GetAnimationName(int slot) const {
  if (slot < 0 || slot >= kAnimationSlots || !animationSlots[slot]) return nullptr;
  return animationSlots[slot]->name.c_str();
}

CAnimationSet* CMeshTemplate::GetAnimationSet(int slot) const {
  if (slot < 0 || slot >= kAnimationSlots || !animationSlots[slot]) return nullptr;
  return animationSlots[slot]->set;
}

bool CMeshTemplate::HasAnimation(int slot) const {
  return slot >= 0 && slot < kAnimationSlots && animationSlots[slot];
}

void CMeshTemplate::ComputeSlotBounds(CAnimationDefinition& definition) {
  // Without a model there is nothing to bound yet; the load that brings it computes the box.
  if (mainModel.kind == MESH_NOT_LOADED) return;
  sAnimPose pose;
  pose.Init(mainModel.NodeCount(), mainModel.namedNodes[NODE_BODY_UP],
            mainModel.namedNodes[NODE_BODY_DOWN]);
  definition.set->ComputeBounds(mainModel, definition.bounds, pose);
}

void CMeshTemplate::ComputeAnimationBounds(bool force) {
  for (std::unique_ptr<CAnimationDefinition>& definition : animationSlots) {
    if (!definition || !definition->set) continue;
    if (!force && definition->bounds.IsValid()) {
      definition->set->BindToModel(mainModel);
    } else {
      ComputeSlotBounds(*definition);
    }
  }
}

int CMeshTemplate::LoadAnimation(const char* path, int slot, int flags) {
  if (!path || !*path || slot < -1 || slot >= kAnimationSlots) return -1;
  CAnimationSet* set = nullptr;
  // Shape animations live in the scene's meshes: only without them is the scene read for its
  // animation alone.
  SetAnimationLoadFlag(!Has_shape_animation);
  const bool acquired = gAnimationManager.Acquire(path, &set, flags != 0);
  SetAnimationLoadFlag(false);
  if (!acquired || !set) return -1;

  std::string setName;
  if (MakeAnimationName(setName, path)) set->SetName(setName.c_str());
  // The set keeps the file's name relative to the data folder.
  std::string relative = path;
  const std::string root = gFileSystem.GetDataRoot();
  if (relative.size() > root.size() + 1 && relative.compare(0, root.size(), root) == 0 &&
      (relative[root.size()] == '\\' || relative[root.size()] == '/'))
    relative.erase(0, root.size() + 1);
  std::memset(set->file, 0, sizeof set->file);
  std::memcpy(set->file, relative.data(), std::min(relative.size(), sizeof set->file - 1));

  if (slot == -1) {
    for (int free = 0; free < kAnimationSlots && slot == -1; ++free)
      if (!animationSlots[free]) slot = free;
    if (slot == -1) {
      gAnimationManager.Release(set);
      return -1;
    }
    soundBlocks[slot] = std::make_unique<CSoundKeyBlockList>();
    soundBlocks[slot]->AddBlock("_default_");
    auto definition = std::make_unique<CAnimationDefinition>(slot);
    definition->name = set->name;
    definition->time = set->length;
    definition->start = 0;
    definition->end = 100.0f;
    definition->randomizer = 0;
    definition->set = set;
    ComputeSlotBounds(*definition);
    animationSlots[slot] = std::move(definition);
    return slot;
  }

  std::unique_ptr<CAnimationDefinition>& definition = animationSlots[slot];
  if (!definition) {
    // Called for a slot the text has not opened: the slot takes the set's name and length.
    definition = std::make_unique<CAnimationDefinition>(slot);
    definition->name = set->name;
    definition->time = set->length;
  }
  if (definition->set) {
    gAnimationManager.Release(definition->set);
    definition->set = set;
    ComputeSlotBounds(*definition);
  } else {
    definition->set = set;
    // Sound keys the text gave the slot already stay with it.
    if (!soundBlocks[slot]) soundBlocks[slot] = std::make_unique<CSoundKeyBlockList>();
  }
  return slot;
}

bool CMeshTemplate::DeleteAnimation(int slot) {
  if (slot < 0 || slot >= kAnimationSlots) return false;
  std::unique_ptr<CAnimationDefinition>& definition = animationSlots[slot];
  if (definition && definition->set) gAnimationManager.Release(definition->set);
  definition.reset();
  return true;
}

bool CMeshTemplate::MakeAnimationPath(std::string& out, const char* name) const {
  if (!name || !*name) return false;
  const std::string text = name;
  if (HasXsiExtension(text)) {
    // A name below the animations folder; it may not climb out of it.
    if (!IsNameKeptInsideFolder(name)) {
      CConsole::print(1, "Template %s: the animation file \"%s\" does not stay inside the "
                      "animations folder; it is not loaded", Name, name);
      return false;
    }
    out = AnimationsFolder() + "\\" + text;
    return true;
  }
  // A set beside the template file, named "<template>!<set>".
  if (!Sys_IsPlainName(text)) {
    CConsole::print(1, "Template %s: the animation name \"%s\" is not a plain file name; it is "
                    "not loaded", Name, name);
    return false;
  }
  std::string drive, folder, base, extension;
  Sys_SplitPath(FilePath, &drive, &folder, &base, &extension);
  out = drive + folder + GetTemplateName() + "!" + text;
  return true;
}
