#include "ui/DialogActionCheckFlag.h"

#include <cstring>

#include "core/WideChunkFile.h"

void CDialogActionCheckFlag::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionCheckFlag*>(&other);
  if (!copy) return;
  copy->Flags = Flags;
  std::memcpy(copy->TargetLabel, TargetLabel, sizeof TargetLabel);
}

void CDialogActionCheckFlag::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferDialogFlags(file, Flags);
  file.ItemWideBuffer("labl", TargetLabel);
}
