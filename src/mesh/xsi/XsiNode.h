// The model tree of a dotXSI scene: one node per SI_Model, with its transform (as a matrix and
// as scaling, rotation and translation), its base pose matrices for skinning, its curves, at most
// one mesh, its lights and a camera.
//
// The matrices here are sixteen floats stored row by row and used with row vectors: a point p
// maps to p x M, rows 0 to 2 are the scaled axes and row 3 the translation, and A x B applies A
// first. The memory order is that of the engine's column-vector matrices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mesh/xsi/XsiFCurve.h"

class CAnimationSet;
class CMeshMaterial;
class CTextReader;
class CXsiMesh;
class CXsiScene;
struct sHierarchyNode;
struct sMeshVertex;

// The angle constants of the transforms, in single precision.
constexpr float kXsiDegreesToRadians = 0.017453294f;
constexpr float kXsiRadiansToDegrees = 57.2957763671875f;

// a x b: the product that applies a first. out may be a or b.
void XsiMultiplyMatrices(float out[16], const float a[16], const float b[16]);
// v x m for a row vector of four components. out may be v.
void XsiTransformRow(float out[4], const float v[4], const float m[16]);
// The inverse as adjugate over determinant; a determinant below 1e-12 in magnitude divides by 1.
void XsiInvertMatrix(float out[16], const float m[16]);
// Scaling, then rotation about x, y and z (degrees), then translation.
void XsiComposeTransform(float out[16], const float scaling[4], const float rotation[4],
                         const float translation[4]);
// The scaling (z negative for a mirroring matrix) and the rotation in degrees of a matrix. A zero
// scaling leaves the ratios it would divide at 0.
void XsiDecomposeTransform(const float m[16], float scaling[4], float rotation[4]);

// A skin weight kept by a bone node.
struct sXsiEnvelopeWeight {
  int32_t vertexIndex = 0;
  float position[4] = {0, 0, 0, 0};  // weighted, in the bone's bind space
  float normal[4] = {0, 0, 0, 0};
};

// One SI_Envelope as read, kept until every mesh is built: the enveloped model, the bone, the
// weight count written and the (shape position, percent) entries the text held.
struct sXsiEnvelope {
  std::string enveloped;
  std::string bone;
  int32_t count = 0;
  std::vector<std::pair<int32_t, float>> entries;
};

// An SI_Light, kept as read.
class CXsiLight {
 public:
  virtual ~CXsiLight() = default;
  bool Read(CTextReader& reader);

  std::string name;
  int32_t type = 0;
  float values[14] = {};
  CXsiLight* next = nullptr;  // owned
};

// An SI_Camera, kept as read.
class CXsiCamera {
 public:
  virtual ~CXsiCamera() = default;
  bool Read(CTextReader& reader);

  std::string name;
  float values[10] = {};
};

// Reads one XSI_Action body after its keyword into a new action: its name and the SI_FCurve
// templates at any depth inside it. False when the text ends first.
bool XsiReadAction(CTextReader& reader, std::vector<sXsiAction>& actions);

class CXsiNode {
 public:
  // Models nest at most this deep; a deeper one is passed over as a block.
  static constexpr int kMaxDepth = 256;

  CXsiNode();
  // Destroys the children and the following siblings too.
  virtual ~CXsiNode();
  CXsiNode(const CXsiNode&) = delete;
  CXsiNode& operator=(const CXsiNode&) = delete;

  // Reads one SI_Model body after its keyword; false when the model carries a camera.
  bool ReadModel(CTextReader& reader, const CXsiScene& scene);
  // A new child read with ReadModel and appended last; a model with a camera is dropped (false).
  bool ReadChildModel(CTextReader& reader, const CXsiScene& scene);
  // Reads an SI_Light body after its keyword to the front of the node's lights.
  void ReadLight(CTextReader& reader);
  void MakeRoot() { SetName("Null-model"); }
  void SetName(const char* text) { name = text ? text : ""; }
  // This node, its subtree, then the following siblings and theirs: the first of that exact name.
  CXsiNode* Find(const char* text);
  // Puts newNode in the place of the first node below this one (depth first) whose name matches
  // with CompareModelNames, case counting, with the found node as newNode's only child. newNode
  // is owned by the tree once this returns true.
  bool InsertParentAbove(CXsiNode* newNode, const char* text);
  // The base pose made relative to the parent and its scene-space form and inverse (see the
  // version rule in the source); nothing for the root.
  void ComputeBasePoseMatrices(int32_t version);

