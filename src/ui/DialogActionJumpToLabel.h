// Goes on in another dialog of the same owner at a labelled action.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionJumpToLabel : public CDialogAction {
 public:
  CDialogActionJumpToLabel() : CDialogAction(DAT_JUMPTOLABEL) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  char16_t TargetLabel[32] = {};  // "dLbl": the label in the target dialog
  char TargetDialog[124] = "";  // "dDln": the target dialog's name
  int TargetDialogIndex = -1;  // set by the reference resolver: the dialog within the owner
  int TargetActionIndex = -1;  // set by the reference resolver: the labelled action
};
