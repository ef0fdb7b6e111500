/*
 * Reads, writes, numbers and poses the nodes of a model's tree. A node that was read has its child
 * count but no index yet; AssignHierarchyIndices gives the indices, by which pose entries and node
 * scales are then looked up. Evaluate or EvaluateBlended fills a node's pose entry, and the matrix
 * walks turn the entries into world matrices through GetLocalMatrix, parents before children. The
 * walks differ only in the visitor they hand to WalkHierarchy and the state it passes down.
 */
#include "mesh/HierarchyNode.h"

#include <algorithm>
#include <cstring>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/NumberText.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/MeshModel.h"
#include "mesh/NamedValue.h"
#include "mesh/TransformFunctions.h"

namespace {

// Longer than any word a node's text holds; a longer one is cut.
constexpr size_t kWordSize = 1024;

// "%*s %d %d": a keyword and two numbers.
bool ReadRange(CTextReader& reader, int32_t& first, int32_t& second) {
  char word[kWordSize];
  // The keyword is read but not compared, so the ranges are told apart by their order alone.
  return reader.ReadWord(word, sizeof word) && reader.ReadIntWord(first) &&
         reader.ReadIntWord(second);
}

void AppendRange(std::string& text, const char* keyword, int32_t first, int32_t second) {
  text += ' ';
  text += keyword;
  text += ' ';
  AppendInt(text, first);
  text += ' ';
  AppendInt(text, second);
  text += '\n';
}

}  // namespace

void sHierarchyNode::Init() { *this = sHierarchyNode(); }

void sHierarchyNode::Free() {
  // Swapping with an empty string releases the memory too, which clear() need not do.
  std::string().swap(name);
  boneData.reset();
}

// Only the offset's translation and rotation are used; its scale is ignored.
void sHierarchyNode::ApplyController(float time, sAnimPose& pose) const {
  sAnimPoseEntry* entry = pose.GetEntry(index);
  if (!controller || !entry) return;
  sAnimPoseEntry offset;
  controller->Evaluate(offset, time);
  for (int i = 0; i < 3; ++i) entry->translation[i] += offset.translation[i];
  MultiplyQuaternions(entry->rotation, entry->rotation, offset.rotation);
}

void sHierarchyNode::Evaluate(float time, sAnimPose& pose) const {
  sAnimPoseEntry* entry = pose.GetEntry(index);
  if (!track || !entry) return;
  if (track->kind != CNamedValue::KIND_FROZEN) track->Evaluate(*entry, time);
  ApplyController(time, pose);
}

void sHierarchyNode::EvaluateBlended(float time, sAnimPose& pose, const sAnimPose& blendSource,
                                     float interpTime, float elapsed) const {
  sAnimPoseEntry* entry = pose.GetEntry(index);
  if (!track || !entry) return;
  // The result is built in a local and stored at the end, so the blend source may be the very pose
  // being written: its entry is read before it is replaced.
  sAnimPoseEntry current;
  track->Evaluate(current, time);
  const sAnimPoseEntry* source = blendSource.GetEntry(index);
  // The lower bound on interpTime keeps the division below away from zero. With elapsed 0.05 and
  // interpTime 0.2, t is 0.25: a quarter of the track's value and three quarters of the source's.
  if (blendEnabled && interpTime > 0.000001f && elapsed < interpTime && source) {
    const float t = elapsed / interpTime;
    for (int i = 0; i < 3; ++i) {
      current.scale[i] = t * current.scale[i] + (1 - t) * source->scale[i];
      current.translation[i] = t * current.translation[i] + (1 - t) * source->translation[i];
    }
    BlendQuaternions(current.rotation, source->rotation, current.rotation, t);
  }
  *entry = current;
  // Applied after the blend, so the controller's offset counts in full from the first moment.
  ApplyController(time, pose);
}

void sHierarchyNode::GetLocalMatrix(Matrix& out, const sAnimPose* pose,
                                    const Vector* nodeScales) const {
  // A node that falls back to its rest matrix gets no extra scale either.
  const sAnimPoseEntry* entry = track && pose ? pose->GetEntry(index) : nullptr;
  if (!entry) {
    out = restMatrix;
    return;
  }
  PoseEntryToMatrix(out, *entry);
  if (nodeScales) {
    const Vector& extra = nodeScales[index];
    // The matrix is stored column by column, so this scales the three axis columns and leaves the
    // translation in m[12] to m[14] alone. An extra x of 2 doubles m[0] to m[3] only.
    for (int row = 0; row < 4; ++row) {
      out.m[row] *= extra.x;
      out.m[4 + row] *= extra.y;
      out.m[8 + row] *= extra.z;
    }
  }
}

