// One animation slot of a mesh template: the animation's name and its set. So far what the mesh
// shadow reads; play times, ranges, bounds and the "=File" keyword come with the animation
// definitions.
#pragma once

#include <string>

class CAnimationSet;

class CAnimationDefinition {
 public:
  int slot = -1;
  std::string name;
  CAnimationSet* set = nullptr;  // not owned until the animation manager lends sets
};
