// What a skinned mesh model takes from a read dotXSI scene: the meshes' vertices and triangles
// numbered into one model-wide range (pre-order: a node's own mesh, its descendants, then its
// next sibling), skin weights for the rigid meshes, the vertex array in bind pose, the triangle
// array, the hierarchy with its weights and the material list.
#include <cstring>

#include "core/Console.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshMaterial.h"
#include "mesh/TransformFunctions.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "mesh/xsi/XsiTokens.h"
#include "render/MeshVertex.h"

namespace {

// The root of the tree has no parent, so the bind pose walk starts from this matrix and the root's
// own base pose passes through unchanged.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A valid envelope names each position once; one naming positions again may add this many
// times the mesh's records before the rest of it is passed over, so a short text cannot claim
// an unbounded number of weights.
constexpr size_t kEnvelopeRepeats = 4;

// Whether a node's run of records fits an array of total entries. The sum is taken in 64 bits
// because first + count could overflow an int32_t and pass as a small number. With a total of 15,
// first 10 and count 5 fit exactly (the last index is 14), while first 11 does not. An empty run
// at the very end also fits.
bool Inside(int32_t first, int32_t count, int32_t total) {
  return first >= 0 && count >= 0 && int64_t(first) + count <= int64_t(total);
}

}  // namespace

// Builds every mesh of the sibling chain and its subtrees, handing each node its start in the
// model-wide range. The caller sets the starts of the node it calls this on; the others are
// derived. With firstVertex 100, an own mesh of 20 vertices and 30 more in the descendants, the
// first child starts at 120 and the next sibling at 150. ApplyEnvelope, BuildRigidEnvelopes and
// the copy methods rely on these starts.
void CXsiNode::PrepareMeshes(const CXsiScene& scene) {
  for (CXsiNode* node = this; node; node = node->nextSibling) {
    int32_t vertices = 0, triangles = 0;
    if (node->mesh) {
      // Only this version has its mesh moved by the node's global base pose, and the move comes
      // before the vertex records are built and counted.
      if (scene.version == CXsiScene::kSceneSpaceBasePoseVersion)
        node->mesh->Transform(node->mGlobalBasePose);
      node->mesh->BuildVertices(scene);
      vertices = node->mesh->VertexCount();
      triangles = node->mesh->TriangleCount();
    }
    if (node->firstChild) {
      node->firstChild->firstVertex = node->firstVertex + vertices;
      node->firstChild->firstTriangle = node->firstTriangle + triangles;
      // The child's start must be set before this call, which passes it on down, and the
      // descendants can be counted only after it, once their meshes are built.
      node->firstChild->PrepareMeshes(scene);
      vertices += node->firstChild->CountVertices();
      triangles += node->firstChild->CountTriangles();
    }
    if (node->nextSibling) {
      node->nextSibling->firstVertex = node->firstVertex + vertices;
      node->nextSibling->firstTriangle = node->firstTriangle + triangles;
    }
  }
}

// Gives each mesh that no envelope claimed one weight per vertex record on its own node, so it
// follows that node as if bound to a single bone. It must run after the envelopes are applied,
// since they set the enveloped flag tested here, and after PrepareMeshes, which supplies
// firstVertex and the records.
void CXsiNode::BuildRigidEnvelopes() {
  for (CXsiNode* node = this; node; node = node->nextSibling) {
    if (node->mesh && !node->mesh->enveloped) {
      node->weights.clear();
      const std::vector<sMeshVertex>& records = node->mesh->vertices;
      node->weights.resize(records.size());
      for (size_t i = 0; i < records.size(); ++i) {
        sXsiEnvelopeWeight& weight = node->weights[i];
        weight.vertexIndex = node->firstVertex + int32_t(i);
        XsiTransformRow(weight.position, records[i].position, node->mGlobalBasePose);
        const float normal[4] = {records[i].normal[0], records[i].normal[1],
                                 records[i].normal[2], 1};
        XsiTransformRow(weight.normal, normal, node->mGlobalBasePose);
      }
    }
    if (node->firstChild) node->firstChild->BuildRigidEnvelopes();
  }
}