const sHierarchyNode* sHierarchyNode::WalkWorldMatrices(const Matrix& parent,
                                                        const sAnimPose* pose,
                                                        const Vector* nodeScales,
                                                        CMeshModel* model,
                                                        const sHierarchyNode* end) const {
  auto visit = [&](const sHierarchyNode& node, const Matrix& parentWorld) {
    Matrix local;
    node.GetLocalMatrix(local, pose, nodeScales);
    const Matrix world = parentWorld * local;
    if (node.kind == KIND_TRACKED_BONE && node.attachedMatrix) *node.attachedMatrix = world;
    if (model && node.kind == KIND_SUBOBJECT) {
      // The range is cut to what both arrays hold: with 10 vectors, 8 to 14 moves only 8 and 9,
      // and a reversed range moves none. Reading from restVectors keeps repeated calls from adding
      // up.
      const int32_t last = int32_t(std::min(model->restVectors.size(), model->vectors.size()));
      const int32_t from = std::clamp(node.vectorsFirst, 0, last);
      const int32_t to = std::clamp(node.vectorsEnd, from, last);
      for (int32_t i = from; i < to; ++i) model->vectors[size_t(i)] = world * model->restVectors[size_t(i)];
    }
    // The returned matrix becomes parentWorld for the node's children.
    return world;
  };
  // WalkHierarchy needs this flag, but the result is not used: a walk over bad child counts just
  // ends early or skips a subtree.
  bool whole = true;
  return WalkHierarchy(this, end, parent, visit, &whole);
}

const sHierarchyNode* sHierarchyNode::ComputeWorldMatrices(const Matrix& parent,
                                                           const sAnimPose* pose,
                                                           const Vector* nodeScales,
                                                           const sHierarchyNode* end) const {
  return WalkWorldMatrices(parent, pose, nodeScales, nullptr, end);
}

const sHierarchyNode* sHierarchyNode::TransformHrcVectors(const Matrix& parent,
                                                          const sAnimPose* pose,
                                                          CMeshModel& model,
                                                          const sHierarchyNode* end) const {
  return WalkWorldMatrices(parent, pose && pose->valid ? pose : nullptr, nullptr, &model, end);
}

const sHierarchyNode* sHierarchyNode::CollectBoneInfluences(int pass, int32_t& boneCounter,
                                                            CMeshModel& model,
                                                            const sHierarchyNode* end) const {
  auto visit = [&](const sHierarchyNode& node, int) {
    if (node.kind == KIND_BONE || node.kind == KIND_TRACKED_BONE) {
      if (node.boneData) model.AddBoneInfluences(pass, boneCounter, *node.boneData);
      // Counted outside the test for data, so a bone's number depends only on its place in the
      // tree. The counter belongs to the caller and runs on from the value passed in.
      ++boneCounter;
    }
    return 0;
  };
  bool whole = true;
  return WalkHierarchy(this, end, 0, visit, &whole);
}

int32_t sHierarchyNode::AssignIndices(int32_t parent, int32_t first, sHierarchyNode* end) {
  int32_t next = first;
  auto visit = [&](sHierarchyNode& node, int32_t parentOfNode) {
    node.parentIndex = parentOfNode;
    node.index = next++;
    // Returning the index makes it the parent index of the children. A root with two children, the
    // first having one child itself, gets the indices 0, 1, 2, 3 and the parents -1, 0, 1, 0.
    return node.index;
  };
  bool whole = true;
  WalkHierarchy(this, end, parent, visit, &whole);
  return whole ? next : -1;
}

