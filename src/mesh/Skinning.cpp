/*
 * Turns a pose into bone matrices and then into deformed vertices. The model's boneMatrices are
 * the hand-over between the two passes: the node walk fills them and the vertex pass reads them,
 * so the walk has to run first for a new pose to show. The plain and SSE variants share one walk
 * and one vertex loop, and differ in the matrix product and in the lambdas that accumulate and
 * store. The vertex loop also adds to gSkinningStats until ResetSkinningStats clears the counts.
 * ComputeBounds stands apart and reads no bone matrix.
 */
#include "mesh/Skinning.h"

#include <immintrin.h>

#include <algorithm>
#include <cfloat>

#include "mesh/animation/AnimPose.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"
#include "properties/EngineFeel.h"

sSkinningStats gSkinningStats;

// Leaves vectorVariant alone, so it still tells which variant ran last after the counts are
// cleared.
void ResetSkinningStats() {
  gSkinningStats.unused = 0;
  gSkinningStats.singleInfluence = 0;
  gSkinningStats.multiInfluence = 0;
}

// Without settings the SSE code is chosen.
bool UseSSESkinning() { return !gEngineFeel || gEngineFeel->Use_SSE_extension; }

bool SkinNormals() { return !gEngineFeel || gEngineFeel->Skeletal_normals_animation; }

// ---------------------------------------------------------------------------------------------
// Bone matrices

namespace {

// kVector is fixed at compile time and selects the matrix product. The visitor returns the node's
// world matrix, which becomes the parent matrix of its children.
template <bool kVector>
const sHierarchyNode* WalkBones(const sHierarchyNode* node, int32_t& boneCounter,
                                const Matrix& parent, const sAnimPose* pose,
                                const Vector* nodeScales, CMeshModel& model) {
  // An invalid pose counts as no pose, which leaves the nodes at their rest matrices.
  const sAnimPose* usedPose = pose && pose->valid ? pose : nullptr;
  auto visit = [&](const sHierarchyNode& n, const Matrix& parentWorld) {
    Matrix local, world;
    n.GetLocalMatrix(local, usedPose, nodeScales);
    if (kVector) {
      world.Mult_SSE(parentWorld, local);
    } else {
      world.Mult(parentWorld, local);
    }
    if (n.kind == sHierarchyNode::KIND_BONE || n.kind == sHierarchyNode::KIND_TRACKED_BONE) {
      // The counter advances even when there is no slot for the matrix, so numbering follows the
      // tree and not the array: counting from 0 with two slots and three bones, the third is not
      // stored and the counter still ends at 3. Influence tables refer to bones by this number, so
      // reordering the nodes would bind vertices to other bones.
      if (boneCounter >= 0 && size_t(boneCounter) < model.boneMatrices.size())
        model.boneMatrices[size_t(boneCounter)] = world;
      ++boneCounter;
      if (n.kind == sHierarchyNode::KIND_TRACKED_BONE && n.attachedMatrix) *n.attachedMatrix = world;
    }
    return world;
  };
  const sHierarchyNode* end = model.nodes.data() + model.nodes.size();
  // A start outside the node array visits nothing and leaves the counter unchanged.
  if (node < model.nodes.data() || node >= end) return end;
  bool whole = true;
  return WalkHierarchy(node, end, parent, visit, &whole);
}

}  // namespace

const sHierarchyNode* UpdateBoneMatrices(const sHierarchyNode* node, int32_t& boneCounter,
                                         const Matrix& parent, const sAnimPose* pose,
                                         const Vector* nodeScales, CMeshModel& model) {
  return UseSSESkinning() ? UpdateBoneMatricesSSE(node, boneCounter, parent, pose, nodeScales, model)
                          : UpdateBoneMatricesFPU(node, boneCounter, parent, pose, nodeScales, model);
}

const sHierarchyNode* UpdateBoneMatricesFPU(const sHierarchyNode* node, int32_t& boneCounter,
                                            const Matrix& parent, const sAnimPose* pose,
                                            const Vector* nodeScales, CMeshModel& model) {
  return WalkBones<false>(node, boneCounter, parent, pose, nodeScales, model);
}

