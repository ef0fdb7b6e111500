// Mesh template files come from the data folders and archives: any text must read into a mesh
// template without a fault, keep its slots whole and its cameras' names within their room, open
// no model outside the data folder, and write back out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "properties/PropertySchema.h"
#include "sound/SoundKeyBlock.h"
#include "world/templates/MeshTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A folder of its own, so the names the text gives find nothing but what it holds.
  static const std::string folder = (BuildAllPropertySchemas(), ScratchDataRoot("mesh"));
  const std::string path = WriteFileAt(folder + "/fuzz.tmpdata", data, size);
  CMeshTemplate t(0, "Fuzz", path.c_str());
  t.SetDefaults();
  t.LoadText();
  for (int slot = 0; slot < CMeshTemplate::kAnimationSlots; ++slot) {
    if (!t.animationSlots[slot]) continue;
    const CSoundKeyBlockList* sounds = t.soundBlocks[slot].get();
    if (!sounds || !sounds->FindBlock("_default_") ||
        size_t(sounds->BlockCount()) > CSoundKeyBlockList::kMaxBlocks + 1)
      std::abort();
  }
  for (const auto& camera : t.associatedCameras)
    if (camera.name.size() > 59) std::abort();
  const std::string& model = t.meshFile;
  if (!model.empty() && (model.compare(0, folder.size(), folder) != 0 ||
                         (model[folder.size()] != '/' && model[folder.size()] != '\\')))
    std::abort();
  std::string written;
  t.WriteAnimations(written);
  std::remove(path.c_str());
  return 0;
}
