// Plays an animation on an object.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"
#include "core/GlobalTimer.h"

class CDialogActionPlayAnimation : public CDialogAction {
 public:
  CDialogActionPlayAnimation() : CDialogAction(DAT_PLAYANIMATION) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;
  int Update(const CGameTime& time) override;

  char ObjectName[64] = "";  // "objN": the object
  char AnimationName[64] = "";  // "aniN": its animation
  uint8_t WaitForEnd = 0;  // "wtAF": hold the dialog until it ends

 private:
  CGameTime EndTime;
};
