// The sound keys of one animation slot of a mesh template: named blocks, the first of them the
// reference block. Until the keys themselves are read, a block keeps the lines of its section
// of the template text as they stand, so a template read and written again loses none of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CTextReader;

class CSoundKeyBlock {
 public:
  explicit CSoundKeyBlock(std::string blockName) : name(std::move(blockName)) {}
  virtual ~CSoundKeyBlock() = default;

  std::string name;
  std::vector<std::string> lines;  // the section's lines between "*block" and "*end"
};

class CSoundKeyBlockList {
 public:
  virtual ~CSoundKeyBlockList() = default;

  // What one list keeps of a text at most: the blocks, the lines of a block, the length of a
  // line and the characters of all its lines.
  static constexpr size_t kMaxBlocks = 64;
  static constexpr size_t kMaxLinesPerBlock = 1024;
  static constexpr size_t kMaxLineLength = 1024;
  static constexpr size_t kMaxText = 64 * 1024;

  // Up to the list's "*end" (or the end of the text): each "*block <name>" line and the lines
  // after it up to "*endblock" appended as a block; other words skipped. Blank lines are not
  // kept; what passes the bounds above is dropped with a kind-1 line.
  void Read(CTextReader& file);
  // Every block as "*block %s\n", its lines, "*endblock\n"; then "*end\n".
  void Write(std::string& file) const;
  CSoundKeyBlock* AddBlock(const char* name);
  // The block of the name, ignoring case; null for none.
  CSoundKeyBlock* FindBlock(const char* name) const;
  int BlockCount() const { return int(blocks.size()); }

  std::vector<std::unique_ptr<CSoundKeyBlock>> blocks;
  size_t keptText = 0;  // the characters of every block's lines
};
