/*
 * Reads, writes, edits and fires timed sound keys kept as a tree: a list owns blocks, a block owns
 * keys, and a key holds a time, an event, a script and wave slots. Reading turns seconds into
 * timer ticks, names into codes, and registers the waves with the sound engine. The first block of
 * a list is the reference: the list fires its keys only, and after reading, its times, events and
 * scripts are copied over the other blocks by key position. FireKeys works on a span of ticks in
 * the form SoundKeySpan produces, where an end below the start means the animation wrapped.
 */
#include "sound/SoundKeyBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/GlobalTimer.h"
#include "core/NumberText.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "mesh/animation/EventNames.h"
#include "platform/Ascii.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/MainFeel.h"
#include "sound/SoundEngine.h"

namespace {

// Key times beyond any animation: the end of the range a wrapped animation fires up to.
constexpr double kLongestSeconds = 1000000.0;

// Tells which outer end word an unclosed key has consumed. The word is already gone from the text,
// so the key has to pass the news up to its block, and the block to its list.
enum eClosed : int { CLOSED_NONE = 0, CLOSED_BLOCK = 1, CLOSED_LIST = 2 };

// One word of a key list, at most kMaxWord characters; a longer one keeps its start and is
// reported once per word.
struct sWord {
  char text[CSoundKeyBlockList::kMaxWord + 1];
  bool Read(CTextReader& file) {
    bool cut = false;
    // A word ends at a zero byte; one that begins with it is no word at all.
    do {
      if (!file.ReadWord(text, sizeof text, &cut)) {
        // Emptied on failure, so a caller that still looks at the text finds no old word there.
        text[0] = '\0';
        return false;
      }
    } while (text[0] == '\0');
    if (cut)
      CConsole::print(1, "Sound keys: a word longer than %d characters is cut: %.32s...",
                      int(CSoundKeyBlockList::kMaxWord), text);
    return true;
  }
  bool Is(const char* keyword) const { return EqualsNoCase(text, keyword); }
};

// Limiting the seconds before the multiplication keeps the result within 64 bits: at 10,000,000
// ticks per second the longest time is 10,000,000,000,000 ticks.
int64_t SecondsToTicks(double seconds) {
  if (!(seconds >= 0)) return 0;  // NaN too
  return int64_t(std::llround(std::min(seconds, kLongestSeconds) * CGlobalTimer::GetFrequency()));
}

double TicksToSeconds(int64_t ticks) { return double(ticks) / CGlobalTimer::GetFrequency(); }

// An unknown name gives -1.
int MaterialOfName(const char* name) {
  for (const sEnvironmentMaterial& record : gMaterialManager.Records)
    if (EqualsNoCase(record.Name, name)) return record.Id;
  return -1;
}

const char* NameOfMaterial(int material) {
  for (const sEnvironmentMaterial& record : gMaterialManager.Records)
    if (record.Id == material) return record.Name;
  return nullptr;
}

// Half open: a key exactly at the end of one span is left for the next, which starts there, so
// adjoining spans fire it once.
bool InRange(int64_t t, int64_t from, int64_t to) { return t >= from && t < to; }

// Keys and blocks go by name, ignoring case: the first of the name is found or removed.
template <class T>
T* FindNamed(const std::vector<std::unique_ptr<T>>& items, const char* name) {
  if (!name) return nullptr;
  for (const auto& item : items)
    if (EqualsNoCase(item->name, name)) return item.get();
  return nullptr;
}

template <class T>
bool EraseNamed(std::vector<std::unique_ptr<T>>& items, const char* name) {
  if (!name) return false;
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (!EqualsNoCase((*it)->name, name)) continue;
    // Destroys the item, so pointers to it from AddKey or FindKey end here. Pointers to the other
    // items stay valid, since only the owning pointers move.
    items.erase(it);
    return true;
  }
  return false;
}

}  // namespace

void SoundKeySpan(int64_t previous, int64_t now, int64_t start, int64_t length, bool loop,
                  int64_t& from, int64_t& to) {
  // An animation that starts later has not passed anything yet.
  from = std::max<int64_t>(0, previous - start);
  to = std::max<int64_t>(0, now - start);
  // With start 1000 and length 100, a step from 1090 to 1110 gives 90 and 110, then 90 and 10
  // after wrapping. The end below the start is how FireKeys recognises the wrap. The length check
  // also avoids a division by zero.
  if (loop && length > 0) {
    from %= length;
    to %= length;
  }
}

