// dotXSI models are text from outside: any bytes read as a sequence of SI_Model templates
// (meshes, shapes, lists and key shapes included) must finish without a fault, a hang or an
// index outside its array, and what the build makes must only point inside what it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Recurses into the children before looking at the node's own mesh, so a node without a mesh still
// has its whole subtree checked.
void BuildAndCheck(CXsiNode& node, const CXsiScene& scene) {
  for (CXsiNode* child = node.firstChild; child; child = child->nextSibling) {
    Check(child->parent == &node);
    BuildAndCheck(*child, scene);
  }
  if (!node.mesh) return;
  CXsiMesh& mesh = *node.mesh;
  // Has to run before the counts are taken: every index below is held against the vertex count
  // read after this build.
  mesh.BuildVertices(scene);
  const int32_t vertexCount = mesh.VertexCount();
  Check(mesh.triangles.size() % 3 == 0);
  for (int32_t index : mesh.triangles) Check(index >= 0 && index < vertexCount);
  Check(mesh.sourcePositionIndex.size() == size_t(vertexCount));
  for (int32_t source : mesh.sourcePositionIndex)
    Check(source >= 0 && source < mesh.shape.PositionCount());
  for (const CXsiShape& key : mesh.shapeAnimation.keyShapes)
    Check(key.PositionCount() == vertexCount);
  // Sized to exactly the vertex count, so a copy that writes one vertex too many leaves the
  // buffer; with no vertices the expected byte count is 0.
  std::vector<sMeshVertex> copy(static_cast<size_t>(vertexCount));
  Check(mesh.CopyVertices(copy.data()) == copy.size() * sizeof(sMeshVertex));
  std::vector<sMeshVertex> shapeCopy(static_cast<size_t>(mesh.shape.PositionCount()));
  mesh.shape.CopyToVertices(shapeCopy.data());
  // Compares neighbours only: three lists give the pairs 0-1 and 1-2, while none or one gives no
  // call.
  for (size_t i = 1; i < mesh.lists.size(); ++i)
    CompareListTextures(*mesh.lists[i - 1], *mesh.lists[i], scene);
  mesh.Transform(node.mTransform);
  CXsiShapeAnimTrack track(node.name.c_str());
  track.InitFromNode(node);
  sAnimPoseEntry entry;
  track.Evaluate(entry, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string text(reinterpret_cast<const char*>(data), size);
  CXsiScene scene;
  // The first byte does double duty as text and as switches: 'S' (0x53) has bits 0 and 1 set,
  // giving the base pose version and animation loading; '0' (0x30) gives 350 without it.
  const uint8_t flags = size > 0 ? data[0] : 0;
  scene.version = flags & 1 ? CXsiScene::kSceneSpaceBasePoseVersion : 350;
  for (const char* name : {"a", "b", "c"}) {
    scene.libraryMaterials.emplace_back();
    scene.libraryMaterials.back().name = name;
    scene.libraryMaterials.back().textureFileName = name[0] == 'c' ? "" : std::string(name) + ".pic";
  }
  SetAnimationLoadFlag(flags & 2);

  CTextReader reader(text);
  CXsiNode root;
  root.MakeRoot();
  while (XsiSkipToToken(reader, "SI_Model")) root.ReadChildModel(reader, scene);
  SetAnimationLoadFlag(false);

  BuildAndCheck(root, scene);
  if (root.firstChild) {
    // Copied before the insertion rearranges the tree. The group is deleted here only when the
    // insertion is refused; otherwise it stays with the tree.
    const std::string name = root.firstChild->name;
    Check(root.Find(name.c_str()) != nullptr);
    CXsiNode* group = new CXsiNode;
    group->SetName("Body");
    if (!root.InsertParentAbove(group, name.c_str())) delete group;
  }
  return 0;
}
