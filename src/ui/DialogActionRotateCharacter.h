// Names a character and the object it would turn to; changes nothing.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionRotateCharacter : public CDialogAction {
 public:
  CDialogActionRotateCharacter() : CDialogAction(DAT_ROTATE_CHARACTER) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  char Character[100] = "";  // "rotC": the character
  char Target[100] = "";  // "toTC": what it would face
};
