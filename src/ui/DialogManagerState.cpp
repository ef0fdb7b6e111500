// The dialog manager's section of saved games.
#include <cstring>
#include <string>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileUtilities.h"
#include "platform/Ascii.h"
#include "properties/MainFeel.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"

namespace {

std::string DialogsFolder() { return gMainFeel ? gMainFeel->GetDialogsDirectory() : ""; }

// A loaded file's path as saved: after the dialogs folder and its separator.
std::string SavedPath(const std::string& path) {
  const std::string root = DialogsFolder() + "\\";
  const std::string_view start = std::string_view(path).substr(0, root.size());
  if (path.size() > root.size() && EqualsNoCase(start, root)) return path.substr(root.size());
  return path;
}

// Saves of earlier builds hold "Fils" and "GlFl" empty, without their count: they read as none
// rather than as a damaged save.
bool IsEmptyChunk(CChunkFile& file, const char* tag) {
  if (file.GetMode() != CChunkFile::MODE_READ) return false;
  const long before = file.Tell();
  file.BeginChunk(tag);
  const bool empty = !file.IsMissing() && file.BytesLeft() == 0;
  file.EndChunk(tag);
  file.SeekTo(before);
  return empty;
}

}  // namespace

void CDialogManager::SerializeState(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  if (reading) Clear();

  uint32_t count = uint32_t(DialogFiles.size());
  if (!IsEmptyChunk(file, "Fils")) {
    file.BeginCountedChunk("Fils", &count);
    if (reading) {
      for (uint32_t i = 0; i < count; i++) {
        char stored[CChunkFile::kRelativePathSize] = "";
        const long before = file.Tell();
        file.ItemString("file", stored);
        if (!file.AdvancedFrom(before)) break;
        if (!file.ItemFound()) continue;
        // A save names files of the dialogs folder only: any other file could be read as a
        // dialog, and its actions run their text as script.
        if (!IsNameKeptInsideFolder(stored)) {
          CConsole::print(1, "Saved dialog file \"%s\" is not inside the dialogs folder", stored);
          continue;
        }
        const std::string path = DialogsFolder() + "\\" + stored;
        DialogFiles.push_back(path);
        SerializeFile(CChunkFile::MODE_READ, path.c_str());
      }
    } else {
      for (const std::string& path : DialogFiles) {
        std::string stored = SavedPath(path);
        file.ItemString("file", stored.data(), int(stored.size() + 1));
      }
    }
    file.EndChunk("Fils");
  }

  file.BeginChunk("DSta");
  int32_t owners = int32_t(Owners.size());
  if (reading) owners = 0;
  file.ItemI32("owns", &owners);
  for (int32_t o = 0; o < owners; o++) {
    CDialogOwner* owner = reading ? nullptr : Owners[size_t(o)];
    char ownerName[CDialogOwner::kNameSize] = "";
    if (owner) std::memcpy(ownerName, owner->name, sizeof ownerName);
    const long before = file.Tell();
    file.ItemString("ownN", ownerName);
    if (!file.AdvancedFrom(before)) break;
    if (reading) {
      const int index = file.ItemFound() ? FindOwner(ownerName) : -1;
      owner = index >= 0 ? Owners[size_t(index)] : nullptr;
    }
    int32_t dialogs = reading ? 0 : int32_t(owner->dialogs.size());
    file.ItemI32("dlgs", &dialogs);
    if (!file.BeginNextChunk("owDl")) continue;
    for (int32_t d = 0; d < dialogs; d++) {
      CDialog* dialog = reading ? nullptr : owner->dialogs[size_t(d)];
      char dialogName[CDialog::kNameSize] = "";
      uint8_t played = 0;
      if (dialog) {
        std::memcpy(dialogName, dialog->name, sizeof dialogName);
        played = dialog->played;
      }
      const long at = file.Tell();
      file.ItemString("dlgN", dialogName);
      if (!file.AdvancedFrom(at)) break;
      const bool named = file.ItemFound();
      file.Item("dApl", &played, 1);
      if (reading && owner && named && file.ItemFound()) {
        const int index = owner->FindDialog(dialogName);
        if (index >= 0) owner->dialogs[size_t(index)]->played = played;
      }
    }
    file.EndChunk("owDl");
  }
  file.EndChunk("DSta");

  if (IsEmptyChunk(file, "GlFl")) return;
  count = uint32_t(Flags.size());
  file.BeginCountedChunk("GlFl", &count);
  for (uint32_t i = 0; i < count; i++) {
    uint8_t state = !reading && Flags[i].Value ? 1 : 0;
    const long before = file.Tell();
    file.Item("flag", &state, 1);
    if (!reading) continue;
    if (!file.AdvancedFrom(before)) break;
    // By position: the first of the stored and the current flags pair up.
    if (file.ItemFound() && i < Flags.size()) Flags[i].Value = state != 0;
  }
  file.EndChunk("GlFl");
}
