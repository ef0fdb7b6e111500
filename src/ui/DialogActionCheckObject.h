// Goes on at the labelled action unless the character carries an item of the class.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionCheckObject : public CDialogAction {
 public:
  CDialogActionCheckObject() : CDialogAction(DAT_CHECK_OBJECT) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;

  char CharacterName[50] = "";  // "ChaC": the character
  char ItemClass[128] = "";  // "ObjC": a class expression
  char16_t TargetLabel[32] = {};  // "labl": where the dialog goes on when it carries none
};
