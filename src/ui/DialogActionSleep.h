// Waits for a time.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"
#include "core/GlobalTimer.h"

class CDialogActionSleep : public CDialogAction {
 public:
  CDialogActionSleep() : CDialogAction(DAT_SLEEP) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;
  int Update(const CGameTime& time) override;

  float Seconds = 0;  // "slTm": how long

 private:
  // The absolute moment the wait ends, worked out in Begin. CopyTo and Serialize leave it out, so
  // a copied or loaded action must begin before it is updated.
  CGameTime EndTime;
};
