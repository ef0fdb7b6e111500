#include "sound/SoundKeyBlock.h"

#include "core/TextReader.h"
#include "platform/Ascii.h"

// Filled in with the template file's mesh sections.
void CSoundKeyBlockList::Read(CTextReader&) {}
void CSoundKeyBlockList::Write(std::string&) const {}

CSoundKeyBlock* CSoundKeyBlockList::AddBlock(const char* name) {
  blocks.push_back(std::make_unique<CSoundKeyBlock>(name ? name : ""));
  return blocks.back().get();
}

CSoundKeyBlock* CSoundKeyBlockList::FindBlock(const char* name) const {
  if (!name) return nullptr;
  for (const auto& block : blocks)
    if (EqualsNoCase(block->name, name)) return block.get();
  return nullptr;
}