// ---------------------------------------------------------------------------------------------
// CSoundKey

CSoundKey::CSoundKey(std::string keyName, int64_t ticks)
    : name(std::move(keyName)), time(ticks), event(gEventNone) {}

// Returns false only when the end word of the block or list was consumed in place of the key's
// own. The end of the text and a full set of slots both count as a finished key.
bool CSoundKey::Read(CTextReader& file, int* closed) {
  sWord word;
  std::string lastWave;
  int filled = 0;
  while (word.Read(file)) {
    if (word.Is("*endkey")) return true;
    if (word.Is("*endblock") || word.Is("*end")) {
      // A key the writer never closed ends with its block or list.
      if (closed) *closed = word.Is("*end") ? CLOSED_LIST : CLOSED_BLOCK;
      return false;
    }
    if (word.Is("*event")) {
      if (word.Read(file)) event = GetEventCode(word.text);
    } else if (word.Is("*script")) {
      if (word.Read(file)) script = word.text;
    } else if (word.Is("*wavename")) {
      if (!word.Read(file)) break;
      // Only remembered here: the slot is made by the *waveprop that follows, so the order of the
      // two words matters. The name is kept afterwards, and a second *waveprop would fill another
      // slot with the same wave.
      lastWave = word.text;
      // Reported as soon as it is named, so a wave that ends up without a slot is listed too.
      if (gDistReport) {
        const std::string folder = gMainFeel ? gMainFeel->SoundsFolder() : std::string("Sounds");
        DistReportAddFile((folder + "\\" + lastWave).c_str());
      }
    } else if (word.Is("*waveprop")) {
      int32_t property = kDefaultProperty;
      file.ReadIntWord(property);
      if (lastWave.empty()) continue;
      // A wave the registry refuses leaves the slot for the next one, so the used slots stay
      // the first ones.
      const int index = gSoundEngine.FindWave(lastWave.c_str(), true);
      if (index < 0) continue;
      sWaveSlot& slot = waves[filled++];
      slot.used = 1;
      slot.property = property;
      // The index serves playing and unmarking; the name is kept beside it because Write needs it.
      slot.wave = index;
      slot.name = lastWave;
      // Returns before *endkey is reached. The block's reader then skips the rest of this key as
      // words it does not know.
      if (filled == kWaveSlots) return true;
    }
  }
  return true;
}

void CSoundKey::Write(std::string& file) const {
  file += "  *key ";
  file += name;
  file += ' ';
  // The file holds seconds, which keeps it independent of the timer's frequency.
  AppendGeneral(file, TicksToSeconds(time), 16);
  file += '\n';
  // gEventNone is what the constructor sets, so leaving the line out reads back the same.
  if (event != gEventNone) {
    file += "  *event ";
    file += gEventNames.GetName(event);
    file += '\n';
  }
  if (!script.empty()) {
    file += "  *script ";
    file += script;
    file += '\n';
  }
  for (const sWaveSlot& slot : waves) {
    if (!slot.used) continue;
    // The name must come before its property, because Read makes the slot at *waveprop from the
    // last name seen.
    file += "    *wavename ";
    file += slot.name;
    file += "\n    *waveprop ";
    AppendInt(file, slot.property);
    file += '\n';
  }
  file += "  *endkey\n";
}

int CSoundKey::UsedSlots() const {
  int n = 0;
  for (const sWaveSlot& slot : waves) n += slot.used ? 1 : 0;
  return n;
}

int CSoundKey::ChooseWave(uint32_t& random) const {
  const int n = UsedSlots();
  // Returns before drawing, so a key without waves leaves the caller's random state untouched.
  if (n == 0) return -1;
  // Scales the draw to a slot number: with three waves, 16384 gives 49152 / 32767 = 1, and 32767
  // would give 3, which is limited to 2. The result indexes waves directly, which works because
  // Read fills the slots from the front without gaps.
  const int k = std::min(n - 1, int(int64_t(n) * RandomNextFrom(random) / 32767));
  return waves[k].used ? waves[k].wave : -1;
}