// Called on the bone, with the node whose mesh it moves as the argument. Each entry names a
// position of the shape, and every vertex record made from that position gets its own weight,
// because one position can serve several records. The weight holds the position scaled by its
// share and taken into the bone's space, so the shares of all bones can simply be added up later.
// The mesh must already be built and numbered.
void CXsiNode::ApplyEnvelope(const sXsiEnvelope& envelope, CXsiNode& enveloped) {
  if (envelope.count == 0 || !enveloped.mesh) return;
  CXsiMesh& mesh = *enveloped.mesh;
  const size_t records = mesh.vertices.size();
  weights.reserve(weights.size() + records);
  // Set before the entries are looked at, so a mesh whose entries are all passed over still counts
  // as enveloped and gets no rigid weights.
  mesh.enveloped = 1;
  // The allowance starts from what the bone already holds, so weights from other meshes do not use
  // it up. A mesh of 100 records lets this envelope add at most 400.
  const size_t limit = weights.size() + kEnvelopeRepeats * records;
  bool warned = false;
  for (const auto& [index, percent] : envelope.entries) {
    if (percent == 0) continue;
    // A position the shape lacks moves no vertex.
    if (index < 0 || index >= mesh.shape.PositionCount()) continue;
    // Percent to a fraction: 25 gives 0.25, and the position (4, 8, 0, 1) becomes (1, 2, 0, 0.25)
    // before the transform. The fourth component is scaled too, so the matrix's translation counts
    // by the same share.
    const float w = percent * 0.01f;
    const float* source = &mesh.shape.positions[size_t(index) * 4];
    const float position[4] = {w * source[0], w * source[1], w * source[2], w * source[3]};
    for (size_t j = 0; j < records && j < mesh.sourcePositionIndex.size(); ++j) {
      if (mesh.sourcePositionIndex[j] != index) continue;
      if (weights.size() >= limit) {
        if (!warned) {
          CConsole::print(1, "xsi reader: the envelope of %s on %s names its positions more "
                          "than %zu times; the rest of it is passed over",
                          enveloped.name.c_str(), name.c_str(), kEnvelopeRepeats);
          warned = true;
        }
        // This leaves only the inner loop. Later entries still come round, but each of them meets
        // the same limit at its first matching record, and the flag keeps the message to one.
        break;
      }
      sXsiEnvelopeWeight weight;
      weight.vertexIndex = enveloped.firstVertex + int32_t(j);
      XsiTransformRow(weight.position, position, mInverseGlobalBasePose);
      const float* n = mesh.vertices[j].normal;
      const float normal[4] = {w * n[0], w * n[1], w * n[2], 0};
      XsiTransformRow(weight.normal, normal, mInverseGlobalBasePose);
      weights.push_back(weight);
    }
  }
}

int32_t CXsiNode::CountVertices() const {
  return SumOverTree([](const CXsiNode& node) { return node.mesh ? node.mesh->VertexCount() : 0; });
}

int32_t CXsiNode::CountTriangles() const {
  return SumOverTree(
      [](const CXsiNode& node) { return node.mesh ? node.mesh->TriangleCount() : 0; });
}

int32_t CXsiNode::CountNodes() const {
  return SumOverTree([](const CXsiNode&) { return 1; });
}

int32_t CXsiNode::CountMeshlessNodes() const {
  return SumOverTree([](const CXsiNode& node) { return node.mesh ? 0 : 1; });
}

// The range test skips a mesh whose numbers do not fit the array, so one bad node costs its own
// records and the rest of the tree is still copied.
void CXsiNode::CopyVertices(sMeshVertex* vertices, int32_t vertexCount) const {
  for (const CXsiNode* node = this; node; node = node->nextSibling) {
    if (node->mesh && Inside(node->firstVertex, node->mesh->VertexCount(), vertexCount))
      node->mesh->CopyVertices(vertices + node->firstVertex);
    if (node->firstChild) node->firstChild->CopyVertices(vertices, vertexCount);
  }
}

