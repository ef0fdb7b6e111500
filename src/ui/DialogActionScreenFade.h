// Fades the current screen to a colour.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionScreenFade : public CDialogAction {
 public:
  CDialogActionScreenFade() : CDialogAction(DAT_SCREEN_FADE) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;
  int Update(const CGameTime& time) override;

  float Seconds = 0;  // "time": the fade's length
  uint8_t Color[4] = {};  // "colr": red, green, blue, alpha
  uint8_t Wait = 0;  // "wait": hold the dialog until the fade is done
};
