// Sets each named global flag to its state.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/DialogAction.h"
#include "ui/DialogFlag.h"

class CDialogActionSetFlag : public CDialogAction {
 public:
  CDialogActionSetFlag() : CDialogAction(DAT_SETFLAG) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  std::vector<sDialogFlag> Flags;  // the flags and their states
};
