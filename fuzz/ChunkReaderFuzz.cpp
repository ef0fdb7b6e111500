// Chunk files come from saves, caches and archives: a transfer routine reading any bytes must
// finish without a fault, with every value either left alone or read within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzFileSupport.h"
#include "core/ChunkFile.h"

namespace {

// The world's side of the reference items, in miniature: cells hold a kind and a number, objects
// are never alive, names intern into a short list.
struct sCell {
  // Kind 8 marks an empty cell: SetCellEmpty sets it, and SetCellObject picks it for a null object
  // and 0 for a real one.
  int32_t kind = 8;
  float number = 0;
  void* object = nullptr;
};

class CFuzzReferences : public CChunkReferences {
 public:
  int32_t GetObjectId(const void*) override { return -1; }
  sChunkCell ReadCell(const void* cell) override {
    const sCell& c = *static_cast<const sCell*>(cell);
    return {c.kind, c.number, c.object};
  }
  void SetCellNumber(void* cell, int32_t kind, float number) override {
    *static_cast<sCell*>(cell) = {kind, number, nullptr};
  }
  void SetCellEmpty(void* cell) override { static_cast<sCell*>(cell)->kind = 8; }
  void SetCellObject(void* cell, void* object) override {
    *static_cast<sCell*>(cell) = {object ? 0 : 8, 0, object};
  }
  const char* GetTemplateName(const void*) override { return ""; }
  void* GetTemplateByName(const char*) override { return nullptr; }
  const char* GetDictionaryText(int32_t index) override {
    // The index may come straight from the file, so a negative one or one at or past Count gives
    // empty text instead of reading outside Names.
    return index >= 0 && index < Count ? Names[index].c_str() : "";
  }
  // Gives equal texts the same index by a linear search, and aborts on a text longer than the
  // dictionary's limit.
  void Intern(int32_t* index, const char* text) override {
    if (std::strlen(text) > CChunkFile::kDictionaryTextSize) std::abort();
    for (int32_t i = 0; i < Count; i++)
      if (Names[i] == text) {
        *index = i;
        return;
      }
    *index = Count < 8 ? Count : 0;
    if (Count < 8) Names[Count++] = text;
  }
  std::string Names[8];
  int32_t Count = 0;
};

// Asks for items of many kinds inside one ROOT chunk, then calls itself before closing it, so
// depths 0 to 3 nest four ROOT chunks.
void Transfer(CChunkFile& file, int depth) {
  uint32_t number = 0, count = 0;
  float real = 0;
  char text[16] = "";
  char* owned = nullptr;
  char16_t wide[8] = {};
  uint32_t values[4] = {};
  char path[32] = "";
  file.BeginChunk("ROOT").ItemU32("numb", &number).ItemFloat("real", &real);
  file.ItemString("text", text).ItemOwnedString("ownd", &owned).ItemWideString("wide", wide, 8);
  file.ItemU32Array("vals", values, 4).ItemRelativePath("path", path, sizeof path, "root");
  file.BeginCountedChunk("LIST", &count);
  // The count is read from the file and can be as high as 4294967295; the cap of 64 keeps the loop
  // short.
  for (uint32_t i = 0; i < count && i < 64; i++) {
    file.BeginChunk("ELEM").ItemU32("numb", &number).EndChunk("ELEM");
  }
  file.EndChunk("LIST");
  void* object = nullptr;
  sChunkObjectPair pair = {nullptr, 0};
  Dynarray<void*> list;
  int named = 0;
  file.Process({2, "objc", 0, nullptr, &object, CHUNK_OBJECT});
  file.Process({2, "pair", 0, nullptr, &pair, CHUNK_OBJECT_AND_INT});
  file.Process({2, "list", 0, nullptr, &list, CHUNK_OBJECT_ARRAY});
  file.Process({2, "name", 0, nullptr, &named, CHUNK_NAME});
  sCell cell;
  int32_t index = 0;
  void* t = nullptr;
  Dynarray<int32_t> ints;
  ints.Grow(3, true);
  file.ItemEValue("cell", &cell).ItemDictString("dict", &index).ItemTemplateRef("tmpl", &t);
  file.ItemObjectRefPair("opr2", &object, &index).ItemIntArray("ints", &ints);
  uint8_t raw[8];
  file.ReadRaw(raw, sizeof raw);
  if (depth < 3) Transfer(file, depth + 1);
  file.EndChunk("ROOT");
  // While every target of this level and the ones around it still exists.
  file.ResolveFixups();
  // Both buffers must still hold their terminating zero: text has room for 15 characters and path
  // for 31.
  if (std::strlen(text) >= sizeof text || std::strlen(path) >= sizeof path) std::abort();
  // Still null if the item was not read, which delete[] accepts.
  delete[] owned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  std::string path = WriteScratchFile("chunk", data, size);
  CChunkFile file;
  CFuzzReferences references;
  file.References = &references;
  file.IdLimit = 1000;
  if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
    Transfer(file, 0);
    // A depth of -1 means no chunk is open, so each BeginChunk in Transfer was matched by its
    // EndChunk even on broken input.
    if (file.GetDepth() != -1) std::abort();
    file.Close();
  }
  file.ClearReferences();
  std::remove(path.c_str());
  return 0;
}
