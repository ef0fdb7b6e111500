#include "ui/DialogActionSetFlag.h"

#include "core/WideChunkFile.h"

void CDialogActionSetFlag::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionSetFlag*>(&other);
  if (!copy) return;
  copy->Flags = Flags;
}

void CDialogActionSetFlag::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferDialogFlags(file, Flags);
}
