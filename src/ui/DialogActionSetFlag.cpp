/*
 * Switches global dialog flags in one go as the action begins: Serialize carries the list to and
 * from the dialog file, and Begin applies its entries to the manager by name.
 */
#include "ui/DialogActionSetFlag.h"

#include "core/Console.h"
#include "core/WideChunkFile.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"

void CDialogActionSetFlag::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionSetFlag*>(&other);
  if (!copy) return;
  copy->Flags = Flags;
}

void CDialogActionSetFlag::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferDialogFlags(file, Flags);
}

void CDialogActionSetFlag::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  CDialogManager& manager = gDialogManager;
  for (const sDialogFlag& flag : Flags) {
    // SetFlagState ignores an unknown name without a word, so the lookup comes first to report it.
    // The rest of the list is still applied.
    if (manager.FindFlag(flag.Name.c_str()) < 0) {
      CConsole::print(1, "You tried to SET not-existing flag \"%s\" in dialog \"%s\" in \"%s\"",
                      flag.Name.c_str(), manager.CurrentDialog ? manager.CurrentDialog->name : "",
                      manager.CurrentOwner ? manager.CurrentOwner->name : "");
      continue;
    }
    manager.SetFlagState(flag.Name.c_str(), flag.Value);
  }
}
