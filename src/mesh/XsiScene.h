// A dotXSI scene as the model and mesh readers see it: the file's version, which decides how base
// poses are given, and the material library, which names the texture of each material. The
// scene file reader fills them; until it exists, callers (and tests) fill them directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One SI_Material of the library: only the name and the texture file name serve the model.
class CAnimationSet;

class CXsiLibraryMaterial {
 public:
  virtual ~CXsiLibraryMaterial() = default;
  float ambient[4] = {0, 0, 0, 1};
  float diffuse[4] = {0, 0, 0, 1};
  float specular[4] = {0, 0, 0, 1};
  float power = 0;
  float emissive[4] = {0, 0, 0, 1};
  int32_t shadingModel = 0;
  std::string textureFileName;
  std::string name;
};

class CXsiScene {
 public:
  // The version whose base poses are given in scene space.
  static constexpr int32_t kSceneSpaceBasePoseVersion = 300;

  virtual ~CXsiScene() = default;
  // The library material of that name (compared exactly), or null.
  const CXsiLibraryMaterial* FindLibraryMaterial(const std::string& name) const;

  int32_t version = 0;  // from the header line ("xsi 0300" is 300)
  std::vector<CXsiLibraryMaterial> libraryMaterials;
};

// While set, model reading keeps meshes empty and passes over their templates (animations are
// being read). Main thread only.
void SetAnimationLoadFlag(bool flag);
bool GetAnimationLoadFlag();

// Reads a dotXSI scene and builds the animation set of its model tree (named after the scene);
// false when the file does not parse. Until the scene file reader exists no file parses.
bool LoadXsiAnimationSet(const char* path, std::unique_ptr<CAnimationSet>& set);
