// Goes on at one of its labels, drawn at random.
#pragma once

#include <vector>

#include "ui/DialogAction.h"

struct sDialogRandomLabel {
  char16_t Name[CDialogAction::kLabelSize] = {};  // "name"
  int TargetIndex = -1;  // set by the reference resolver: the labelled action's index
};

class CDialogActionRandomLabel : public CDialogAction {
 public:
  CDialogActionRandomLabel() : CDialogAction(DAT_RANDOMLABEL) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  std::vector<sDialogRandomLabel> Labels;  // "nLbl", per label chunk "labl"
};
