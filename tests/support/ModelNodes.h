// Hand-made hierarchy nodes for the tests of model animation: a node appended to a model with its
// name, kind and child count, numbered by its place in the array.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "mesh/MeshModel.h"

namespace test_support {

inline void AddNode(CMeshModel& model, const char* name,
                    int32_t kind = sHierarchyNode::KIND_NULL, int32_t children = 0) {
  sHierarchyNode node;
  node.name = name;
  node.kind = kind;
  node.childCount = children;
  node.index = int32_t(model.nodes.size());
  model.nodes.push_back(std::move(node));
}

// A skinned model: a root with one tracked bone (publishing its matrix to attached) that moves
// every vertex by its whole weight, vertex i sitting at (i, 0, 0) in the bone's space.
inline void BuildOneBoneSkin(CMeshModel& model, int vertexCount, Matrix* attached) {
  model.kind = MESH_XSI_MODEL;
  AddNode(model, "root", sHierarchyNode::KIND_NULL, 1);
  AddNode(model, "bone", sHierarchyNode::KIND_TRACKED_BONE);
  model.nodes[1].attachedMatrix = attached;
  model.nodes[1].boneData = std::make_unique<sBoneData>();
  model.vertices.resize(size_t(vertexCount));
  for (int i = 0; i < vertexCount; ++i) {
    sBoneWeight w;
    w.vertex = i;
    w.position[0] = float(i);
    w.position[3] = 1;
    w.normal[1] = 1;
    model.nodes[1].boneData->weights.push_back(w);
  }
  model.BuildSkinTables();
}

}  // namespace test_support
