// Sound key lists stand in mesh-template text from the data folder: any text must read without a
// fault, within the list's bounds, and the list it leaves must write and read back to the same
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "sound/SoundKeyBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  CSoundKeyBlockList list;
  CTextReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  list.Read(reader);
  if (list.blocks.size() > CSoundKeyBlockList::kMaxBlocks) std::abort();
  for (const auto& block : list.blocks) {
    if (block->keys.size() > CSoundKeyBlockList::kMaxKeys ||
        block->name.size() > CSoundKeyBlockList::kMaxWord)
      std::abort();
    for (const auto& key : block->keys)
      if (key->UsedSlots() > CSoundKey::kWaveSlots || key->time < 0) std::abort();
  }
  std::string written;
  list.Write(written);

  CSoundKeyBlockList again;
  CTextReader back(written);
  again.Read(back);
  std::string rewritten;
  again.Write(rewritten);
  if (written != rewritten) std::abort();
  return 0;
}
