/*
 * Turns the key and value lines of an animation slot into a definition and back, and answers which
 * set, range and interpolation time the upper body and the legs use. The caller reads each key and
 * passes it to ReadKey, which takes the value from the same reader. The split-body variant first
 * gathers slot names, and ResolveSlots later turns them into pointers to other definitions. From
 * then on its accessors forward to those slots, falling back to its own set or range where a slot
 * is absent.
 */
#include "mesh/animation/AnimationDefinition.h"

#include <cstring>

#include "core/Console.h"
#include "core/NumberText.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/animation/AnimationSlotOwner.h"
#include "platform/Ascii.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"

namespace {

float DefaultInterpTime() {
  return gRenderingFeel ? gRenderingFeel->Animation_interpolation_time : 0.2f;
}

// The next word, cut to limit characters with a kind-2 line naming the key; false when the text
// has no word left.
bool ReadLimitedWord(CTextReader& file, const char* key, size_t limit, std::string& out) {
  // Both limits in use, 59 and 259, are well below this buffer. A cut word still counts as read,
  // so the caller goes on with the shortened text.
  char word[1024];
  bool cut = false;
  if (!file.ReadWord(word, sizeof word, &cut)) return false;
  out = word;
  if (cut || out.size() > limit) {
    out.resize(limit);
    CConsole::print(2, "Animation slot %s value cut to %d characters: %s", key, int(limit),
                    out.c_str());
  }
  return true;
}

void AppendText(std::string& file, const char* key, const std::string& value) {
  file += "    ";
  file += key;
  file += '\t';
  file += value;
  file += '\n';
}

void AppendNumber(std::string& file, const char* key, float value) {
  std::string text;
  AppendGeneral(text, double(value), 16);
  AppendText(file, key, text);
}

// The table pairs each key with a member pointer, which is bound to the given definition on a
// match. Without a match the field pointer is left as it was.
bool IsFloatKey(const char* key, float*& field, CAnimationDefinition& d) {
  struct sFloatKey {
    const char* key;
    float CAnimationDefinition::*field;
  };
  static const sFloatKey kKeys[] = {
      {"Time", &CAnimationDefinition::time},
      {"Interp-time", &CAnimationDefinition::interpTime},
      {"Velocity", &CAnimationDefinition::velocity},
      {"Randomizer", &CAnimationDefinition::randomizer},
      {"Start", &CAnimationDefinition::start},
      {"End", &CAnimationDefinition::end},
  };
  for (const sFloatKey& k : kKeys) {
    if (std::strcmp(key, k.key) == 0) {
      field = &(d.*k.field);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string AnimationsFolder() {
  return gMainFeel ? gMainFeel->GetAnimationsDirectory() : "Animations";
}

bool HasXsiExtension(const std::string& name) {
  return name.size() >= 4 && EqualsNoCase(name.substr(name.size() - 4), ".xsi");
}

// With the folder "Animations", "Animations\walk.xsi" gives "walk.xsi", and "guard.tpl!run" gives
// "run". The last '!' counts, so earlier ones may be part of the path.
bool MakeAnimationName(std::string& out, const char* path) {
  if (!path) return false;
  const std::string text = path;
  if (!HasXsiExtension(text)) {
    const size_t mark = text.rfind('!');
    if (mark == std::string::npos) return false;
    out = text.substr(mark + 1);
    return true;
  }
  const std::string folder = AnimationsFolder();
  // The length test comes first because it makes the separator index valid and ensures that at
  // least one character follows the separator.
  if (text.size() <= folder.size() + 1 || !EqualsNoCase(text.substr(0, folder.size()), folder) ||
      (text[folder.size()] != '\\' && text[folder.size()] != '/'))
    return false;
  out = text.substr(folder.size() + 1);
  return true;
}

// The setting is copied at construction, so a later change of it does not reach existing
// definitions.
CAnimationDefinition::CAnimationDefinition(int slotIndex)
    : slot(slotIndex), interpTime(DefaultInterpTime()) {}

void CAnimationDefinition::ReadKey(CAnimationSlotOwner* owner, int slotIndex,
                                   CTextReader& file, const char* key) {
  if (!key) return;
  float* field = nullptr;
  if (IsFloatKey(key, field, *this)) {
    file.ReadFloatWord(*field);
  } else if (std::strcmp(key, "Looped") == 0) {
    // Starts from the current value and stores any nonzero number as 1.
    int32_t value = looped;
    if (file.ReadIntWord(value)) looped = value != 0;
  } else if (std::strcmp(key, "Name") == 0) {
    ReadLimitedWord(file, key, kNameLimit, name);
  } else if (std::strcmp(key, "File") == 0) {
    std::string fileName;
    // The word is consumed even without an owner, which keeps the reader in step with the next
    // key.
    if (ReadLimitedWord(file, key, kFileLimit, fileName) && owner)
      owner->LoadNamedAnimation(fileName.c_str(), slotIndex);
    slot = slotIndex;
  }
}

void CAnimationDefinition::Write(std::string& file) const {
  // The name the template text gives, which the reader turns back into this file.
  std::string fileName;
  if (set) {
    // A path of neither known form is written unchanged.
    AppendText(file, "File", MakeAnimationName(fileName, set->file) ? fileName.c_str() : set->file);
  }
  // An empty name would make a reader take the next key for the name and lose that key's value.
  if (!name.empty()) AppendText(file, "Name", name);
  AppendNumber(file, "Time", time);
  AppendNumber(file, "Interp-time", interpTime);
  AppendNumber(file, "Randomizer", randomizer);
  AppendNumber(file, "Velocity", velocity);
  AppendText(file, "Looped", looped ? "1" : "0");
  AppendNumber(file, "Start", start);
  AppendNumber(file, "End", end);
}

// A start of 25 and an end of 75 give about 0.25 and 0.75; nothing is clamped or reordered here.
void CAnimationDefinition::GetRange(float& rangeStart, float& rangeEnd) const {
  rangeStart = start * 0.01f;
  rangeEnd = end * 0.01f;
}

void CAnimationDefinition::GetLegsRange(float& rangeStart, float& rangeEnd) const {
  GetRange(rangeStart, rangeEnd);
}

// ---------------------------------------------------------------------------------------------
// The split-body variant

CLegsAnimationDefinition::CLegsAnimationDefinition(int slotIndex)
    : CAnimationDefinition(slotIndex), legsInterpTime(DefaultInterpTime()) {
  variant = 1;
}

void CLegsAnimationDefinition::ReadKey(CAnimationSlotOwner* owner, int slotIndex,
                                       CTextReader& file, const char* key) {
  // The base sees the key first. Its key names differ from those below, so at most one branch
  // consumes a value.
  CAnimationDefinition::ReadKey(owner, slotIndex, file, key);
  if (!key) return;
  if (std::strcmp(key, "Interp-time-legs") == 0) {
    file.ReadFloatWord(legsInterpTime);
  } else if (std::strcmp(key, "Start-legs") == 0) {
    file.ReadFloatWord(legsStart);
  } else if (std::strcmp(key, "End-legs") == 0) {
    file.ReadFloatWord(legsEnd);
  } else if (std::strcmp(key, "Slot-name") == 0) {
    ReadLimitedWord(file, key, kNameLimit, upperSlotName);
  } else if (std::strcmp(key, "Slot-name-legs") == 0) {
    ReadLimitedWord(file, key, kNameLimit, legsSlotName);
  }
}

void CLegsAnimationDefinition::Write(std::string& file) const {
  CAnimationDefinition::Write(file);
  // The names come from the resolved slots, because ResolveSlots has emptied the name strings by
  // then. The legs values are written only with a legs slot, as the accessors use them only then.
  if (upperSlot) AppendText(file, "Slot-name", upperSlot->name);
  if (legsSlot) {
    AppendText(file, "Slot-name-legs", legsSlot->name);
    AppendNumber(file, "Interp-time-legs", legsInterpTime);
    AppendNumber(file, "Start-legs", legsStart);
    AppendNumber(file, "End-legs", legsEnd);
  }
}

// The result refers to the slot's own pointer, so assigning through it changes the set of that
// slot, not of this definition.
CAnimationSet*& CLegsAnimationDefinition::GetAnimationRef() {
  return upperSlot ? upperSlot->GetAnimationRef() : set;
}

CAnimationSet*& CLegsAnimationDefinition::GetLegsAnimationRef() {
  return legsSlot ? legsSlot->GetAnimationRef() : set;
}

void CLegsAnimationDefinition::GetLegsRange(float& rangeStart, float& rangeEnd) const {
  // Without a legs slot the legs follow the common range, and legsStart and legsEnd are ignored.
  if (!legsSlot) {
    GetRange(rangeStart, rangeEnd);
    return;
  }
  rangeStart = legsStart * 0.01f;
  rangeEnd = legsEnd * 0.01f;
}

void CLegsAnimationDefinition::ResolveSlots(CAnimationSlotOwner& owner) {
  auto resolve = [&](std::string& slotName, CAnimationDefinition*& target) {
    // A target that is already set is kept. A name that is not found leaves the pointer null, so
    // the accessors use their fallbacks.
    if (!slotName.empty() && !target) {
      if (CAnimationDefinition* found = owner.FindAnimationDefinition(slotName.c_str()))
        target = found;
    }
    // Swapping with an empty string also gives up the old buffer, which clear() need not do.
    std::string().swap(slotName);
  };
  resolve(upperSlotName, upperSlot);
  resolve(legsSlotName, legsSlot);
}
