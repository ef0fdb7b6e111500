// "userinput.rec" lies in the user folder, where anything may have written it: any bytes must
// replay without a fault, every replayed frame keeping its input within the tables, and the
// replay must end once the file does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "app/Game.h"
#include "properties/FeelManager.h"
#include "properties/GameFeel.h"
#include "properties/PropertySchema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = [] {
    QuietConsole();
    BuildAllPropertySchemas();
    CreateFeelSections();
    const std::string folder = FuzzScratchPath("home");
    setenv("DUNVARROW_HOME", folder.c_str(), 1);
    return folder;
  }();
  // Half the runs start with a whole header and first frame time, so the frames are read too.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] & 1) bytes = std::string(kUserInputHeaderBytes + 8, '\0') + bytes;
  if (std::FILE* file = std::fopen(UserInputFilePath().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  gGameFeel->Play_mode = 3;  // replay
  gGameFeel->UpdateProperties();
  gGame.OpenInputRecording(CGameTime(0));
  // Each frame takes at least 4 + 8 bytes of the file: a replay longer than that has not ended.
  size_t frames = 0;
  while (gGame.IsReplayingFrames() && gGame.ReplayInputFrame() && gGame.ReadReplayFrameTime())
    if (++frames > bytes.size() / 12 + 1) std::abort();
  gGame.CloseInputRecording();
  return 0;
}
