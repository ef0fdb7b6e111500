/*
 * Holds one owner's dialogs, finds them by name and reads or writes them as chunks. Reading
 * gathers the dialogs in a temporary owner and merges them afterwards, so a dialog already held
 * under the same name stays and the newcomer is deleted.
 */
#include "ui/DialogOwner.h"

#include "core/Console.h"
#include "core/WideChunkFile.h"
#include "platform/Ascii.h"
#include "ui/Dialog.h"

CDialogOwner::~CDialogOwner() {
  for (CDialog* dialog : dialogs) delete dialog;
}

// Case is ignored and the first match wins; a null or unknown name gives -1.
int CDialogOwner::FindDialog(const char* dialogName) const {
  if (!dialogName) return -1;
  for (size_t i = 0; i < dialogs.size(); i++)
    if (EqualsNoCase(dialogs[i]->name, dialogName)) return int(i);
  return -1;
}

void CDialogOwner::MergeDialogs(CDialogOwner& other) {
  for (CDialog* dialog : other.dialogs) {
    if (FindDialog(dialog->name) >= 0) {
      CConsole::print(2,
                      "In Dialog Owner '%s', dialog '%s', already defined in previous dialog "
                      "files.",
                      name, dialog->name);
      delete dialog;
    } else {
      dialogs.push_back(dialog);
    }
  }
  // Each pointer has moved or been deleted; left here, the other owner's destructor would delete
  // it again.
  other.dialogs.clear();
}

void CDialogOwner::Serialize(CWideChunkFile& file) {
  file.ItemString("owNm", name);
  file.ItemI32("isMF", &isMF).ItemI32("ssPi", &ssPi).ItemI32("ssSp", &ssSp);
  file.BeginChunk("DLGS");
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  int32_t count = reading ? 0 : int32_t(dialogs.size());
  file.ItemI32("nDlg", &count);
  CDialogOwner read;
  for (int32_t i = 0; i < count; i++) {
    if (!file.BeginNextChunk("DLGA")) break;
    if (reading) {
      read.dialogs.push_back(new CDialog);
      read.dialogs.back()->Serialize(file);
    } else {
      dialogs[size_t(i)]->Serialize(file);
    }
    file.EndChunk("DLGA");
  }
  file.EndChunk("DLGS");
  if (reading) MergeDialogs(read);
}
