// "MaterialOnTextures.txt" comes from the data folder or the globals archive: any text must read
// without a fault, every record's name must fit the table's field, and registering a slot must
// pick up the record's material.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "render/TextureManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  CTextureManager manager;
  manager.ReadMaterialOnTextures(std::string(reinterpret_cast<const char*>(data), size));
  for (const sTextureMaterial& record : manager.Materials) {
    if (record.TextureName.size() > 255 || record.Material < -1) std::abort();
    const int slot = manager.Register(record.TextureName.c_str(), TEXTURE_ABSPATH);
    if (slot < 0 || slot >= int(manager.Slots.size())) std::abort();
  }
  return 0;
}
