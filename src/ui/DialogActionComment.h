// A note for editors; done at once.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionComment : public CDialogAction {
 public:
  CDialogActionComment() : CDialogAction(DAT_COMMENT) {}
  ~CDialogActionComment() override;
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void GetText2(std::u16string& out) const override;
  void Serialize(CWideChunkFile& file) override;

  char16_t* CommentText = nullptr;  // "coTx": the comment
  uint8_t CommentCs = 0;  // "coCs": carried and written back
};