  // Animation. Each walk covers this node, its subtree and its following siblings.
  //
  // Multiplies every key time: the curves, then the mesh's shape curve.
  void ScaleTimes(float factor);
  // The local matrix at a time: the static scaling, rotation and translation, each replaced by
  // its XYZ curve's value where a key lies at or after the time.
  void EvaluateLocalMatrix(float time, float out[16]) const;
  // Moves this node's children into its place (their transforms, base poses and curves made
  // relative to this node's parent) and deletes this node. False, with nothing changed, for the
  // root and for a node with a mesh, whose numbered vertices the model still counts on.
  bool Collapse();
  // One track for every node without a mesh and every mesh with key shapes.
  int32_t CountTracks() const;
  // The tracks in pre-order into the set (animation tracks) and its shape tracks.
  void BuildTracks(CAnimationSet& set) const;

  // Model building. Each walk covers this node, its subtree and its following siblings.
  //
  // Numbers the vertices and triangles in pre-order from this node's first ones and builds every
  // mesh (moved into scene space first in a version-300 file).
  void PrepareMeshes(const CXsiScene& scene);
  // Every node whose mesh is not enveloped gets one weight per vertex record, in place of any
  // weights it had.
  void BuildRigidEnvelopes();
  // The weights of one envelope into this bone for the enveloped node's built mesh.
  void ApplyEnvelope(const sXsiEnvelope& envelope, CXsiNode& enveloped);
  // The sum of count(node) over this node, its subtree and its following siblings.
  template <class Count>
  int32_t SumOverTree(Count count) const {
    int32_t sum = 0;
    for (const CXsiNode* node = this; node; node = node->nextSibling) {
      sum += count(*node);
      if (node->firstChild) sum += node->firstChild->SumOverTree(count);
    }
    return sum;
  }
  int32_t CountVertices() const;
  int32_t CountTriangles() const;
  int32_t CountNodes() const;
  int32_t CountMeshlessNodes() const;
  // The meshes' vertex records and triangles (with the first vertex added) into model arrays of
  // the counted sizes.
  void CopyVertices(sMeshVertex* vertices, int32_t vertexCount) const;
  void CopyTriangles(int32_t* triangles, int32_t triangleCount) const;
  // Adds every weight's position, moved by the bind pose accumulated down the tree from parent,
  // to its vertex; rigid meshes put their records back as stored.
  void AccumulateBindPose(const float parent[16], sMeshVertex* vertices,
                          int32_t vertexCount) const;
  // The hierarchy entries in pre-order from next; the entry after the last one filled.
  int32_t FillHierarchy(sHierarchyNode* nodes, int32_t next, int32_t count) const;
  // The materials of the meshes' lists in build order, appended after *last.
  void CollectMaterials(const CXsiScene& scene, CMeshMaterial*& first, CMeshMaterial*& last,
                        int32_t& count) const;

  float mGlobalBasePose[16];
  std::string name;
  float mBasePose[16];
  std::vector<sXsiEnvelopeWeight> weights;
  float mTransform[16];
  float translation[4] = {0, 0, 0, 1};
  float rotation[4] = {0, 0, 0, 1};  // degrees
  float scaling[4] = {1, 1, 1, 1};
  CXsiFCurveSet curves;
  // The actions read inside this model, handed to the models they animate once the tree is read.
  std::vector<sXsiAction> actions;
  CXsiNode* parent = nullptr;
  CXsiNode* firstChild = nullptr;   // owned
  CXsiNode* nextSibling = nullptr;  // owned
  std::unique_ptr<CXsiMesh> mesh;
  CXsiLight* lights = nullptr;  // owned list, newest first
  std::unique_ptr<CXsiCamera> camera;
  float mInverseGlobalBasePose[16];
  int32_t firstVertex = 0;
  int32_t firstTriangle = 0;
  uint8_t visible = 0;  // from SI_Visibility

 private:
  int Depth() const;
  void InsertChildSorted(CXsiNode* child);
  void AppendChild(CXsiNode* child);
  void ReadTransformTemplate(CTextReader& reader, int32_t version, bool& basePoseGiven);
};
