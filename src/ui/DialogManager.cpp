#include "ui/DialogManager.h"

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileSystem.h"

CDialogManager gDialogManager;

namespace {

// The world reaches the dialogs through its interface.
const bool kInstalled = (gWorldDialogs = &gDialogManager, true);

}  // namespace

void CDialogManager::Reset() {}
void CDialogManager::Unload() {}

void CDialogManager::Clear() {
  DialogFiles.clear();
  Flags.clear();
}

void CDialogManager::SerializeFile(int mode, const char* path) {
  if (mode != 1) return;
  CDataFile file;
  if (!gFileSystem.Open(file, nullptr, path)) CConsole::print(1, "Cannot open dialog file %s", path);
}

void CDialogManager::SerializeState(CChunkFile& file) {
  for (const char* tag : {"Fils", "DSta", "GlFl"}) file.BeginChunk(tag).EndChunk(tag);
}
