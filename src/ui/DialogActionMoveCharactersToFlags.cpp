/*
 * Hands each stored placement to the dialog manager when the action begins, and is done at its
 * first Update.
 */
#include "ui/DialogActionMoveCharactersToFlags.h"

#include "core/WideChunkFile.h"
#include "ui/DialogManager.h"

void CDialogActionMoveCharactersToFlags::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionMoveCharactersToFlags*>(&other);
  if (!copy) return;
  copy->Placements = Placements;
}

void CDialogActionMoveCharactersToFlags::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferDialogPlacements(file, Placements);
}

void CDialogActionMoveCharactersToFlags::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  // Placements are carried out in list order; an empty list places nothing.
  for (const sDialogPlacement& placement : Placements) gDialogManager.PlaceAtFlag(placement, false);
}
