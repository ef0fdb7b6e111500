/*
 * Compares flags held by the dialog manager with the wanted states when the action begins, and
 * moves the dialog to the target label if none differs; otherwise the dialog goes on after this
 * action.
 */
#include "ui/DialogActionCheckFlag.h"

#include <cstring>

#include "core/Console.h"
#include "core/WideChunkFile.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"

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

void CDialogActionCheckFlag::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  CDialogManager& manager = gDialogManager;
  // Stays true for an empty list, which therefore jumps.
  bool all = true;
  for (const sDialogFlag& flag : Flags) {
    if (manager.FindFlag(flag.Name.c_str()) < 0) {
      CConsole::print(1,
                      "You tried to CHECK not-existing flag \"%s\" in dialog \"%s\" in \"%s\"",
                      flag.Name.c_str(), manager.CurrentDialog ? manager.CurrentDialog->name : "",
                      manager.CurrentOwner ? manager.CurrentOwner->name : "");
      // A flag the manager does not know is reported and left out of the test, so it cannot stop
      // the jump.
      continue;
    }
    // A nonzero Value asks for state 1, zero for state 0.
    if (manager.GetFlagState(flag.Name.c_str()) != (flag.Value ? 1 : 0)) all = false;
  }
  if (all && manager.CurrentDialog)
    manager.ContinueAt(manager.CurrentDialog->FindActionByLabel(TargetLabel));
}
