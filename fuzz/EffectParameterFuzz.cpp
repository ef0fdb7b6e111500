// A ".vis" parameter chunk: any bytes must read without a fault or a runaway allocation, and the
// parameters read must evaluate at any time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFileSupport.h"
#include "core/ChunkFile.h"
#include "visuals/Efx3dParameter.h"

namespace {

void ReadAndEvaluate(const std::string& path, CEfx3dParameter& parameter) {
  CChunkFile file;
  if (!file.Open(CChunkFile::MODE_READ, path.c_str())) return;
  file.BeginChunk("fx3d");
  parameter.Transfer(file);
  file.EndChunk("fx3d");
  file.Close();
  for (float t : {-1.0f, 0.0f, 0.5f, 3.0f, 1e9f}) parameter.EvaluateAt(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string path = WriteScratchFile("parameter.vis", data, size);
  CEfx3dFloatParameter scalar;
  ReadAndEvaluate(path, scalar);
  CEfx3dColorParameter colour;
  ReadAndEvaluate(path, colour);
  CEfx3dStringParameter text;
  ReadAndEvaluate(path, text);
  CEfx3dEventParameter event;
  ReadAndEvaluate(path, event);
  for (float t : {0.0f, 1.0f, 0.5f, 2.0f}) event.CheckAt(t);
  CEfx3dFloatParameter copy;
  copy.CopyFrom(colour);
  copy.EvaluateAt(1);
  return 0;
}
