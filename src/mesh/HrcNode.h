// The Softimage model conversion: a Softimage model tree (what a ".hrc" model reader delivers)
// becomes a conversion tree of nodes with their transforms, vectors, per-corner records,
// triangles and materials, and from that the pieces of a mesh model. No ".hrc" reader exists:
// the tree is built in memory by whoever has one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/HierarchyNode.h"
#include "mesh/HrcCorner.h"
#include "mesh/xsi/PolygonTriangulator.h"
#include "world/math/MathTypes.h"

class CMeshMaterial;
class CMeshModel;

// ---- the Softimage model tree, as its reader delivers it ----

struct sSoftimageTexture {
  std::string fileName;
  float uRepeat = 1, vRepeat = 1;
  bool swapUV = false;
};

struct sSoftimageMaterial {
  bool hasTexture = false;
  sSoftimageTexture texture;
};

struct sSoftimagePolygon {
  int32_t material = 0;  // into the mesh's materials
  std::vector<sSoftimageCorner> corners;
};

struct sSoftimageMesh {
  std::vector<CVector3> positions;
  std::vector<sSoftimagePolygon> polygons;
  // Pairs of vertex indices, numbered from 1 as Softimage numbers them: entry 0 is no edge.
  std::vector<std::array<int32_t, 2>> edges;
  std::vector<sSoftimageMaterial> materials;
  bool hasDefaultTexture = false;
  sSoftimageTexture defaultTexture;
};

enum : int32_t {
  SOFTIMAGE_NULL = 0,
  SOFTIMAGE_PATCH = 1,
  SOFTIMAGE_FACE = 2,
  SOFTIMAGE_PMESH = 3,
  SOFTIMAGE_MESH = 4,
  SOFTIMAGE_JOINT = 5,
  SOFTIMAGE_SPLINE = 6,
  SOFTIMAGE_META_SYSTEM = 7,
  SOFTIMAGE_META_BALL = 8,
  SOFTIMAGE_NURBS_CURVE = 9,
  SOFTIMAGE_NURBS_CURVE_2 = 10,
};
// The skeleton type the conversion does not take.
constexpr int32_t kSkeletonTypeEskel = 9;

struct sSoftimageNode {
  int32_t type = SOFTIMAGE_NULL;
  std::string name;
  float scale[3] = {1, 1, 1};
  float rotation[3] = {0, 0, 0};  // radians
  float translation[3] = {0, 0, 0};
  int32_t skeletonType = 0;
  std::unique_ptr<sSoftimageNode> firstChild;
  std::unique_ptr<sSoftimageNode> nextSibling;
  std::unique_ptr<sSoftimageMesh> mesh;  // mesh nodes
};

// ---- the conversion tree ----

struct sHrcNode {
  sHrcNode();
  ~sHrcNode();
  sHrcNode(const sHrcNode&) = delete;
  sHrcNode& operator=(const sHrcNode&) = delete;

  // Fills the node and, recursively, its first child and its next siblings; 0, or -1 to abort
  // the whole conversion. unsupported, when given, counts the nodes of unsupported types.
  int Convert(const sSoftimageNode& source, int* unsupported = nullptr);
  // Corners, triangles, vectors and wire indices of a mesh node; -1 when the mesh cannot be
  // converted (a bad index, a polygon that cannot be triangulated).
  int ConvertMesh(const sSoftimageMesh& mesh);
  // Every corner of the material slot gets the material (an index into the node's materials);
  // with a texture, its coordinates are scaled by the texture's repeat counts, swapped first
  // when the texture says so.
  void AssignMaterial(int32_t slot, const sSoftimageTexture* texture, int32_t material);
  // translation x rotation z x rotation y x rotation x x scale.
  void ComputeLocalMatrix();
  // First vector and first vertex of every node in pre-order, from the running totals.
  void AssignOffsets(int32_t& vectorTotal, int32_t& vertexTotal);
  // world = parent x local, depth first; every corner normal turned by the world matrix's upper
  // 3 by 3 part and normalised (a zero normal becomes (1, 0, 0)).
  void ComputeWorldMatrices(const Matrix& parent);
  // The index of the material of that name in the node's list, appended when new.
  int32_t FindOrAppendMaterial(const char* materialName);
  const CMeshMaterial* MaterialAt(int32_t index) const;

  std::string name;
  float scale[4] = {1, 1, 1, 1};
  float rotation[3] = {0, 0, 0};
  float translation[4] = {0, 0, 0, 1};
  Matrix localMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix worldMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::unique_ptr<sHrcNode> nextSibling;
  std::unique_ptr<sHrcNode> firstChild;
  std::vector<Vector> vectors;       // w 1
  std::vector<sHrcCorner> corners;   // three per triangle
  std::vector<int32_t> wireIndices;  // pairs of the node's vectors
  std::vector<int32_t> triangles;    // three corner indices each
  CMeshMaterial* materials = nullptr;  // owned list
  std::unique_ptr<sBoneData> boneData;
  int32_t firstVector = 0;
  int32_t firstVertex = 0;
  int32_t materialSlotCount = 0;

 private:
  // The node and its subtree, without its next siblings.
  int ConvertOne(const sSoftimageNode& source, int* unsupported);
};

// The model builders: each walks the tree in pre-order and returns the count it built.
int32_t BuildHrcHierarchy(sHrcNode& root, CMeshModel& model);
int32_t BuildHrcVectors(const sHrcNode& root, CMeshModel& model);
int32_t BuildHrcVertices(const sHrcNode& root, CMeshModel& model);
// Also merges every node's materials by name into the root's list and sorts the triangles by
// material.
int32_t BuildHrcTriangles(sHrcNode& root, CMeshModel& model);
int32_t BuildHrcWireIndices(const sHrcNode& root, CMeshModel& model);
// The merged materials that have triangles, ascending by triangle end (after the triangles).
int32_t BuildHrcMaterials(sHrcNode& root, CMeshModel& model);
int32_t BuildHrcModelName(const sHrcNode& root, CMeshModel& model);

// Imports each material's texture through the texture manager in the category and renames the
// material after the imported file; a failed import raises MeshException ("Import texture %s
// for model %s").
void ImportMaterialTexture(CMeshMaterial& material, int category, const char* modelName);
void ImportMaterialTextures(CMeshMaterial* materials, int category, const char* modelName);

// The whole conversion in order: node conversion, offsets, world matrices, the builders and the
// texture import. The model is a hierarchical mesh (kind 2) afterwards; -1 (the model cleared)
// when the conversion was aborted.
int ConvertSoftimageModel(const sSoftimageNode& root, CMeshModel& model);
