// Hierarchy nodes come from model files, as text and as mesh-cache chunks. Any bytes must read
// without a fault; the child counts they hold may describe any tree or none, and every walk over
// the nodes read must stay inside the array. What the text form read must write and read back to
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFileSupport.h"
#include "core/ChunkFile.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshModel.h"

namespace {

constexpr size_t kMaxNodes = 64;

void Walk(std::vector<sHierarchyNode>& nodes) {
  if (nodes.empty()) return;
  AssignHierarchyIndices(nodes.data(), int32_t(nodes.size()));
  std::vector<Matrix> attached(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Indices of a refused tree may be anything the walk left: keep them inside the pose.
    if (nodes[i].index < 0 || size_t(nodes[i].index) >= nodes.size()) nodes[i].index = 0;
    nodes[i].attachedMatrix = &attached[i];
  }
  CMeshModel model;
  model.restVectors.assign(8, Vector(1, 2, 3, 1));
  model.vectors = model.restVectors;
  sAnimPose pose(int32_t(nodes.size()));
  pose.valid = 1;
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const sHierarchyNode* end = nodes.data() + nodes.size();
  nodes[0].ComputeWorldMatrices(identity, &pose, nullptr, end);
  nodes[0].TransformHrcVectors(identity, &pose, model, end);
  int32_t bones = 0;
  nodes[0].CollectBoneInfluences(1, bones, model, end);
}

std::string WriteAll(const std::vector<sHierarchyNode>& nodes) {
  std::string text;
  for (const sHierarchyNode& node : nodes) node.WriteText(text);
  return text;
}

std::vector<sHierarchyNode> ReadAll(std::string_view text, int version) {
  std::vector<sHierarchyNode> nodes;
  CTextReader reader(text);
  while (nodes.size() < kMaxNodes) {
    sHierarchyNode node;
    if (!node.ReadText(reader, version)) break;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    const int version = data[0] & 2 ? 2 : 1;
    std::vector<sHierarchyNode> nodes = ReadAll(text, version);
    Walk(nodes);
    const std::string written = WriteAll(nodes);
    const std::vector<sHierarchyNode> again = ReadAll(written, 2);
    if (again.size() != nodes.size() || WriteAll(again) != written) std::abort();
    return 0;
  }
  const std::string path = WriteScratchFile("hierarchy.chk", data + 1, size - 1);
  std::vector<sHierarchyNode> nodes(data[0] >> 2);
  {
    CChunkFile file;
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      file.BeginChunk("HIER");
      for (sHierarchyNode& node : nodes) node.Transfer(file);
      file.EndChunk("HIER");
      file.Close();
    }
  }
  std::remove(path.c_str());
  Walk(nodes);
  return 0;
}
