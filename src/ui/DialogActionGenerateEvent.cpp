#include "ui/DialogActionGenerateEvent.h"

#include "core/WideChunkFile.h"
#include "script/LuaSystem.h"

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

void CDialogActionGenerateEvent::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  // The file's own script text, run as it stands: nothing of a name is spliced into it.
  if (Script && Script[0]) gLua.DoString(Script);
}
