#include "ui/DialogActionAnimationSequence.h"

#include "core/WideChunkFile.h"

void CDialogActionAnimationSequence::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  if (auto* copy = dynamic_cast<CDialogActionAnimationSequence*>(&other)) copy->Entries = Entries;
}

void CDialogActionAnimationSequence::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferChunkList(file, "nAns", "anse", Entries, [&](sDialogAnimationEntry& entry) {
    file.ItemString("actN", entry.Object).ItemString("name", entry.Animation);
    file.ItemFloat("time", &entry.Time);
  });
}
