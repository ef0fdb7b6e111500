// Ends the dialog.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

// Stops the dialog through Update, which answers kEndDialog on its first call; it carries no data
// beyond the base fields.
class CDialogActionEnd : public CDialogAction {
 public:
  CDialogActionEnd() : CDialogAction(DAT_END) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  int Update(const CGameTime&) override { return kEndDialog; }
};
