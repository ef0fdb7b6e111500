// One animation slot of a mesh template: which animation set plays in it, its name, how it plays
// (time, velocity, looping, randomizer, the start and end of its range in percent, the
// interpolation time of a switch to it) and the model's box over the animation. The split-body
// variant combines two other slots of the template, one for the upper body and one for the legs,
// with a legs range and legs interpolation time of its own.
//
// Definitions are read from and written to the template text as key and value lines; the mesh
// object's animation player reads them through the virtual accessors.
#pragma once

#include <cstdint>
#include <string>

#include "world/math/BoundingBox.h"

class CAnimationSet;
class CAnimationSlotOwner;
class CTextReader;

class CAnimationDefinition {
 public:
  // Name, "Slot-name" and "Slot-name-legs" words are cut to this many characters, "File" words
  // to kFileLimit, each with a kind-2 line.
  static constexpr size_t kNameLimit = 59;
  static constexpr size_t kFileLimit = 259;

  // The defaults; the interpolation time is the Rendering setting "Animation_interpolation_time".
  explicit CAnimationDefinition(int slotIndex = -1);
  virtual ~CAnimationDefinition() = default;
  CAnimationDefinition(const CAnimationDefinition&) = delete;
  CAnimationDefinition& operator=(const CAnimationDefinition&) = delete;

  // One key of the slot block (compared exactly), its value the next word of the file; other
  // keys read nothing. "File" loads the animation through the template.
  virtual void ReadKey(CAnimationSlotOwner* owner, int slotIndex, CTextReader& file,
                       const char* key);
  // The key lines, each "    key\tvalue\n", numbers with 16 significant digits.
  virtual void Write(std::string& file) const;
  virtual CAnimationSet*& GetAnimationRef() { return set; }
  virtual CAnimationSet*& GetLegsAnimationRef() { return set; }
  virtual int GetSlotIndex() const { return slot; }
  virtual int GetLegsSlotIndex() const { return slot; }
  // Fractions of the animation (start and end percent times 0.01).
  virtual void GetRange(float& rangeStart, float& rangeEnd) const;
  virtual void GetLegsRange(float& rangeStart, float& rangeEnd) const;
  virtual float GetInterpTime() const { return interpTime; }

  CAnimationSet* set = nullptr;  // the animation; held through the animation manager
  int32_t variant = 0;           // 1 for the split-body variant
  std::string name;
  int slot = -1;
  float velocity = 1.0f;
  float time = 0;
  uint8_t looped = 0;
  float randomizer = 0;
  float interpTime;
  float start = 0;    // percent
  float end = 100.0f;  // percent
  CBoundingBox bounds;
};

// The names that tie a slot's set to its file in the template text: an ".xsi" file lies under the
// animations folder (the main settings' "Animations" directory) and is named by its path there; a
// set beside the template file is "<template>!<name>" and named by what follows the '!'.
// MakeAnimationName gives the name of such a path; false for a path of neither form.
std::string AnimationsFolder();
bool HasXsiExtension(const std::string& name);
bool MakeAnimationName(std::string& out, const char* path);

class CLegsAnimationDefinition : public CAnimationDefinition {
 public:
  explicit CLegsAnimationDefinition(int slotIndex = -1);

  void ReadKey(CAnimationSlotOwner* owner, int slotIndex, CTextReader& file,
               const char* key) override;
  void Write(std::string& file) const override;
  CAnimationSet*& GetAnimationRef() override;
  CAnimationSet*& GetLegsAnimationRef() override;
  int GetSlotIndex() const override { return upperSlot ? upperSlot->GetSlotIndex() : -1; }
  int GetLegsSlotIndex() const override { return legsSlot ? legsSlot->GetSlotIndex() : -1; }
  void GetLegsRange(float& rangeStart, float& rangeEnd) const override;
  float GetInterpTime() const override { return legsSlot ? legsInterpTime : interpTime; }

  // After the template's whole animation block: the slots the two names name (ignoring case);
  // the names are dropped either way.
  void ResolveSlots(CAnimationSlotOwner& owner);

  CAnimationDefinition* upperSlot = nullptr;  // not owned
  CAnimationDefinition* legsSlot = nullptr;   // not owned
  std::string upperSlotName;
  std::string legsSlotName;
  float legsStart = 0;
  float legsEnd = 100.0f;
  float legsInterpTime;
};
