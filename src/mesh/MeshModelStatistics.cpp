// The diagnostic report of a mesh model: sizes, materials, kind, body parts and skinning.
#include <algorithm>
#include <vector>

#include "core/Console.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"

namespace {

// Prints a model's counts, material names, kind and skinning load to the console, changing nothing
// in the model. The kind becomes a fixed sentence, or null for kinds that have none, and then that
// line is left out. The skinning figures come from one pass over the bone nodes, which gathers
// totals per bone and per vertex before the averages are printed.
const char* KindLine(uint32_t kind) {
  switch (kind) {
    case MESH_HIERARCHICAL: return "It's an HRC mesh";
    case MESH_XSI_MODEL: return "It's an XSI mesh";
    case MESH_XSI_IMPORT: return "It's an XSI-format subscene mesh";
    case MESH_XS_OBJECT: return "It's an XS-format subscene mesh";
    case MESH_OBJECT_LIST: return "It's an optimized mesh template";
    case MESH_OPTIMISED_LIST: return "It's an optimized hierarchy mesh";
    default: return nullptr;
  }
}

}  // namespace

void CMeshModel::PrintStatistics() const {
  CConsole::print(2, "Vertices: %d", VertexCount());
  CConsole::print(2, "Triangles: %d", TriangleCount());
  CConsole::print(2, "Textures: %d", materialCount);
  // The name goes in as an argument, never as the format, so a percent sign in it prints as it
  // stands.
  for (const CMeshMaterial* m = materials; m; m = m->next) CConsole::print(2, "  %s", m->name.c_str());
  if (const char* line = KindLine(kind)) CConsole::print(2, "%s", line);
  CConsole::print(2, "Total subobjects: %d", NodeCount());
  const bool upper = namedNodes[NODE_BODY_UP] >= 0;
  const bool lower = namedNodes[NODE_BODY_DOWN] >= 0;
  if (upper) CConsole::print(2, "It has animated upper body part.");
  if (lower) CConsole::print(2, "It has animated lower body part.");
  if (upper || lower) CConsole::print(2, "It is probably a nice humanoid!");

  int32_t bones = 0, influences = 0, mostPerBone = 0;
  std::vector<int32_t> perVertex(vertices.size(), 0);
  for (const sHierarchyNode& node : nodes) {
    if (node.kind != sHierarchyNode::KIND_BONE) continue;
    ++bones;
    // A bone without data still counts as a bone with no influences, and so lowers the average.
    const int32_t count = node.boneData ? int32_t(node.boneData->weights.size()) : 0;
    influences += count;
    mostPerBone = std::max(mostPerBone, count);
    if (!node.boneData) continue;
    // A weight naming a vertex outside the model is left out here, though it stays in the
    // influence total.
    for (const sBoneWeight& w : node.boneData->weights)
      if (w.vertex >= 0 && size_t(w.vertex) < perVertex.size()) ++perVertex[size_t(w.vertex)];
  }
  // For an empty range max_element returns the end, which must not be read.
  const int32_t mostPerVertex =
      perVertex.empty() ? 0 : *std::max_element(perVertex.begin(), perVertex.end());
  // A model without bones or vertices averages 0 rather than dividing by nothing.
  CConsole::print(2, "Inflicting Bones: %d with max %d, avg %.1f influences per bone", bones,
                  mostPerBone, bones > 0 ? double(influences) / bones : 0.0);
  // Two bones with 30 and 10 weights on 20 vertices give 40 influences, 20.0 per bone and 2.0 per
  // vertex.
  CConsole::print(2, "Influences: %d with max %d, avg %.1f influences per vector", influences,
                  mostPerVertex, perVertex.empty() ? 0.0 : double(influences) / perVertex.size());
}
