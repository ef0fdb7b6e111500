// Runs its text as script code.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionGenerateEvent : public CDialogAction {
 public:
  CDialogActionGenerateEvent() : CDialogAction(DAT_GENERATEEVENT) {}
  ~CDialogActionGenerateEvent() override;
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  char* Script = nullptr;  // "scri": script code; null for none
};
