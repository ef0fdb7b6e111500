/*
 * Adds nothing to the base fields when copied or serialized.
 */
#include "ui/DialogActionEnd.h"

#include "core/WideChunkFile.h"

void CDialogActionEnd::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
}

void CDialogActionEnd::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
}