const sHierarchyNode* UpdateBoneMatricesSSE(const sHierarchyNode* node, int32_t& boneCounter,
                                            const Matrix& parent, const sAnimPose* pose,
                                            const Vector* nodeScales, CMeshModel& model) {
  return WalkBones<true>(node, boneCounter, parent, pose, nodeScales, model);
}

// ---------------------------------------------------------------------------------------------
// Vertices

namespace {

// The influences of vertex i that the tables really hold: a count or bone number the tables do
// not cover is left out.
struct sInfluenceRange {
  int32_t first = 0;
  int32_t count = 0;
};

sInfluenceRange Influences(const CMeshModel& model, size_t i) {
  sInfluenceRange range;
  if (i >= model.vertexFirstInfluence.size() || i >= model.vertexInfluenceCount.size()) return range;
  const int64_t first = model.vertexFirstInfluence[i];
  const int64_t count = model.vertexInfluenceCount[i];
  const int64_t total = int64_t(model.influenceBones.size());
  if (first < 0 || count <= 0 || first > total) return range;
  range.first = int32_t(first);
  // Cuts a run that goes past the table: first 8, count 5 and a total of 10 give 2. A first equal
  // to the total gives 0.
  range.count = int32_t(std::min(count, total - first));
  return range;
}

// The influence must come from a range that Influences returned, which keeps it inside
// influenceBones. Only the bone number is checked here, and null tells the loop to skip that
// influence.
const Matrix* BoneOf(const CMeshModel& model, int32_t influence) {
  const int32_t bone = model.influenceBones[size_t(influence)];
  return bone >= 0 && size_t(bone) < model.boneMatrices.size() ? &model.boneMatrices[size_t(bone)]
                                                                 : nullptr;
}

// The loop both variants share: accumulate(bone, influence) for every influence of a vertex
// whose bone exists, then store(vertex).
template <class Accumulate, class Store>
void SkinEachVertex(const CMeshModel& model, Accumulate&& accumulate, Store&& store) {
  const size_t vertexCount = model.vertices.size();
  for (size_t i = 0; i < vertexCount; ++i) {
    const sInfluenceRange range = Influences(model, i);
    for (int32_t k = range.first; k < range.first + range.count; ++k) {
      if (const Matrix* bone = BoneOf(model, k)) accumulate(*bone, size_t(k));
    }
    // Counts what the influence table holds, including influences whose bone was skipped; a vertex
    // with none goes to the second count.
    if (range.count == 1) {
      ++gSkinningStats.singleInfluence;
    } else {
      ++gSkinningStats.multiInfluence;
    }
    // Runs for a vertex without influences too, so its outputs are written as zeros. The store
    // must also clear the sums, because the next vertex adds to whatever it finds there.
    store(i);
  }
}

}  // namespace

void SkinVertices(CMeshModel& model, int stride, float* positions, float* normals) {
  // Vertex data may come without a normal array.
  const bool skinNormals = normals && SkinNormals();
  if (UseSSESkinning()) {
    SkinVerticesSSE(model, stride, positions, normals, skinNormals);
  } else {
    SkinVerticesFPU(model, stride, positions, normals, skinNormals);
  }
}

// Influence positions are already multiplied by their weight, with the weight itself in w, so
// plain addition blends the bones. A bone whose translation is 10 along x adds 2.5 from that
// column when w is 0.25.
void SkinVerticesFPU(CMeshModel& model, int stride, float* positions, float* normals,
                     bool skinNormals) {
  gSkinningStats.vectorVariant = false;
  float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
  auto accumulate = [&](const Matrix& bone, size_t k) {
    const float* m = bone.m;
    const Vector& ip = model.influencePositions[k];
    // Read whatever skinNormals says, so in this variant influenceNormals must cover the whole
    // influence table.
    const Vector& in = model.influenceNormals[k];
    for (int r = 0; r < 3; ++r) {
      p[r] += m[r] * ip.x + m[4 + r] * ip.y + m[8 + r] * ip.z + m[12 + r] * ip.w;
      // The translation column is left out: a normal turns with its bone but does not move with
      // it. The blended sum is not normalised.
      n[r] += m[r] * in.x + m[4 + r] * in.y + m[8 + r] * in.z;
    }
  };
  auto store = [&](size_t i) {
    float* position = positions + i * size_t(stride);
    float* normal = normals + i * size_t(stride);
    for (int r = 0; r < 3; ++r) {
      position[r] = p[r];
      if (skinNormals) normal[r] = n[r];
      p[r] = n[r] = 0;
    }
  };
  SkinEachVertex(model, accumulate, store);
}

