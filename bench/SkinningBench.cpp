// Skinning in its two variants, in one run so that they compare: 10,000 vertices with one and
// with four influences each (vertices per second), and the bone matrices of a 60-bone skeleton.
#include <benchmark/benchmark.h>

#include <vector>

#include "mesh/animation/AnimPose.h"
#include "mesh/MeshModel.h"
#include "mesh/Skinning.h"

namespace {

const int kVertices = 10000;
const int kBones = 60;

Matrix Turned(int i) {
  const float c = 0.8f, s = 0.6f;
  return Matrix{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, float(i), 1, 2, 1};
}

// A model of kVertices vertices with `influences` influences each over kBones bones.
void MakeSkin(CMeshModel& model, int influences) {
  model.vertices.resize(kVertices);
  model.boneMatrices.resize(kBones);
  for (int b = 0; b < kBones; ++b) model.boneMatrices[size_t(b)] = Turned(b);
  for (int v = 0; v < kVertices; ++v) {
    model.vertexFirstInfluence.push_back(int32_t(model.influenceBones.size()));
    model.vertexInfluenceCount.push_back(influences);
    for (int k = 0; k < influences; ++k) {
      model.influenceBones.push_back((v + k * 7) % kBones);
      const float w = 1.0f / float(influences);
      model.influencePositions.push_back(Vector(float(v % 13) * w, 1 * w, 2 * w, w));
      model.influenceNormals.push_back(Vector(0, 1, 0, 0));
    }
  }
  model.influenceCount = int32_t(model.influenceBones.size());
}

void BM_SkinVertices(benchmark::State& state) {
  CMeshModel model;
  MakeSkin(model, int(state.range(0)));
  std::vector<float> positions(size_t(kVertices) * 4), normals(size_t(kVertices) * 4);
  const bool vector = state.range(1) != 0;
  for (auto _ : state) {
    if (vector) {
      SkinVerticesSSE(model, 4, positions.data(), normals.data(), true);
    } else {
      SkinVerticesFPU(model, 4, positions.data(), normals.data(), true);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
  state.SetLabel(vector ? "sse" : "plain");
}
BENCHMARK(BM_SkinVertices)->ArgNames({"influences", "sse"})->ArgsProduct({{1, 4}, {0, 1}});

void BM_UpdateBoneMatrices(benchmark::State& state) {
  // 60 bones under one root, each with a rest matrix of its own.
  CMeshModel model;
  model.nodes.resize(kBones + 1);
  model.nodes[0].childCount = kBones;
  for (int i = 1; i <= kBones; ++i) {
    model.nodes[size_t(i)].kind = sHierarchyNode::KIND_BONE;
    model.nodes[size_t(i)].restMatrix = Turned(i);
  }
  AssignHierarchyIndices(model.nodes.data(), kBones + 1);
  model.boneMatrices.resize(kBones);
  sAnimPose pose(kBones + 1);
  pose.valid = 1;
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const bool vector = state.range(0) != 0;
  for (auto _ : state) {
    int32_t bones = 0;
    if (vector) {
      UpdateBoneMatricesSSE(&model.nodes[0], bones, identity, &pose, nullptr, model);
    } else {
      UpdateBoneMatricesFPU(&model.nodes[0], bones, identity, &pose, nullptr, model);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBones);
  state.SetLabel(vector ? "sse" : "plain");
}
BENCHMARK(BM_UpdateBoneMatrices)->ArgName("sse")->Arg(0)->Arg(1);

}  // namespace
