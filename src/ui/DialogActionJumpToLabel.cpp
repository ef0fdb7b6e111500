/*
 * Stores a jump as a dialog name and a label, and performs it with the two indices the reference
 * resolver sets.
 */
#include "ui/DialogActionJumpToLabel.h"

#include <cstring>

#include "core/WideChunkFile.h"
#include "ui/DialogManager.h"

void CDialogActionJumpToLabel::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionJumpToLabel*>(&other);
  if (!copy) return;
  std::memcpy(copy->TargetLabel, TargetLabel, sizeof TargetLabel);
  std::memcpy(copy->TargetDialog, TargetDialog, sizeof TargetDialog);
  // The resolved indices are copied too, so a clone does not need resolving again; Serialize
  // leaves them out of the file.
  copy->TargetDialogIndex = TargetDialogIndex;
  copy->TargetActionIndex = TargetActionIndex;
}

void CDialogActionJumpToLabel::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemWideBuffer("dLbl", TargetLabel);
  file.ItemString("dDln", TargetDialog);
}

void CDialogActionJumpToLabel::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  gDialogManager.ContinueInDialog(TargetDialogIndex, TargetActionIndex);
}