bool AssignHierarchyIndices(sHierarchyNode* nodes, int32_t count) {
  // An empty array is accepted, even a null one; a negative count, or null with a positive count,
  // is refused without a message.
  if (count <= 0 || !nodes) return count == 0;
  // Comparing with count also catches a tree that ends too soon: if the first node's tree covers 4
  // of 5 nodes, the result is 4 and the array is refused.
  if (nodes[0].AssignIndices(-1, 0, nodes + count) == count) return true;
  CConsole::print(1, "The child counts of %d hierarchy nodes do not make one tree of them "
                  "(at most %d levels deep)", count, kMaxHierarchyDepth);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Text and chunk forms

void sHierarchyNode::WriteText(std::string& text) const {
  // Kinds other than bone and sub-object are written as Null, a tracked bone among them.
  text += kind == KIND_BONE ? "Bone " : kind == KIND_SUBOBJECT ? "Subobject " : "Null ";
  text += name;
  text += '\n';
  for (int line = 0; line < 4; ++line) {
    for (int column = 0; column < 4; ++column) {
      text += ' ';
      // Each text line holds one row across the four columns, so the translation stands last on
      // the first three lines. ReadText uses the same indexing.
      AppendGeneral(text, restMatrix.m[line + 4 * column], 6);
    }
    text += '\n';
  }
  if (kind == KIND_SUBOBJECT) {
    AppendRange(text, "TransformingVectors", vectorsFirst, vectorsEnd);
    AppendRange(text, "TransformingVertices", verticesFirst, verticesLast);
  }
  text += " Children ";
  AppendInt(text, childCount);
  text += "\n\n";
}

bool sHierarchyNode::ReadText(CTextReader& reader, int version) {
  char word[kWordSize];
  if (!reader.ReadWord(word, sizeof word)) return false;
  // A word other than Bone or Null makes the node a sub-object, which then needs its ranges in the
  // text.
  kind = std::strcmp(word, "Bone") == 0   ? KIND_BONE
         : std::strcmp(word, "Null") == 0 ? KIND_NULL
                                          : KIND_SUBOBJECT;
  // The name is the first word of the rest of the kind line, so that a node written without a
  // name reads back without one instead of taking the first matrix value for its name.
  std::string kindLine;
  reader.ReadRestOfLine(kindLine, kWordSize);
  CTextReader nameReader(kindLine);
  name = nameReader.ReadWord(word, sizeof word) ? word : "";
  for (int line = 0; line < 4; ++line) {
    for (int column = 0; column < 4; ++column) {
      if (!reader.ReadFloatWord(restMatrix.m[line + 4 * column])) return false;
    }
  }
  boneData.reset(kind == KIND_BONE ? new sBoneData : nullptr);
  if (kind == KIND_SUBOBJECT) {
    if (!ReadRange(reader, vectorsFirst, vectorsEnd)) return false;
    if (version > 1 && !ReadRange(reader, verticesFirst, verticesLast)) return false;
  }
  // The word before the count is skipped unchecked. A negative count passes here and is refused by
  // AssignHierarchyIndices.
  return reader.ReadWord(word, sizeof word) && reader.ReadIntWord(childCount);
}

void TransferNameItem(CChunkFile& file, const char* tag, std::string& text) {
  if (file.GetMode() == CChunkFile::MODE_READ) {
    char* stored = nullptr;
    file.ItemOwnedString(tag, &stored);
    // A missing item is told from an empty one by ItemFound, not by the pointer, which is null for
    // an empty name.
    if (file.ItemFound()) text = stored ? stored : "";
    // The string read becomes this function's to free, also when the item was not found.
    delete[] stored;
  } else {
    std::string copy = text;
    char* written = text.empty() ? nullptr : copy.data();
    file.ItemOwnedString(tag, &written);
  }
}

void sHierarchyNode::Transfer(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  // The kind comes first because, when reading, it decides below whether the node gets bone data
  // and whether range items follow.
  file.ItemI32("type", &kind);
  TransferNameItem(file, "name", name);
  file.ItemFloats("loSp", restMatrix.m, 16);
  // A bone's data stores nothing of its own in the cache: a read bone starts without weights.
  if (reading) boneData.reset(kind == KIND_BONE ? new sBoneData : nullptr);
  if (kind == KIND_SUBOBJECT) {
    file.ItemI32("tVCf", &vectorsFirst);
    file.ItemI32("tVCl", &vectorsEnd);
    file.ItemI32("tVXf", &verticesFirst);
    file.ItemI32("tVXl", &verticesLast);
  }
  file.ItemI32("chld", &childCount);
}

// The ends are exclusive and may equal the counts: with 10 vectors, 4 to 10 passes and 4 to 11
// does not. Empty ranges pass, so a node with its default zeros has no fault.
const char* sHierarchyNode::FindRangeFault(int32_t vectorCount, int32_t vertexCount) const {
  if (vectorsFirst < 0 || vectorsFirst > vectorsEnd || vectorsEnd > vectorCount)
    return "a node's vector range outside the vectors";
  if (verticesFirst < 0 || verticesFirst > verticesLast || verticesLast > vertexCount)
    return "a node's vertex range outside the vertices";
  return nullptr;
}
