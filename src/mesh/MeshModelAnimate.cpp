// The mesh model's animation: binding a set's tracks to the nodes per body part, evaluating them
// into the owning object's pose, and posing the vertices from it.
#include <cstring>

#include "core/Console.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"
#include "mesh/ProceduralBone.h"
#include "mesh/Skinning.h"
#include "render/VertexData.h"

namespace {

// The node the track walk starts from when a model carries a whole being below a root.
constexpr const char* kBeingNodeName = "MDL-being";

// Gives the length of the text before its first underscore, or the whole length without one:
// "arm_2" and "arm" both give 3, "_x" gives 0.
size_t PrefixBeforeUnderscore(const char* text) {
  const char* underscore = std::strchr(text, '_');
  return underscore ? size_t(underscore - text) : std::strlen(text);
}

}  // namespace

// The lengths are compared before the characters, so "arm" does not match "armour", whose part
// before an underscore is 6 long. A null on either side never matches, while two names that both
// start with an underscore do, since their compared parts are empty.
bool NamesMatchUpToUnderscore(const char* a, const char* b) {
  if (!a || !b) return false;
  const size_t length = PrefixBeforeUnderscore(a);
  return length == PrefixBeforeUnderscore(b) && std::strncmp(a, b, length) == 0;
}

// A null prefix counts as an empty one and matches even a null name; a null name fails against any
// other prefix.
bool NameHasPrefix(const char* a, const char* p) {
  if (!p || !*p) return true;
  return a && std::strncmp(a, p, std::strlen(p)) == 0;
}

Matrix CMeshModel::GetOwnerMatrix() const {
  Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (!owner) return m;
  const float s = owner->GetModelScale();
  const Vector pivot = owner->GetModelPivot();
  // The translation is the pivot times the scale, so a point is moved by the pivot first and
  // scaled afterwards. With scale 2 and pivot x 3, a point at x 1 lands at 1 * 2 + 6 = 8, which is
  // (1 + 3) * 2.
  m.m[0] = m.m[5] = m.m[10] = s;
  m.m[12] = pivot.x * s;
  m.m[13] = pivot.y * s;
  m.m[14] = pivot.z * s;
  return m;
}

// Nothing is evaluated here. The set, pose and scales are kept as bare pointers, so they must stay
// alive until they are replaced or no longer used.
void CMeshModel::SetAnimation(float time, CAnimationSet* set, sAnimPose* pose,
                              const Vector* scales, const CBoundingBox* bounds) {
  animationTime = time;
  animationSet = set;
  animationPose = pose;
  nodeScales = scales;
  if (bounds) {
    animationBounds = *bounds;
  } else {
    animationBounds.Reset();
  }
}

int CMeshModel::GetBodyPartMask() const {
  return (namedNodes[NODE_BODY_UP] != -1 ? 1 : 0) + (namedNodes[NODE_BODY_DOWN] != -1 ? 2 : 0);
}

void CMeshModel::ClearAnimatedParts(int mask) {
  if (!animationSet) return;
  // Walks the nodes in their stored order with a running part: nodes before the first split node
  // count as 3 and so belong to both halves, and a split node's part holds until the other split
  // node is reached. Clearing mask 1 therefore also clears the nodes ahead of the splits.
  int part = 3;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (int32_t(i) == namedNodes[NODE_BODY_UP]) part = 1;
    if (int32_t(i) == namedNodes[NODE_BODY_DOWN]) part = 2;
    if (mask == 3 || (mask & part)) nodes[i].ClearTrack();
  }
  // The set is forgotten even after a partial mask, so another call does nothing until
  // SetAnimation supplies a set again.
  animationSet = nullptr;
}

