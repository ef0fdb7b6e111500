// A camera's variables come from scene files: any text must read into each camera kind without a
// fault, and what a camera then writes must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "properties/PropertySchema.h"
#include "render/Camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    QuietConsole();
    BuildAllPropertySchemas();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  std::unique_ptr<CCamera> camera(CCamera::Create(1 + data[0] % 5));
  CTextReader reader(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  camera->ReadVariables(reader);
  std::string first;
  camera->WriteVariables(first);
  std::unique_ptr<CCamera> again(CCamera::Create(camera->cameraType));
  if (!again) return 0;  // the text changed the camera's type to one without a kind
  CTextReader second(first);
  again->ReadVariables(second);
  std::string text;
  again->WriteVariables(text);
  std::string third;
  std::unique_ptr<CCamera> last(CCamera::Create(again->cameraType));
  CTextReader thirdReader(text);
  last->ReadVariables(thirdReader);
  last->WriteVariables(third);
  if (third != text) __builtin_trap();
  return 0;
}