// A mesh numbers its corners from 0, so each index is shifted by the node's firstVertex: local
// index 2 in a mesh starting at vertex 120 becomes 122. The output offset is in indices, three per
// triangle, so firstTriangle 5 writes from slot 15.
void CXsiNode::CopyTriangles(int32_t* triangles, int32_t triangleCount) const {
  for (const CXsiNode* node = this; node; node = node->nextSibling) {
    if (node->mesh && Inside(node->firstTriangle, node->mesh->TriangleCount(), triangleCount)) {
      const std::vector<int32_t>& own = node->mesh->triangles;
      int32_t* out = triangles + size_t(node->firstTriangle) * 3;
      for (size_t i = 0; i < own.size(); ++i) out[i] = own[i] + node->firstVertex;
    }
    if (node->firstChild) node->firstChild->CopyTriangles(triangles, triangleCount);
  }
}

// Chains the local base poses down from the root and adds every weight, moved by its bone's global
// matrix, to the vertex it names. A vertex shared by two bones gets its place from the sum of both
// parts, so the positions must be zeroed before the walk, as BuildVertices does.
void CXsiNode::AccumulateBindPose(const float parentMatrix[16], sMeshVertex* vertices,
                                  int32_t vertexCount) const {
  for (const CXsiNode* node = this; node; node = node->nextSibling) {
    float global[16];
    XsiMultiplyMatrices(global, node->mBasePose, parentMatrix);
    if (node->firstChild) node->firstChild->AccumulateBindPose(global, vertices, vertexCount);
    if (node->mesh && !node->mesh->enveloped) {
      // A rigid mesh keeps its records as stored.
      if (Inside(node->firstVertex, node->mesh->VertexCount(), vertexCount))
        node->mesh->CopyVertices(vertices + node->firstVertex);
      // The node's weights are left out here: the copied records already hold the full positions,
      // and adding the weights would count them twice.
      continue;
    }
    for (const sXsiEnvelopeWeight& weight : node->weights) {
      if (weight.vertexIndex < 0 || weight.vertexIndex >= vertexCount) continue;
      float moved[4];
      XsiTransformRow(moved, weight.position, global);
      float* position = vertices[weight.vertexIndex].position;
      for (int j = 0; j < 4; ++j) position[j] += moved[j];
    }
  }
}

// Writes the nodes in pre-order and returns the next free slot, which the recursion hands back so
// that a sibling lands after all descendants. A node A with child B and sibling C fills slots 0, 1
// and 2. Each entry stores only the number of its direct children, so the order of the array
// carries the shape of the tree.
int32_t CXsiNode::FillHierarchy(sHierarchyNode* nodes, int32_t next, int32_t count) const {
  for (const CXsiNode* node = this; node && next < count; node = node->nextSibling) {
    sHierarchyNode& entry = nodes[next++];
    entry.Init();
    entry.name = node->name;
    std::memcpy(static_cast<void*>(&entry.restMatrix), node->mBasePose, sizeof node->mBasePose);
    for (const CXsiNode* child = node->firstChild; child; child = child->nextSibling)
      ++entry.childCount;
    // Weights decide before the mesh does: a node with a rigid mesh has them from
    // BuildRigidEnvelopes and so becomes a bone. A mesh node is a subobject only when it holds no
    // weights.
    if (!node->weights.empty()) {
      entry.kind = sHierarchyNode::KIND_BONE;
      entry.boneData = std::make_unique<sBoneData>();
      entry.boneData->weights.resize(node->weights.size());
      for (size_t i = 0; i < node->weights.size(); ++i) {
        const sXsiEnvelopeWeight& from = node->weights[i];
        sBoneWeight& to = entry.boneData->weights[i];
        to.vertex = from.vertexIndex;
        std::memcpy(to.position, from.position, sizeof to.position);
        std::memcpy(to.normal, from.normal, sizeof to.normal);
        to.extra = from.normal[3];
      }
    } else {
      entry.kind = node->mesh ? sHierarchyNode::KIND_SUBOBJECT : sHierarchyNode::KIND_NULL;
    }
    if (node->firstChild) next = node->firstChild->FillHierarchy(nodes, next, count);
  }
  return next;
}

