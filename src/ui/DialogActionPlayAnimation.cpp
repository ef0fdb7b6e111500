#include "ui/DialogActionPlayAnimation.h"

#include <cstring>

#include "core/WideChunkFile.h"

void CDialogActionPlayAnimation::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionPlayAnimation*>(&other);
  if (!copy) return;
  std::memcpy(copy->ObjectName, ObjectName, sizeof ObjectName);
  std::memcpy(copy->AnimationName, AnimationName, sizeof AnimationName);
  copy->WaitForEnd = WaitForEnd;
}

void CDialogActionPlayAnimation::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemString("objN", ObjectName);
  file.ItemString("aniN", AnimationName);
  file.Item("wtAF", &WaitForEnd, 1);
}
