#include "ui/DialogActionMoveCharactersToFlags.h"

#include "core/WideChunkFile.h"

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
