// An ".xs" scene as the template import takes it: its name and its objects. The reader that
// fills it comes with the ".xs" meshes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mesh/XsMesh.h"

class CXsScene {
 public:
  virtual ~CXsScene() = default;

  std::string name;
  std::vector<std::unique_ptr<CXsMesh>> meshes;
};
