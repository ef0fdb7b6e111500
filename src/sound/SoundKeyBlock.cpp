#include "sound/SoundKeyBlock.h"

#include <cstring>

#include "core/Console.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"

namespace {

// A list is read from a template text of any size, so what it keeps is bounded: more blocks,
// lines or text than any animation's sound keys need are dropped with one kind-1 line.
constexpr size_t kWordSize = 256;

// The first word of a kept line, to find the block's end.
std::string_view FirstWord(const std::string& line) {
  const size_t begin = line.find_first_not_of(" \t\v\f");
  if (begin == std::string::npos) return {};
  const size_t end = line.find_first_of(" \t\v\f", begin);
  return std::string_view(line).substr(begin, end == std::string::npos ? end : end - begin);
}

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\v\f");
  if (begin == std::string::npos) return {};
  const size_t end = text.find_last_not_of(" \t\v\f");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

void CSoundKeyBlockList::Read(CTextReader& file) {
  char word[kWordSize];
  std::string line;
  bool dropped = false;
  // Whatever stands between the blocks is skipped word by word, up to the list's own end.
  while (file.ReadWord(word, sizeof word)) {
    if (EqualsNoCase(word, "*end")) break;
    if (!EqualsNoCase(word, "*block")) continue;
    bool cut = false;
    file.ReadRestOfLine(line, kMaxLineLength, &cut);
    CSoundKeyBlock* block = nullptr;
    if (BlockCount() < int(kMaxBlocks)) {
      block = AddBlock(Trimmed(line).c_str());
    } else {
      dropped = true;
    }
    bool listEnded = false;
    while (file.ReadRestOfLine(line, kMaxLineLength, &cut)) {
      const std::string_view first = FirstWord(line);
      if (EqualsNoCase(first, "*endblock")) break;
      // A block the writer never closed ends with its list.
      if (EqualsNoCase(first, "*end")) {
        listEnded = true;
        break;
      }
      if (first.empty()) continue;
      if (!block || cut || keptText + line.size() > kMaxText ||
          block->lines.size() >= kMaxLinesPerBlock) {
        dropped = true;
        continue;
      }
      keptText += line.size();
      block->lines.push_back(line);
    }
    if (listEnded) break;
  }
  if (dropped)
    CConsole::print(1, "Sound key blocks: more than %d blocks of %d lines (%d characters in all) "
                    "or a line over %d characters; the rest is dropped", int(kMaxBlocks),
                    int(kMaxLinesPerBlock), int(kMaxText), int(kMaxLineLength));
}

void CSoundKeyBlockList::Write(std::string& file) const {
  for (const auto& block : blocks) {
    file += "*block ";
    file += block->name;
    file += '\n';
    for (const std::string& line : block->lines) {
      file += line;
      file += '\n';
    }
    file += "*endblock\n";
  }
  file += "*end\n";
}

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
