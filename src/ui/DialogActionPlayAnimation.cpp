/*
 * Starts an animation on a named mesh object when the action begins, and can hold the dialog until
 * its length has passed. Begin works out the end time and Update only compares against it, so
 * Begin must run first.
 */
#include "ui/DialogActionPlayAnimation.h"

#include <cstring>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "core/WideChunkFile.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"

void CDialogActionPlayAnimation::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionPlayAnimation*>(&other);
  if (!copy) return;
  std::memcpy(copy->ObjectName, ObjectName, sizeof ObjectName);
  std::memcpy(copy->AnimationName, AnimationName, sizeof AnimationName);
  copy->WaitForEnd = WaitForEnd;
}

void CDialogActionPlayAnimation::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemString("objN", ObjectName);
  file.ItemString("aniN", AnimationName);
  file.Item("wtAF", &WaitForEnd, 1);
}

void CDialogActionPlayAnimation::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  // With the end set to now, Update answers kDone if the return below is taken, and no end time
  // from an earlier run remains.
  EndTime = time;
  CBaseObject* object = gDialogManager.FindDialogObject(ObjectName);
  auto* mesh = object && (object->kind & OBJ_MESH) ? dynamic_cast<CMeshObject*>(object) : nullptr;
  CMeshTemplate* meshTemplate = mesh ? mesh->GetMeshTemplate() : nullptr;
  const int slot = meshTemplate ? meshTemplate->FindAnimationSlot(AnimationName) : -1;
  // A missing object, a non-mesh, a missing template and an unknown animation all arrive here as
  // -1; past this line object and mesh are not null.
  if (slot < 0) return;
  CGameTime length;
  length.Set(double(mesh->PlayAnimation(slot, time, 0, gEventNone, 3, nullptr)));
  EndTime = time + length;
  const CDialog* dialog = gDialogManager.CurrentDialog;
  auto* character = (object->kind & OBJ_CHARACTER) ? dynamic_cast<CBaseCharacterObject*>(object)
                                                   : nullptr;
  // In a dialog of mode 1 a character also changes its action mode, and its channel records are
  // set to -1 after the animation has started.
  if (character && dialog && dialog->mode == 1) {
    character->CurrentActionMode = AM_IMPORTANT_MOVEMENT;
    for (auto& channel : character->ChannelRecords) channel.Animation = -1;
  }
}

int CDialogActionPlayAnimation::Update(const CGameTime& time) {
  return WaitForEnd && time < EndTime ? kKeepRunning : kDone;
}
