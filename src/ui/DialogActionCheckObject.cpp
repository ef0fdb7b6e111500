#include "ui/DialogActionCheckObject.h"

#include <cstring>

#include "core/WideChunkFile.h"

void CDialogActionCheckObject::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionCheckObject*>(&other);
  if (!copy) return;
  std::memcpy(copy->CharacterName, CharacterName, sizeof CharacterName);
  std::memcpy(copy->ItemClass, ItemClass, sizeof ItemClass);
  std::memcpy(copy->TargetLabel, TargetLabel, sizeof TargetLabel);
}

void CDialogActionCheckObject::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.BeginChunk("aChO");
  file.ItemString("ChaC", CharacterName);
  file.ItemString("ObjC", ItemClass);
  file.ItemWideBuffer("labl", TargetLabel);
  file.EndChunk("aChO");
}
