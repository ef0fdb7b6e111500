// Hand-made hierarchy nodes for the tests of model animation: a node appended to a model with its
// name, kind and child count, numbered by its place in the array.
#pragma once

#include <cstdint>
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

}  // namespace test_support
