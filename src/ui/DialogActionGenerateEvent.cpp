#include "ui/DialogActionGenerateEvent.h"

#include "core/WideChunkFile.h"

CDialogActionGenerateEvent::~CDialogActionGenerateEvent() {
  delete[] Script;
}

void CDialogActionGenerateEvent::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionGenerateEvent*>(&other);
  if (!copy) return;
  delete[] copy->Script;
  copy->Script = CopyText(Script);
}

void CDialogActionGenerateEvent::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemOwnedString("scri", &Script);
}
