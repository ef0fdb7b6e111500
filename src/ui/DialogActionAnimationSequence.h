// Timed animations of several objects, which the dialog manager starts one by one.
#pragma once

#include <vector>

#include "ui/DialogAction.h"

struct sDialogAnimationEntry {
  char Object[50] = "";     // "actN"
  char Animation[62] = "";  // "name"
  float Time = 0;           // "time": seconds after the action began
};

class CDialogActionAnimationSequence : public CDialogAction {
 public:
  CDialogActionAnimationSequence() : CDialogAction(DAT_ANIMATION_SEQUENCE) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  std::vector<sDialogAnimationEntry> Entries;  // "nAns", per entry chunk "anse"
};
