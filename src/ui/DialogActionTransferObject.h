// Hands carried items of a class from one character to another.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionTransferObject : public CDialogAction {
 public:
  CDialogActionTransferObject() : CDialogAction(DAT_TRANSFEROBJECT) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  char Giver[50] = "";  // "trFr": the giving character
  char Receiver[50] = "";  // "trTo": the receiving character
  char ItemClass[128] = "";  // "trOC": a class expression the items match
  uint8_t AmountGiven = 0;  // "gaos": give Amount rather than all
  float Amount = 0;  // "gico": how much
  char ItemTexture[260] = "";  // "iTex": carried and written back
  int32_t ItemTime = 0;  // "iTim": carried and written back
  int32_t ItemSlot = 0;  // "iSlo": carried and written back
};
