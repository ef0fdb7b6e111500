#include "ui/DialogActionRandomLabel.h"

#include "core/WideChunkFile.h"

void CDialogActionRandomLabel::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  if (auto* copy = dynamic_cast<CDialogActionRandomLabel*>(&other)) copy->Labels = Labels;
}

void CDialogActionRandomLabel::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferChunkList(file, "nLbl", "labl", Labels,
                    [&](sDialogRandomLabel& label) { file.ItemWideBuffer("name", label.Name); });
}
