#include "ui/DialogManager.h"

#include "core/ChunkFile.h"

CDialogManager gDialogManager;

void CDialogManager::Reset() {}
void CDialogManager::Unload() {}

void CDialogManager::SerializeState(CChunkFile& file) {
  for (const char* tag : {"Fils", "DSta", "GlFl"}) file.BeginChunk(tag).EndChunk(tag);
}
