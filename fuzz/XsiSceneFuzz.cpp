// dotXSI scenes are text from outside: any bytes read as a whole scene (library, models, curves,
// envelopes, the body rules) or for its animation only must finish without a fault or a hang,
// and what the scene then builds must only point inside what it built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshMaterial.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "render/MeshVertex.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Holds each returned count against the size of the vector it filled, then uses the vertex count
// as the bound for both triangle corners and bone weights.
void BuildAndCheck(const CXsiScene& scene) {
  std::vector<sMeshVertex> vertices;
  std::vector<int32_t> triangles;
  std::vector<sHierarchyNode> nodes;
  const int32_t vertexCount = scene.BuildVertices(vertices);
  Check(vertices.size() == size_t(vertexCount));
  const int32_t triangleCount = scene.BuildTriangles(triangles);
  Check(triangles.size() == size_t(triangleCount) * 3);
  for (int32_t index : triangles) Check(index >= 0 && index < vertexCount);
  const int32_t nodeCount = scene.BuildHierarchy(nodes);
  Check(nodes.size() == size_t(nodeCount));
  for (const sHierarchyNode& node : nodes) {
    if (!node.boneData) continue;
    for (const sBoneWeight& weight : node.boneData->weights)
      Check(weight.vertex >= 0 && weight.vertex < vertexCount);
  }
  CMeshMaterial* materials = nullptr;
  scene.BuildMaterials(materials);
  // Ends may repeat but not fall, and none may pass the triangle count: with 10 triangles, 4, 4,
  // 10 passes, while 4, 3 or 4, 11 aborts.
  int32_t end = 0;
  for (const CMeshMaterial* m = materials; m; m = m->next) {
    Check(m->triangleEnd >= end && m->triangleEnd <= triangleCount);
    end = m->triangleEnd;
  }
  delete materials;
}

// Runs after either kind of reading, since it needs only the node tree and the animation set built
// from it.
void EvaluateSet(const CXsiScene& scene) {
  const std::unique_ptr<CAnimationSet> set = scene.BuildAnimationSet();
  // Node tracks and shape tracks are kept in separate lists, so their sum must equal what the tree
  // counts; a track lost or added by the build aborts here.
  Check(set->GetTrackCount() + int32_t(set->shapeTracks.size()) == scene.root.CountTracks());
  sAnimPoseEntry entry;
  for (int32_t t = 0; t < set->GetTrackCount(); ++t) {
    // One early time and one enormous one, so evaluation is also tried far along the time axis.
    set->GetTrack(t)->Evaluate(entry, 0.5f);
    set->GetTrack(t)->Evaluate(entry, 1e9f);
  }
  float m[16];
  if (scene.root.firstChild) scene.root.firstChild->EvaluateLocalMatrix(0.25f, m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    CTextReader reader(text);
    CXsiScene scene;
    SetAnimationLoadFlag(false);
    scene.ReadScene(reader);
    BuildAndCheck(scene);
    EvaluateSet(scene);
  }
  {
    // A fresh reader and scene start again from the beginning of the text, so nothing from the
    // full read carries over. The load flag is on only while reading and is cleared before the
    // tracks are evaluated.
    CTextReader reader(text);
    CXsiScene scene;
    SetAnimationLoadFlag(true);
    scene.ReadAnimationScene(reader);
    SetAnimationLoadFlag(false);
    EvaluateSet(scene);
  }
  return 0;
}
