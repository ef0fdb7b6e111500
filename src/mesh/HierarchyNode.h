// The hierarchy nodes of a mesh model: its skeleton and sub-object tree as one flat array in
// pre-order. A node is followed by its first child and that child's whole subtree, then by the
// next child and its subtree; there are no child pointers, only child counts. Every walk steps
// through a node's children subtree by subtree and returns the position just past the subtree
// it covered.
//
// Child counts come from model files, so every walk is bounded by the array's end and by a
// depth limit (it keeps its parents on a fixed stack instead of recursing); AssignHierarchyIndices
// tells a loader whether the counts describe one tree that covers exactly the array.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/math/MathTypes.h"

class CChunkFile;
class CMeshModel;
class CNamedValue;
class CTextReader;
struct sAnimPose;

// One vertex a bone moves: the vertex, its position and weight and its normal in the bone's
// space, and one value the skin tables do not use.
struct sBoneWeight {
  int32_t vertex = 0;
  float position[4] = {0, 0, 0, 0};  // x, y, z and the weight
  float normal[3] = {0, 0, 0};
  float extra = 0;
};

// What a bone node knows of the vertices it moves. The text and chunk forms carry no weights:
// a bone read from them has none.
struct sBoneData {
  std::vector<sBoneWeight> weights;
};

// The deepest tree the walks follow: deeper subtrees are skipped, and AssignHierarchyIndices
// refuses them.
constexpr int kMaxHierarchyDepth = 256;

struct sHierarchyNode {
  enum : int32_t { KIND_NULL = 0, KIND_BONE = 1, KIND_SUBOBJECT = 2, KIND_TRACKED_BONE = 3 };

  // The fresh state: kind 0, no name, track, controller or bone data, indices and ranges 0,
  // blending enabled.
  void Init();
  // Deletes the name and the bone data.
  void Free();
  void SetTrack(CNamedValue* value) { track = value; }
  void SetController(CNamedValue* value) { controller = value; }
  void ClearTrack() { track = nullptr; }

  // Writes the node's pose entry from its track (unless the track is of the frozen kind, which
  // keeps the entry), then adds the controller's offset. Nothing happens without a track.
  void Evaluate(float time, sAnimPose& pose) const;
  // As Evaluate, blended from the blend source's entry towards the track's value while elapsed
  // is below interpTime and the node allows blending; the track's kind is not consulted.
  void EvaluateBlended(float time, sAnimPose& pose, const sAnimPose& blendSource,
                       float interpTime, float elapsed) const;
  // The rest matrix without a track or pose; else T * R * S of the pose entry, times the node's
  // extra scale (one Vector per node index, x, y, z used) on its own axes when given.
  void GetLocalMatrix(Matrix& out, const sAnimPose* pose, const Vector* nodeScales) const;

  // The walks below run over this node's subtree, which must lie before end (one past the
  // array); each returns the node just past the subtree.
  //
  // world = parent * local for every node; a tracked bone copies its world matrix to its
  // attached matrix.
  const sHierarchyNode* ComputeWorldMatrices(const Matrix& parent, const sAnimPose* pose,
                                             const Vector* nodeScales,
                                             const sHierarchyNode* end) const;
  // The walk of text-form models: the pose only when it is valid, no node scales, and every
  // sub-object moves its rest vectors [vectorsFirst, vectorsEnd) by its world matrix into the
  // model's current vectors.
  const sHierarchyNode* TransformHrcVectors(const Matrix& parent, const sAnimPose* pose,
                                            CMeshModel& model, const sHierarchyNode* end) const;
  // Hands every bone's data to the model with the pass and the bone's number; every bone and
  // tracked bone, with data or without, takes the next number.
  const sHierarchyNode* CollectBoneInfluences(int pass, int32_t& boneCounter, CMeshModel& model,
                                              const sHierarchyNode* end) const;
  // Numbers the subtree in pre-order from index, this node's parent being parentIndex. The next
  // free index, or -1 when the child counts run past end, are negative or nest deeper than
  // kMaxHierarchyDepth (the nodes within reach are numbered all the same).
  int32_t AssignIndices(int32_t parentIndex, int32_t index, sHierarchyNode* end);

