// The world's side of the chunk file's reference items: objects by their ids in the current
// object manager, value cells, templates by internal name and the event-name dictionary.
#pragma once

#include "core/ChunkFile.h"

class CWorldChunkReferences : public CChunkReferences {
 public:
  int32_t GetObjectId(const void* object) override;
  sChunkCell ReadCell(const void* cell) override;
  void SetCellNumber(void* cell, int32_t kind, float number) override;
  void SetCellEmpty(void* cell) override;
  void SetCellObject(void* cell, void* object) override;
  const char* GetTemplateName(const void* t) override;
  void* GetTemplateByName(const char* name) override;
  const char* GetDictionaryText(int32_t index) override;
  void Intern(int32_t* index, const char* text) override;
};

// The one the world's transfer routines and the saved-game driver hand to their chunk files.
CChunkReferences& WorldChunkReferences();
