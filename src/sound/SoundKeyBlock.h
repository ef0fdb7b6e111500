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

  // "*block <name>" sections up to their "*end", each appended as a block.
  void Read(CTextReader& file);
  // Every block as "*block %s\n", its lines, "*end\n".
  void Write(std::string& file) const;
  CSoundKeyBlock* AddBlock(const char* name);
  // The block of the name, ignoring case; null for none.
  CSoundKeyBlock* FindBlock(const char* name) const;
  int BlockCount() const { return int(blocks.size()); }

  std::vector<std::unique_ptr<CSoundKeyBlock>> blocks;
};