  // The node in the model text form: a version-1 file has no vertex range. False when the text
  // ends early or a value is not a number; what was read stays.
  bool ReadText(CTextReader& reader, int version);
  void WriteText(std::string& text) const;
  // The node's items in the mesh cache, read or written as the file's mode says.
  void Transfer(CChunkFile& file);
  // Why the node's vector range [vectorsFirst, vectorsEnd) or vertex range [verticesFirst,
  // verticesLast) does not lie within a model of that many vectors and vertices; null when both
  // do. A cache that holds such a node is damaged.
  const char* FindRangeFault(int32_t vectorCount, int32_t vertexCount) const;

  int32_t kind = KIND_NULL;
  std::string name;  // empty for none
  Matrix restMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix* attachedMatrix = nullptr;  // tracked bones: the model's slot for the world matrix
  uint8_t blendEnabled = 1;
  int32_t childCount = 0;
  CNamedValue* track = nullptr;       // not owned
  CNamedValue* controller = nullptr;  // not owned
  int32_t parentIndex = 0;
  int32_t index = 0;  // also the node's entry in every pose of the model
  int32_t vectorsFirst = 0;
  int32_t vectorsEnd = 0;
  int32_t verticesFirst = 0;
  int32_t verticesLast = 0;
  int32_t trianglesFirst = 0;
  int32_t trianglesEnd = 0;
  std::unique_ptr<sBoneData> boneData;  // bones only

 private:
  const sHierarchyNode* WalkWorldMatrices(const Matrix& parent, const sAnimPose* pose,
                                          const Vector* nodeScales, CMeshModel* model,
                                          const sHierarchyNode* end) const;
  void ApplyController(float time, sAnimPose& pose) const;
};

// Past the subtrees of `pending` children starting at node, counting only: no stack is needed
// to find where a pre-order subtree ends.
template <class Node>
Node* SkipHierarchyChildren(Node* node, Node* end, int64_t pending) {
  while (pending > 0 && node < end) {
    pending += std::max<int64_t>(node->childCount, 0) - 1;
    ++node;
  }
  return node;
}

// The pre-order walk every operation shares: visit(node, parentState) gives the node's own state,
// which its children receive. The parents wait on a fixed stack, so a file-given depth costs no
// recursion; a subtree deeper than the stack is skipped. *whole is cleared when the walk stopped
// at end, skipped a subtree or met a negative child count.
template <class Node, class State, class Visit>
Node* WalkHierarchy(Node* node, Node* end, const State& rootState, Visit&& visit, bool* whole) {
  struct Level {
    int32_t remaining;
    State state;
  };
  Level stack[kMaxHierarchyDepth];
  int depth = 0;
  *whole = true;
  do {
    if (node >= end) {
      *whole = false;
      return end;
    }
    const State state = visit(*node, depth > 0 ? stack[depth - 1].state : rootState);
    if (depth > 0) --stack[depth - 1].remaining;
    const int32_t children = node->childCount;
    ++node;
    if (children < 0) *whole = false;
    if (children > 0) {
      if (depth < kMaxHierarchyDepth) {
        stack[depth].remaining = children;
        stack[depth].state = state;
        ++depth;
      } else {
        *whole = false;
        node = SkipHierarchyChildren(node, end, children);
      }
    }
    while (depth > 0 && stack[depth - 1].remaining == 0) --depth;
  } while (depth > 0);
  return node;
}

// A name as an owned-string item of the mesh cache: empty is stored as an empty item, and a
// missing item leaves the name as it was.
void TransferNameItem(CChunkFile& file, const char* tag, std::string& text);

// Numbers the whole array from its first node (the root's parent index is -1). False, with a
// kind-1 line, when the child counts do not describe one tree covering exactly count nodes.
bool AssignHierarchyIndices(sHierarchyNode* nodes, int32_t count);
