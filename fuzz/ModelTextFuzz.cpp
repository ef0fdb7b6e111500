// The model text form is hand-edited and read from files: any text must read without a fault.
// A refused text leaves the model empty; an accepted one must stand up to what the game does
// with it (its pose, its edges, its sub-object groups), and must write and read back to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "mesh/MeshModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CMeshModel model;
  CTextReader reader(text);
  if (!model.ReadText(reader)) {
    if (model.kind != MESH_NOT_LOADED || model.VertexCount() != 0 || model.NodeCount() != 0 ||
        model.materialCount != 0)
      std::abort();
    return 0;
  }
  model.Animate(nullptr, nullptr, nullptr);
  model.BuildEdges();
  model.SortTrianglesByHeight();
  model.ComputeBounds(model.vectors.data(), model.bounds);
  std::string written;
  model.WriteText(written);
  CMeshModel again;
  CTextReader second(written);
  if (!again.ReadText(second)) std::abort();
  std::string rewritten;
  again.WriteText(rewritten);
  if (rewritten != written) std::abort();
  return 0;
}
