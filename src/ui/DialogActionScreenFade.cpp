#include "ui/DialogActionScreenFade.h"

#include <cstring>

#include "core/WideChunkFile.h"

void CDialogActionScreenFade::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionScreenFade*>(&other);
  if (!copy) return;
  copy->Seconds = Seconds;
  std::memcpy(copy->Color, Color, sizeof Color);
  copy->Wait = Wait;
}

void CDialogActionScreenFade::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemFloat("time", &Seconds);
  file.Item("colr", Color, 4);
  file.Item("wait", &Wait, 1);
}
