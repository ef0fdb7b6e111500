// "keybinds.bin" lies in the user folder, where anything may have written it: any bytes must load
// without a fault into bindings whose scan codes index the keyboard state, and what loaded must
// save and load again to the same bindings. The same bytes read as the defaults' "bind" lines
// must bind only known keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFileSupport.h"
#include "app/KeyBindings.h"

namespace {

std::vector<std::string> Describe(const CKeyBindings& bindings) {
  std::vector<std::string> list;
  for (const sKeyBinding& binding : bindings.Bindings)
    list.push_back(std::to_string(binding.ScanCode) + ":" +
                   (binding.Command ? binding.Command : "<none>"));
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A user folder of this process's own, never a real player's, removed at the end.
  static const std::string home = [] {
    QuietConsole();
    const std::string folder = FuzzScratchPath("home");
    setenv("DUNVARROW_HOME", folder.c_str(), 1);
    return folder;
  }();
  const std::string path = home + "/keybinds.bin";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }

  CKeyBindings defaults;
  defaults.ReadDefaults(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  for (const sKeyBinding& binding : defaults.Bindings)
    if (binding.ScanCode < 0 || binding.ScanCode > 255) std::abort();

  CKeyBindings bindings;
  bindings.Load();
  for (const sKeyBinding& binding : bindings.Bindings)
    if (binding.ScanCode < 0 || binding.ScanCode > 255) std::abort();
  const std::vector<std::string> loaded = Describe(bindings);
  bindings.Save();
  CKeyBindings again;
  again.Load();
  if (Describe(again) != loaded) std::abort();
  return 0;
}
