// What an animation definition asks of the template whose slot it fills: the animation a "File"
// word names, loaded into the slot by the template's name rule, and the slot a split-body
// definition names. The mesh template implements it.
#pragma once

class CAnimationDefinition;

class CAnimationSlotOwner {
 public:
  virtual ~CAnimationSlotOwner() = default;

  // Loads the animation the template text names into the slot; nothing for a name the template
  // refuses (it says why).
  virtual void LoadNamedAnimation(const char* name, int slot) = 0;
  // The definition of the first slot whose animation has the name, ignoring case; null for none.
  virtual CAnimationDefinition* FindAnimationDefinition(const char* name) = 0;
};