// Saves this key's waves from the next HandleDeleteMarked.
void CSoundKey::UnmarkWaves() const {
  for (const sWaveSlot& slot : waves)
    if (slot.used) gSoundEngine.UnmarkWave(slot.wave);
}

// ---------------------------------------------------------------------------------------------
// CSoundKeyBlock

bool CSoundKeyBlock::Read(CTextReader& file) {
  // The result says whether the list goes on: false only when the list's own *end was consumed,
  // here or inside a key.
  sWord word;
  bool dropped = false;
  while (word.Read(file)) {
    if (word.Is("*endblock")) break;
    // A block the writer never closed ends with its list.
    if (word.Is("*end")) return false;
    if (word.Is("*activatesOnMaterial")) {
      if (word.Read(file)) material = MaterialOfName(word.text);
    } else if (word.Is("*key")) {
      if (!word.Read(file)) break;
      // Read into a scratch key even when the block is full, because the reader must get past the
      // key's words either way.
      CSoundKey scratch(word.text, 0);
      double seconds = 0;
      char number[64];
      if (file.ReadWord(number, sizeof number))
        ReadDouble(number, number + std::strlen(number), seconds);
      scratch.time = SecondsToTicks(seconds);
      int closed = CLOSED_NONE;
      const bool ended = scratch.Read(file, &closed);
      if (keys.size() < CSoundKeyBlockList::kMaxKeys) {
        keys.push_back(std::make_unique<CSoundKey>(std::move(scratch)));
      } else {
        dropped = true;
      }
      // The key was stored above before this test, so an unclosed key is kept whichever end word
      // stopped it.
      if (!ended && closed == CLOSED_LIST) return false;
      // The key consumed this block's *endblock: the block is finished, but the list continues.
      if (!ended) break;
    }
  }
  if (dropped)
    CConsole::print(1, "Sound keys: block \"%s\" holds more than %d keys; the rest are dropped",
                    name.c_str(), int(CSoundKeyBlockList::kMaxKeys));
  return true;
}

void CSoundKeyBlock::Write(std::string& file) const {
  file += "*block ";
  file += name;
  file += '\n';
  // Null when no record has this material; the line is then left out.
  if (const char* materialName = NameOfMaterial(material)) {
    file += " *activatesOnMaterial ";
    file += materialName;
    file += '\n';
  }
  for (const auto& key : keys) key->Write(file);
  file += "*endblock\n";
}

// The block owns the key. The returned pointer stays valid while further keys are added, because
// the vector moves only the owning pointers.
CSoundKey* CSoundKeyBlock::AddKey(const char* keyName, double seconds) {
  keys.push_back(std::make_unique<CSoundKey>(keyName ? keyName : "", SecondsToTicks(seconds)));
  return keys.back().get();
}

bool CSoundKeyBlock::RemoveKey(const char* keyName) { return EraseNamed(keys, keyName); }

CSoundKey* CSoundKeyBlock::FindKey(const char* keyName) const {
  return FindNamed(keys, keyName);
}