void SkinVerticesSSE(CMeshModel& model, int stride, float* positions, float* normals,
                     bool skinNormals) {
  gSkinningStats.vectorVariant = true;
  __m128 p = _mm_setzero_ps(), n = _mm_setzero_ps();
  auto accumulate = [&](const Matrix& bone, size_t k) {
    // Each load takes one column of the matrix, c3 being the translation. Unaligned loads put no
    // demand on where the matrix lies.
    const __m128 c0 = _mm_loadu_ps(bone.m);
    const __m128 c1 = _mm_loadu_ps(bone.m + 4);
    const __m128 c2 = _mm_loadu_ps(bone.m + 8);
    const __m128 c3 = _mm_loadu_ps(bone.m + 12);
    const Vector& ip = model.influencePositions[k];
    // The same sum as in the plain variant, with the four rows computed side by side in the lanes.
    p = _mm_add_ps(p, _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(ip.x)),
                                            _mm_mul_ps(c1, _mm_set1_ps(ip.y))),
                                 _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(ip.z)),
                                            _mm_mul_ps(c3, _mm_set1_ps(ip.w)))));
    if (skinNormals) {
      const Vector& in = model.influenceNormals[k];
      n = _mm_add_ps(n, _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(in.x)),
                                              _mm_mul_ps(c1, _mm_set1_ps(in.y))),
                                   _mm_mul_ps(c2, _mm_set1_ps(in.z))));
    }
  };
  auto store = [&](size_t i) {
    // Writes four floats, so each position output needs room for a fourth, the last vertex
    // included.
    _mm_storeu_ps(positions + i * size_t(stride), p);
    if (skinNormals) {
      // Three floats only: in a vertex record the fourth is the vector index.
      float* normal = normals + i * size_t(stride);
      alignas(16) float lanes[4];
      _mm_store_ps(lanes, n);
      normal[0] = lanes[0];
      normal[1] = lanes[1];
      normal[2] = lanes[2];
    }
    p = n = _mm_setzero_ps();
  };
  SkinEachVertex(model, accumulate, store);
}

// ---------------------------------------------------------------------------------------------
// Bounds

void CMeshModel::ComputeBounds(const Vector* points, CBoundingBox& out) const {
  // The points stand in for the model's vectors and must hold as many entries. Without points or
  // vectors the vertex positions are measured, and with no vertices either the box stays as Reset
  // leaves it.
  out.Reset();
  // Positions in file units need the owner's scale to reach world units; without an owner they are
  // taken as they are.
  const float scale = positionsInFileUnits && owner ? owner->GetModelScale() : 1.0f;
  if (points && !vectors.empty()) {
    for (size_t i = 0; i < vectors.size(); ++i)
      out.Expand(points[i].x * scale, points[i].y * scale, points[i].z * scale);
    return;
  }
  if (vertices.empty()) return;
  if (!UseSSESkinning()) {
    for (const sMeshVertex& v : vertices)
      out.Expand(v.position[0] * scale, v.position[1] * scale, v.position[2] * scale);
    return;
  }
  const __m128 s = _mm_set1_ps(scale);
  // Starting from the opposite extremes lets the first vertex set both corners.
  __m128 lo = _mm_set1_ps(FLT_MAX), hi = _mm_set1_ps(-FLT_MAX);
  for (const sMeshVertex& v : vertices) {
    // The aligned load relies on sMeshVertex being aligned to 16 bytes with position as its first
    // member.
    const __m128 p = _mm_mul_ps(_mm_load_ps(v.position), s);
    lo = _mm_min_ps(lo, p);
    hi = _mm_max_ps(hi, p);
  }
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  // Two opposite corners span the whole box: x values of -2 and 5 at scale 2 arrive here as -4 and
  // 10.
  out.Expand(l[0], l[1], l[2]);
  out.Expand(h[0], h[1], h[2]);
}
