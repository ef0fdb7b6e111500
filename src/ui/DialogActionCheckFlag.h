// Goes on at the labelled action when every named flag has its state.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/DialogAction.h"
#include "ui/DialogFlag.h"

class CDialogActionCheckFlag : public CDialogAction {
 public:
  CDialogActionCheckFlag() : CDialogAction(DAT_CHECKFLAG) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  std::vector<sDialogFlag> Flags;  // the flags and the states they must have
  char16_t TargetLabel[32] = {};  // "labl": where the dialog goes on when they all have
};
