// Waits until a character raises an event.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionWaitForEvent : public CDialogAction {
 public:
  CDialogActionWaitForEvent() : CDialogAction(DAT_WAITFOREVENT) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;
  int Update(const CGameTime& time) override;

  char EventName[64] = "";  // "evnt": the event
  char CharacterName[64] = "";  // "chrN": the character that must raise it
};
