// Models built in code for the mesh tests: a text-form model of two sub-objects and a skinned
// model, each with the parts its cache stores.
#pragma once

#include <cstdint>
#include <memory>

#include <string>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"
#include "mesh/SceneCache.h"

namespace mesh_fixtures {

// A template as its models see it, with settings a test sets directly.
class CTestModelOwner : public CModelOwner {
 public:
  explicit CTestModelOwner(std::string internalName) : name(std::move(internalName)) {}
  std::string GetOwnerFileName() const override { return name; }
  const char* GetOwnerInternalName() const override { return name.c_str(); }
  float GetModelScale() const override { return scale; }
  Vector GetModelPivot() const override { return pivot; }
  unsigned GetEnvironmentTexture() const override { return 0; }
  CMeshModel* GetMainModel() override { return nullptr; }
  bool LaysOutLightmaps() const override { return lightmaps; }

  std::string name;
  float scale = 1;
  Vector pivot{0, 0, 0, 1};
  bool lightmaps = true;
};

// A scene cache of the test's own, in place of the template manager's while it lives.
class CTestSceneCache {
 public:
  CTestSceneCache() : saved(gCurrentSceneCache) {
    current = &cache;
    gCurrentSceneCache = [] { return current; };
  }
  ~CTestSceneCache() {
    gCurrentSceneCache = saved;
    current = nullptr;
  }
  CTestSceneCache(const CTestSceneCache&) = delete;
  CTestSceneCache& operator=(const CTestSceneCache&) = delete;

  sSceneCache cache;

 private:
  static inline sSceneCache* current = nullptr;
  sSceneCache* (*saved)();
};

inline sMeshVertex Vertex(float x, float y, float z, int32_t vectorIndex = -1) {
  sMeshVertex v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.uv[0] = x / 10;
  v.uv[1] = y / 10;
  v.lightmapUV[0] = z / 10;
  v.lightmapUV[1] = 0.5f;
  v.normal[0] = 0;
  v.normal[1] = 1;
  v.normal[2] = 0;
  v.vectorIndex = vectorIndex;
  return v;
}

inline sHierarchyNode& AddNode(CMeshModel& model, const char* name, int32_t kind,
                               int32_t children) {
  model.nodes.emplace_back();
  sHierarchyNode& node = model.nodes.back();
  node.name = name;
  node.kind = kind;
  node.childCount = children;
  return node;
}

inline CMeshMaterial* AddMaterial(CMeshModel& model, const char* name, int32_t triangleEnd) {
  CMeshMaterial* material = new CMeshMaterial(name);
  material->triangleEnd = triangleEnd;
  model.AppendMaterial(material);
  return material;
}

// A text-form model of two sub-objects (four triangles, the second sub-object's first), with a
// mount node and a split node, two materials, vectors, wire indices and the shared edges.
inline void BuildTextModel(CMeshModel& model, uint32_t kind) {
  model.kind = kind;
  model.name = "raft";
  AddNode(model, "root", sHierarchyNode::KIND_NULL, 3);
  sHierarchyNode& deck = AddNode(model, "deck", sHierarchyNode::KIND_SUBOBJECT, 0);
  deck.vectorsFirst = 0;
  deck.vectorsEnd = 3;
  deck.verticesFirst = 0;
  deck.verticesLast = 3;
  deck.restMatrix.m[12] = 5;
  sHierarchyNode& mast = AddNode(model, "body_up", sHierarchyNode::KIND_SUBOBJECT, 0);
  mast.vectorsFirst = 3;
  mast.vectorsEnd = 5;
  mast.verticesFirst = 3;
  mast.verticesLast = 5;
  AddNode(model, "weap_mount_r", sHierarchyNode::KIND_NULL, 0);
  for (int i = 0; i < 5; ++i) model.restVectors.emplace_back(float(i), float(i * i), 1.0f, 1.0f);
  model.vectors = model.restVectors;
  for (int i = 0; i < 5; ++i) {
    const Vector& p = model.restVectors[size_t(i)];
    model.vertices.push_back(Vertex(p.x, p.y, p.z, i));
  }
  // The mast's triangles come first in the file; grouping puts the deck's first.
  model.triangles = {3, 4, 0, 0, 1, 2, 2, 1, 0, 4, 3, 2};
  model.wireIndices = {0, 1, 3, 4};
  AddMaterial(model, "planks.tga", 1)->textureType = 1;
  AddMaterial(model, "sail_alpha.tga", 4);
  model.BuildEdges();
  model.triangleWords[2] = 77;  // carried as it stands
}

// A skinned model: two triangles, a root with a bone that weights every vertex and a mount node.
inline void BuildSkinnedModel(CMeshModel& model) {
  model.kind = MESH_XSI_MODEL;
  model.name = "guard";
  for (int i = 0; i < 4; ++i) model.vertices.push_back(Vertex(float(i), 2.0f * i, 4.0f, -1));
  model.triangles = {0, 1, 2, 2, 1, 3};
  AddNode(model, "root", sHierarchyNode::KIND_NULL, 2);
  sHierarchyNode& bone = AddNode(model, "Body", sHierarchyNode::KIND_BONE, 0);
  bone.boneData = std::make_unique<sBoneData>();
  for (int i = 0; i < 4; ++i) {
    sBoneWeight weight;
    weight.vertex = i;
    weight.position[0] = float(i);
    weight.position[3] = 1;
    weight.normal[1] = 1;
    weight.extra = 9;
    bone.boneData->weights.push_back(weight);
  }
  bone.restMatrix.m[13] = 3;
  AddNode(model, "weap_mount_r", sHierarchyNode::KIND_NULL, 0);
  CMeshMaterial* skin = AddMaterial(model, "skin", 2);
  skin->fullbright = true;
  skin->obstacle = 3;
  skin->alphaTest = true;
  skin->shaderKind = 4;
  skin->hasStages = true;
  model.BuildEdges();
}

}  // namespace mesh_fixtures
