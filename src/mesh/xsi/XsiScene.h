// A whole dotXSI scene: the header's version, the SI_Scene timing, the material library, the
// model tree below a root named "Null-model", the actions whose curves animate its models and
// the envelopes that bind meshes to bones, in whatever order the file gives them. Once
// read, the game's body rules have been applied to the tree and the scene builds what a skinned
// mesh model takes (one vertex array in bind pose, one triangle array, the hierarchy with its
// skin weights and the material list) or an animation set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/xsi/XsiNode.h"

class CAnimationSet;
class CMeshMaterial;
class CTextReader;
class CXsiMesh;
struct sHierarchyNode;
struct sMeshVertex;

// One SI_Material of the library: only the name and the texture file name serve the model.
class CXsiLibraryMaterial {
 public:
  virtual ~CXsiLibraryMaterial() = default;
  // Reads an SI_Material body after its keyword.
  bool Read(CTextReader& reader);

  float ambient[4] = {0, 0, 0, 1};
  float diffuse[4] = {0, 0, 0, 1};
  float specular[4] = {0, 0, 0, 1};
  float power = 0;
  float emissive[4] = {0, 0, 0, 1};
  int32_t shadingModel = 0;
  std::string textureFileName;
  std::string name;
};

class CXsiScene {
 public:
  // The version whose base poses are given in scene space and whose models hold one-axis curves.
  static constexpr int32_t kSceneSpaceBasePoseVersion = 300;

  CXsiScene();
  virtual ~CXsiScene() = default;
  CXsiScene(const CXsiScene&) = delete;
  CXsiScene& operator=(const CXsiScene&) = delete;

  // Reads a scene file (animation only while the module's flag is set); false when the file
  // cannot be opened or the read refuses it.
  bool Load(const char* path, bool requireGeometry = true);
  // The whole scene, meshes and envelopes included; a scene that ends early keeps what it has
  // read. False, with an error line, for a text without SI_Scene, without models, or whose
  // models hold no triangles, unless the geometry is not required (an animation's scene, whose
  // tree alone makes its tracks).
  bool ReadScene(CTextReader& reader, bool requireGeometry = true);
  // The header, the timing and the model tree without meshes, envelopes or library; true.
  bool ReadAnimationScene(CTextReader& reader);
  // An animation set of the tree's tracks, named after the scene, in state 2.
  std::unique_ptr<CAnimationSet> BuildAnimationSet() const;

  // The first mesh of exactly that name in pre-order, or null.
  CXsiMesh* FindMesh(const char* meshName);
  // The first library material whose name matches by model name (case counting), or null.
  const CXsiLibraryMaterial* FindLibraryMaterial(const std::string& materialName) const;
  // "Body" above the first node matching "body_up", "Legs" above the first matching
  // "body_down".
  void InsertBodyGroups();
  // Collapses the old rig's extra nodes and gives the old body nodes the current names.
  void ApplyBodyNodeRules();
  // Prints the name after every SI_Mesh of a file, then the time the scan took.
  static void ScanMeshNames(const char* path);

  // What the model builder takes after a full read, in this order. Each answers its count.
  int32_t BuildVertices(std::vector<sMeshVertex>& vertices) const;
  int32_t BuildTriangles(std::vector<int32_t>& triangles) const;
  int32_t BuildHierarchy(std::vector<sHierarchyNode>& nodes) const;
  // The materials as a list the caller owns (null for none), in triangle order.
  int32_t BuildMaterials(CMeshMaterial*& first) const;

  std::string name;
  bool timingInFrames = false;
  float start = 0;
  float end = 0;
  float frameRate = 0;
  std::vector<CXsiLibraryMaterial> libraryMaterials;
  CXsiNode root;
  std::vector<sXsiEnvelope> envelopes;  // as read, until the meshes are built
  int32_t version = 0;  // from the header line ("xsi 0300" is 300)

 private:
  bool ReadHeader(CTextReader& reader);
  void ReadLibrary(CTextReader& reader);
  // The envelopes of an SI_EnvelopeList into the scene's list.
  void ReadEnvelopeList(CTextReader& reader);
  // The templates after the header to the end of the text, in any order: models, lights and
  // actions, and for a full read the material library and envelope lists. Whether any model
  // was there.
  bool ReadTopLevel(CTextReader& reader, bool animationOnly);
  // The curves of the tree's actions to the models they name, as XYZ curves.
  void HandOutActions();
  // The envelopes read into their bones; the meshes must be built.
  void ApplyEnvelopes();
  // Key times from frames to seconds when the timing is in frames.
  void ScaleFrameTimes();
};

// While set, scenes are read for their animation only: meshes stay empty and their templates
// are passed over. Main thread only.
void SetAnimationLoadFlag(bool flag);
bool GetAnimationLoadFlag();
// The version of the last scene header read.
int32_t GetXsiFileVersion();

// Reads a dotXSI scene and builds the animation set of its model tree (named after the scene),
// with or without meshes; false when the file cannot be opened.
bool LoadXsiAnimationSet(const char* path, std::unique_ptr<CAnimationSet>& set);
