// A sound-folder sandbox whose material list holds the demo's first two grounds, Stone (0) and
// Wood (1), as sound key blocks name them; the list is put back afterwards.
#pragma once

#include "SoundFolderSandbox.h"
#include "properties/EnvironmentMaterialManager.h"

namespace test_support {

class SoundKeysSandbox : public SoundFolderSandbox {
 protected:
  void SetUp() override {
    SoundFolderSandbox::SetUp();
    SavedMaterials = std::move(gMaterialManager.Records);
    gMaterialManager.Records = Dynarray<sEnvironmentMaterial>();
    gMaterialManager.Add("Stone");
    gMaterialManager.Add("Wood");
  }
  void TearDown() override {
    gMaterialManager.Records = std::move(SavedMaterials);
    SoundFolderSandbox::TearDown();
  }

 private:
  Dynarray<sEnvironmentMaterial> SavedMaterials;
};

}  // namespace test_support