// Returns false as soon as a handler does, leaving the remaining keys unfired. Due keys fire in
// the order they are stored, not by time.
bool CSoundKeyBlock::FireKeys(CSoundKeyFiring& firing, int64_t from, int64_t to) const {
  const int64_t end = SecondsToTicks(kLongestSeconds);
  // A handler may add or remove keys of this block (an editor script): the keys are walked by
  // index, each looked at once.
  for (size_t i = 0; i < keys.size(); ++i) {
    const CSoundKey& key = *keys[i];
    // After a wrap the span is in two parts. From 90 to 10, keys at 95 and at 5 are due and one at
    // 50 is not. The block does not know the animation's length, so the first part runs up to the
    // longest time a key can have.
    const bool due = to < from ? InRange(key.time, 0, to) || InRange(key.time, from, end)
                               : InRange(key.time, from, to);
    if (due && !firing.FireKey(key)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// CSoundKeyBlockList

void CSoundKeyBlockList::Read(CTextReader& file) {
  sWord word;
  bool dropped = false;
  // Whatever stands between the blocks is skipped word by word, up to the list's own end.
  while (word.Read(file)) {
    if (word.Is("*end")) break;
    if (!word.Is("*block")) continue;
    if (!word.Read(file)) break;  // a name cut off by the end of the text
    CSoundKeyBlock scratch(word.text);
    // Read in full even if it will be dropped, which keeps the reader in step with the text.
    const bool listGoesOn = scratch.Read(file);
    if (blocks.size() < kMaxBlocks) {
      blocks.push_back(std::make_unique<CSoundKeyBlock>(std::move(scratch)));
    } else {
      dropped = true;
    }
    // Tested after storing, so a block that ran into the list's *end is still kept.
    if (!listGoesOn) break;
  }
  if (dropped)
    CConsole::print(1, "Sound keys: more than %d blocks; the rest are dropped", int(kMaxBlocks));
  // The reference block rules when keys happen and what they fire; the other blocks only say
  // what they sound like.
  if (blocks.empty()) return;
  const CSoundKeyBlock& reference = *blocks.front();
  for (size_t b = 1; b < blocks.size(); ++b) {
    CSoundKeyBlock& block = *blocks[b];
    // Keys are paired by position, not by name. With 5 keys here and 3 in the reference, the first
    // 3 are overwritten and the last 2 keep their own values.
    const size_t shared = std::min(block.keys.size(), reference.keys.size());
    for (size_t k = 0; k < shared; ++k) {
      block.keys[k]->time = reference.keys[k]->time;
      block.keys[k]->event = reference.keys[k]->event;
      block.keys[k]->script = reference.keys[k]->script;
    }
  }
}

void CSoundKeyBlockList::Write(std::string& file) const {
  for (const auto& block : blocks) block->Write(file);
  // Written even for an empty list, so that Read stops here and leaves the text that follows
  // alone.
  file += "*end\n";
}

// The new block gets the names and times of the reference block's keys, but not their events,
// scripts or waves. The time is copied in ticks, which avoids the rounding of a trip through
// seconds; the 0 passed to AddKey is only a placeholder. In an empty list the new block becomes
// the reference.
CSoundKeyBlock* CSoundKeyBlockList::AddBlock(const char* name) {
  auto block = std::make_unique<CSoundKeyBlock>(name ? name : "");
  if (!blocks.empty())
    for (const auto& key : blocks.front()->keys)
      block->AddKey(key->name.c_str(), 0)->time = key->time;
  blocks.push_back(std::move(block));
  return blocks.back().get();
}

CSoundKeyBlock* CSoundKeyBlockList::FindBlock(const char* name) const {
  return FindNamed(blocks, name);
}

// The first block with the material wins, and the reference block stands in when none has it. Null
// comes back only from an empty list.
CSoundKeyBlock* CSoundKeyBlockList::FindBlockForMaterial(int material) const {
  for (const auto& block : blocks)
    if (block->material == material) return block.get();
  return blocks.empty() ? nullptr : blocks.front().get();
}

// Removing the first block makes the next one the reference, and its keys are the ones fired from
// then on.
bool CSoundKeyBlockList::RemoveBlock(const char* name) { return EraseNamed(blocks, name); }

// Adding to every block at once keeps equal blocks equal in length, which the pairing by position
// in Read depends on.
void CSoundKeyBlockList::AddKeyToAllBlocks(const char* keyName, double seconds) {
  for (const auto& block : blocks) block->AddKey(keyName, seconds);
}

// Each block loses its first key of that name; a block without one is left as it is.
void CSoundKeyBlockList::RemoveKeyFromAllBlocks(const char* keyName) {
  for (const auto& block : blocks) block->RemoveKey(keyName);
}

// An empty list returns true, the same as a run that no handler stopped.
bool CSoundKeyBlockList::FireKeys(CSoundKeyFiring& firing, int64_t from, int64_t to) const {
  return blocks.empty() || blocks.front()->FireKeys(firing, from, to);
}

// Covers the later blocks as well as the reference, since FindBlockForMaterial may pick one of
// them for its waves.
void CSoundKeyBlockList::UnmarkWaves() const {
  for (const auto& block : blocks)
    for (const auto& key : block->keys) key->UnmarkWaves();
}