void CMeshModel::ApplyAnimation(int mask, const sAnimPose* blendSource, float elapsed,
                                float interpTime) {
  if (!animationSet) return;
  // Controllers are attached before the track walk and regardless of the mask, so a node without a
  // matching track gets its controller too. The head's is left out here. The range test covers
  // named nodes the model lacks, which hold -1.
  for (int b = 0; b < kProceduralBoneCount; ++b) {
    const int32_t node = namedNodes[gProceduralBoneNames[b].node];
    if (b == PROC_HEAD || node < 0 || node >= NodeCount() || !proceduralBones[b]) continue;
    nodes[size_t(node)].SetController(proceduralBones[b].get());
  }
  const int32_t nodeCount = NodeCount();
  const int32_t trackCount = animationSet->GetTrackCount();
  int32_t i = 0, j = 0;
  for (int32_t n = 0; n < nodeCount; ++n) {
    if (nodes[size_t(n)].name != kBeingNodeName) continue;
    i = n;
    // The track count stands for "not found": if the model has the being node but the set has no
    // track of that name, the walk below ends at once and binds nothing. Without such a node, both
    // lists are walked from 0.
    j = trackCount;
    for (int32_t t = 0; t < trackCount; ++t) {
      if (std::strcmp(animationSet->GetTrack(t)->name, kBeingNodeName) == 0) {
        j = t;
        break;
      }
    }
    break;
  }
  const bool blend = blendSource && animationPose && animationPose->valid;
  // Decides which list gives way on a mismatch, for the whole walk. With nodes a, b and tracks a,
  // x, b there are more tracks, so x is skipped and b still finds its track. With equal or fewer
  // tracks the node is skipped instead and the track waits for a later node. Matching thus relies
  // on both lists having the same order.
  const bool surplusTracks = nodeCount < trackCount;
  int part = 3;
  while (i < nodeCount && j < trackCount) {
    if (i == namedNodes[NODE_BODY_UP]) part = 1;
    if (i == namedNodes[NODE_BODY_DOWN]) part = 2;
    sHierarchyNode& node = nodes[size_t(i)];
    CAnimationTrack* track = animationSet->GetTrack(j);
    if (!NamesMatchUpToUnderscore(node.name.c_str(), track->name)) {
      if (surplusTracks) {
        ++j;
      } else {
        ++i;
      }
      continue;
    }
    // A matched pair is used up even when the mask excludes its part, which keeps nodes and tracks
    // in step for the rest of the walk.
    if (mask & part) {
      node.SetTrack(track);
      if (blend) {
        node.EvaluateBlended(animationTime, *animationPose, *blendSource, interpTime, elapsed);
      } else if (animationPose) {
        node.Evaluate(animationTime, *animationPose);
      }
    }
    ++i;
    ++j;
  }
}

// A vertex without a valid vector index keeps its old output, but the output still advances, so
// entry n always belongs to vertex n. The transformed array must hold at least VectorCount()
// entries.
void CMeshModel::CopyTransformedPositions(const Vector* transformed, float* out,
                                          int stride) const {
  if (!out) return;
  for (const sMeshVertex& vertex : vertices) {
    if (transformed && vertex.vectorIndex >= 0 && vertex.vectorIndex < VectorCount()) {
      const Vector& v = transformed[vertex.vectorIndex];
      out[0] = v.x;
      out[1] = v.y;
      out[2] = v.z;
      out[3] = v.w;
    }
    out += stride;
  }
}

int CMeshModel::Animate(CVertexData* vertexData, sAnimPose* pose, const Vector* scales) {
  if (kind == MESH_NOT_LOADED) {
    CConsole::print(2, "not loaded mesh updated");
    return -1;
  }
  if (kind != MESH_HIERARCHICAL && kind != MESH_XSI_MODEL) return 0;
  // A level-of-detail model may be posed into vertex data made for another model: only data of
  // this model's size takes the result.
  const bool dataFits = vertexData && vertexData->vertexCount == VertexCount();
  if (vertexData && !dataFits && !reportedVertexDataMismatch) {
    reportedVertexDataMismatch = true;
    CConsole::print(2, "Model %s (%d vertices) posed into vertex data of %d vertices: its own "
                    "vertices are posed instead", name.c_str(), VertexCount(),
                    vertexData->vertexCount);
  }
  // From here on, data of the wrong size is treated as if none had been given, so no write can run
  // past its arrays.
  CVertexData* data = dataFits ? vertexData : nullptr;
  float* ownPositions = vertices.empty() ? nullptr : vertices[0].position;
  const sHierarchyNode* end = nodes.data() + nodes.size();

  if (kind == MESH_HIERARCHICAL) {
    if (nodes.empty()) return 0;
    Matrix base = GetOwnerMatrix();
    if (data && data->positions && data->transformPositions && data->transform)
      base = base * *data->transform;
    // The hierarchy moves the model's shared vectors first; the copy below then spreads them to
    // the vertices, several of which may name the same vector.
    nodes[0].TransformHrcVectors(base, pose, *this, end);
    if (data && data->positions) {
      CopyTransformedPositions(vectors.data(), data->positions, 4);
    } else {
      CopyTransformedPositions(vectors.data(), ownPositions, 12);
    }
    return 0;
  }

  // The bone matrices must be current before skinning reads them. The counter starts at 0 and is
  // passed on to number the bones during the walk.
  if (!nodes.empty()) {
    int32_t bone = 0;
    UpdateBoneMatrices(&nodes[0], bone, GetOwnerMatrix(), pose, scales, *this);
  }
  if (data) {
    if (!data->AllocateFrameArrays()) {
      CConsole::print(1, "Animation data buffer too small\n");
    } else if (data->positions) {
      // The step is 4 floats in the vertex data's packed arrays and 12 in the model's own vertex
      // records.
      SkinVertices(*this, 4, data->positions, data->normals);
    } else if (ownPositions) {
      SkinVertices(*this, 12, ownPositions, vertices[0].normal);
    }
    if (data->interleaved) data->UpdateForFrame(int32_t(FrameCounter));
  } else if (ownPositions) {
    SkinVertices(*this, 12, ownPositions, vertices[0].normal);
  }
  return 0;
}

