/*
 * Stores and copies the names of a character and a target, and looks both up when the action
 * begins.
 */
#include "ui/DialogActionRotateCharacter.h"

#include <cstring>

#include "core/WideChunkFile.h"
#include "ui/DialogManager.h"

void CDialogActionRotateCharacter::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionRotateCharacter*>(&other);
  if (!copy) return;
  std::memcpy(copy->Character, Character, sizeof Character);
  // The whole fixed-size array is copied, including what follows the ending zero.
  std::memcpy(copy->Target, Target, sizeof Target);
}

void CDialogActionRotateCharacter::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemString("rotC", Character);
  file.ItemString("toTC", Target);
}

void CDialogActionRotateCharacter::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  // Both are looked up, and nothing turns.
  gDialogManager.FindDialogObject(Character);
  // Neither result is kept, and with no Update of its own the action is done on the first call.
  gDialogManager.FindDialogObject(Target);
}
