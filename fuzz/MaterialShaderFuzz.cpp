// ".matsh" material shader files come from the globals folder or archive: any text must parse
// without a fault, and what the library keeps must hold names that fit and never repeat.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "platform/Ascii.h"
#include "render/ShaderLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  CShaderLibrary library;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Twice: the second parse meets every name of the first as a duplicate.
  for (int pass = 0; pass < 2; ++pass) {
    library.OpenText("fuzz.matsh", text);
    library.Parse();
    library.Close();
  }
  const int count = library.GetShaderCount();
  for (int i = 0; i < count; ++i) {
    const CMaterialShader* shader = library.FindShaderAt(i);
    if (!shader || std::string(shader->name).size() > CMaterialShader::kMaxNameLength) std::abort();
    if (library.FindShader(shader->name) != shader) std::abort();  // a repeated name
    for (const CMaterialShader::Layer& layer : shader->layers)
      for (const sPassCommand& command : layer)
        if (command.kind < PASS_TEX || command.kind > PASS_DETAIL) std::abort();
  }
  return 0;
}