// Refreshes the matrices without skinning any vertex, for callers that need only the node
// placement.
void CMeshModel::UpdateHierarchy(sAnimPose* pose, const Vector* scales) {
  if (kind == MESH_NOT_LOADED) {
    CConsole::print(2, "not loaded mesh updated");
    return;
  }
  if (kind != MESH_XSI_MODEL || nodes.empty()) return;
  nodes[0].ComputeWorldMatrices(GetOwnerMatrix(), pose, scales, nodes.data() + nodes.size());
}

// ---------------------------------------------------------------------------------------------
// Procedural controllers

namespace {

using Angle = float CProceduralBone::*;
// Member pointers let one helper set any two of a bone's three angles, so each setter below just
// names its axes.
constexpr Angle kX = &CProceduralBone::angleX;
constexpr Angle kY = &CProceduralBone::angleY;
constexpr Angle kZ = &CProceduralBone::angleZ;

void SetAngles(const std::unique_ptr<CProceduralBone>& bone, Angle first, float a, Angle second,
               float b) {
  if (!bone) return;
  (*bone).*first = a;
  (*bone).*second = b;
}

}  // namespace

// The axes differ between controllers: the plant takes Z then Y, the head Z then X, and the body,
// legs, eyes and jaws X then Y.
void CMeshModel::SetPlantBoneParams(float a, float b) {
  SetAngles(proceduralBones[PROC_PLANT], kZ, a, kY, b);
}

void CMeshModel::SetBodyAngles(float a, float b) { SetAngles(proceduralBones[PROC_BODY], kX, a, kY, b); }

void CMeshModel::SetHeadAngles(float a, float b) { SetAngles(proceduralBones[PROC_HEAD], kZ, a, kX, b); }

void CMeshModel::SetLegsAngles(float a, float b) { SetAngles(proceduralBones[PROC_LEGS], kX, a, kY, b); }

// Both eyes receive the same angles; SetEyeRotations is the way to turn them separately.
void CMeshModel::SetEyeAngles(float a, float b) {
  SetAngles(proceduralBones[PROC_LEFT_EYE], kX, a, kY, b);
  SetAngles(proceduralBones[PROC_RIGHT_EYE], kX, a, kY, b);
}

void CMeshModel::SetJawsUpAngles(float a, float b) {
  SetAngles(proceduralBones[PROC_JAWS_UP], kX, a, kY, b);
}

void CMeshModel::SetJawsDownAngles(float a, float b) {
  SetAngles(proceduralBones[PROC_JAWS_DOWN], kX, a, kY, b);
}

void CMeshModel::SetJawsUpRotation(const float q[4]) {
  if (proceduralBones[PROC_JAWS_UP]) proceduralBones[PROC_JAWS_UP]->SetRotation(q);
}

void CMeshModel::SetJawsDownRotation(const float q[4]) {
  if (proceduralBones[PROC_JAWS_DOWN]) proceduralBones[PROC_JAWS_DOWN]->SetRotation(q);
}

namespace {

// The two bones are tested separately, so a model with only one of the pair still has that one
// set.
void SetPair(std::unique_ptr<CProceduralBone>& first, const sAnimPoseEntry& p,
             std::unique_ptr<CProceduralBone>& second, const sAnimPoseEntry& q) {
  if (first) first->SetFromPoseEntry(p);
  if (second) second->SetFromPoseEntry(q);
}

}  // namespace

void CMeshModel::SetJawRotations(const sAnimPoseEntry& up, const sAnimPoseEntry& down) {
  SetPair(proceduralBones[PROC_JAWS_UP], up, proceduralBones[PROC_JAWS_DOWN], down);
}

void CMeshModel::SetEyeRotations(const sAnimPoseEntry& left, const sAnimPoseEntry& right) {
  SetPair(proceduralBones[PROC_LEFT_EYE], left, proceduralBones[PROC_RIGHT_EYE], right);
}

void CMeshModel::SetLeftEyelidRotations(const sAnimPoseEntry& up, const sAnimPoseEntry& down) {
  SetPair(proceduralBones[PROC_LEFT_EYELID_UP], up, proceduralBones[PROC_LEFT_EYELID_DOWN], down);
}

void CMeshModel::SetRightEyelidRotations(const sAnimPoseEntry& up, const sAnimPoseEntry& down) {
  SetPair(proceduralBones[PROC_RIGHT_EYELID_UP], up, proceduralBones[PROC_RIGHT_EYELID_DOWN],
          down);
}

// Works through the angle setters, so controllers the model lacks are skipped.
void CMeshModel::ResetProceduralBones() {
  SetPlantBoneParams(0, 0);
  SetBodyAngles(0, 0);
  SetHeadAngles(0, 0);
  SetLegsAngles(0, 0);
  SetEyeAngles(0, 0);
  SetJawsUpAngles(0, 0);
  SetJawsDownAngles(0, 0);
}