// Appends one material for each run of neighbouring lists that share a texture. triangleEnd is one
// past the run's last triangle in the whole model: for firstTriangle 10 and lists of 4, 6 and 5
// triangles with textures a, a, b, the first material ends at 14, then 20, and the second at 25.
// Runs do not cross from one mesh to the next, as previous starts empty for each node.
void CXsiNode::CollectMaterials(const CXsiScene& scene, CMeshMaterial*& first,
                                CMeshMaterial*& last, int32_t& count) const {
  for (const CXsiNode* node = this; node; node = node->nextSibling) {
    if (node->mesh) {
      const CXsiMesh& mesh = *node->mesh;
      CMeshMaterial* previous = nullptr;
      const std::string* previousTexture = nullptr;
      int32_t triangles = 0;
      for (int32_t order : mesh.listOrder) {
        if (order < 0 || size_t(order) >= mesh.lists.size()) continue;
        const CXsiPrimitiveList& list = *mesh.lists[size_t(order)];
        triangles += list.TriangleCount();
        const std::string& texture = ListTextureName(list, scene);
        if (previous && *previousTexture == texture) {
          previous->triangleEnd += list.TriangleCount();
        } else {
          // The material carries the name of the run's first list for now; BuildMaterials needs it
          // to find the texture in the library.
          CMeshMaterial* material = new CMeshMaterial(list.materialName.c_str());
          material->triangleEnd = node->firstTriangle + triangles;
          if (last) {
            last->next = material;
          } else {
            first = material;
          }
          last = material;
          ++count;
          previous = material;
        }
        previousTexture = &texture;
      }
    }
    if (node->firstChild) node->firstChild->CollectMaterials(scene, first, last, count);
  }
}

// The first copy fills the fields besides the position, such as the normals. The positions are
// then cleared because the bind pose adds weighted parts to them, while rigid meshes get their
// whole records copied in again during that walk.
int32_t CXsiScene::BuildVertices(std::vector<sMeshVertex>& vertices) const {
  const int32_t count = root.CountVertices();
  vertices.assign(size_t(count), sMeshVertex());
  root.CopyVertices(vertices.data(), count);
  for (sMeshVertex& vertex : vertices) {
    vertex.position[0] = vertex.position[1] = vertex.position[2] = 0;
    vertex.position[3] = 1;
  }
  root.AccumulateBindPose(kIdentity, vertices.data(), count);
  return count;
}

int32_t CXsiScene::BuildTriangles(std::vector<int32_t>& triangles) const {
  const int32_t count = root.CountTriangles();
  triangles.assign(size_t(count) * 3, 0);
  root.CopyTriangles(triangles.data(), count);
  return count;
}

// The array gets its full size before the fill, because FillHierarchy writes by slot and stops at
// count. AssignHierarchyIndices runs last, on the finished entries.
int32_t CXsiScene::BuildHierarchy(std::vector<sHierarchyNode>& nodes) const {
  const int32_t count = root.CountNodes();
  nodes.clear();
  nodes.resize(size_t(count));
  root.FillHierarchy(nodes.data(), 0, count);
  AssignHierarchyIndices(nodes.data(), count);
  return count;
}

int32_t CXsiScene::BuildMaterials(CMeshMaterial*& first) const {
  first = nullptr;
  CMeshMaterial* last = nullptr;
  int32_t count = 0;
  root.CollectMaterials(*this, first, last, count);
  // Each name is looked up in the library and then replaced by the texture file found there, so
  // the lookup must precede the assignment. A material missing from the library, or one without a
  // texture, gets the placeholder name.
  for (CMeshMaterial* material = first; material; material = material->next) {
    const CXsiLibraryMaterial* library = FindLibraryMaterial(material->name);
    material->name = library && !library->textureFileName.empty() ? library->textureFileName
                                                                    : "dummy.pic";
  }
  return count;
}
