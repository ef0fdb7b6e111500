// The sound keys of one animation slot of a mesh template.
//
// A key is a moment of the animation that plays one of up to eight waves where the object stands,
// and fires an event and a script method on the object. Keys are grouped in blocks, one per ground
// material: the sound thread plays the waves of the block of the material under the object (the
// first block when none matches), while the main thread fires the events and scripts of the first
// block, the reference block, whose times every other block follows.
//
// Text form, inside a mesh template's animation slot (words are compared ignoring case):
//   *block <name>
//    *activatesOnMaterial <material>
//     *key <name> <seconds>
//     *event <event>  *script <method>  *wavename <file>  *waveprop <number>  ...  *endkey
//   *endblock
//   *end
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTextReader;

class CSoundKey {
 public:
  enum : int { kWaveSlots = 8, kDefaultProperty = 100 };
  struct sWaveSlot {
    uint8_t used = 0;
    int32_t property = kDefaultProperty;
    int32_t wave = -1;  // index into the sound engine's wave registry
    std::string name;   // as the text gave it, relative to the sounds folder
  };

  CSoundKey(std::string keyName, int64_t ticks);

  // Up to "*endkey", the eighth wave slot or the end of the text. False when the text closed the
  // key's block ("*endblock") or list ("*end") instead; `closed` then holds which.
  bool Read(CTextReader& file, int* closed);
  void Write(std::string& file) const;
  // A wave index of a used slot, each equally likely, drawn from `random` (the 0 to 32767
  // generator); -1 when no slot is used.
  int ChooseWave(uint32_t& random) const;
  // Keeps the key's waves loaded through a level switch.
  void UnmarkWaves() const;
  int UsedSlots() const;

  std::string name;
  int64_t time;  // counter ticks from the animation's start
  int32_t event;  // an event-name code; the code of "NONE" for none
  std::string script;  // a script method of the object; empty for none
  sWaveSlot waves[kWaveSlots];
};

// What fires a due key's event and script method on the object its animation plays on (the
// world's FireKeys): false when the object is gone afterwards.
class CSoundKeyFiring {
 public:
  virtual bool FireKey(const CSoundKey& key) = 0;

 protected:
  ~CSoundKeyFiring() = default;
};

class CSoundKeyBlock {
 public:
  explicit CSoundKeyBlock(std::string blockName) : name(std::move(blockName)) {}

  // Up to "*endblock" or the end of the text; false when the list's "*end" closed the block.
  bool Read(CTextReader& file);
  void Write(std::string& file) const;
  CSoundKey* AddKey(const char* keyName, double seconds);
  bool RemoveKey(const char* keyName);
  CSoundKey* FindKey(const char* keyName) const;
  // Fires the keys whose time lies in [from, to), or, when the animation wrapped (to < from), in
  // [0, to) and [from, the end of any animation). Main thread. False, ending the walk, when the
  // object is gone after one of them.
  bool FireKeys(CSoundKeyFiring& firing, int64_t from, int64_t to) const;

  int32_t material = -1;  // the material it serves; -1 for any
  std::vector<std::unique_ptr<CSoundKey>> keys;
  std::string name;
};

class CSoundKeyBlockList {
 public:
  // What one list keeps of a text at most: more blocks or keys than any animation needs are
  // dropped with a kind-1 line.
  static constexpr size_t kMaxBlocks = 64;
  static constexpr size_t kMaxKeys = 256;
  // The longest word kept whole; a longer one is cut, with a kind-1 line.
  static constexpr size_t kMaxWord = 255;

  // Up to the list's "*end" or the end of the text, then every later block takes the reference
  // block's times, events and scripts by key index.
  void Read(CTextReader& file);
  void Write(std::string& file) const;
  // A new block; one after the first gets the reference block's key names and times.
  CSoundKeyBlock* AddBlock(const char* name);
  // The block of the name, ignoring case; null for none.
  CSoundKeyBlock* FindBlock(const char* name) const;
  // The first block serving the material; else the first block; null for an empty list.
  CSoundKeyBlock* FindBlockForMaterial(int material) const;
  bool RemoveBlock(const char* name);
  void AddKeyToAllBlocks(const char* keyName, double seconds);
  void RemoveKeyFromAllBlocks(const char* keyName);
  // The reference block's events and scripts over the range (see CSoundKeyBlock::FireKeys).
  bool FireKeys(CSoundKeyFiring& firing, int64_t from, int64_t to) const;
  void UnmarkWaves() const;
  int BlockCount() const { return int(blocks.size()); }

  std::vector<std::unique_ptr<CSoundKeyBlock>> blocks;
};

// Where an animation stood at two moments (counter ticks), in ticks from its start: `from` at
// the previous moment, `to` now (each 0 before the start); both taken modulo the length when it
// loops, so to < from shows that it wrapped.
void SoundKeySpan(int64_t previous, int64_t now, int64_t start, int64_t length, bool loop,
                  int64_t& from, int64_t& to);
