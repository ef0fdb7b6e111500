// The mesh model: nodes, materials and vertices of one loaded model, posed by animation sets. So
// far what the mesh shadow asks of it (its node count, its bounding box and the three posing
// steps); loading, drawing and skinning come with the mesh models. The posing steps are virtual
// until then, so that tests can record them.
#pragma once

#include <vector>

#include "world/BoundingBox.h"
#include "world/MathTypes.h"

class CAnimationSet;
class CVertexData;
struct sAnimPose;
struct sBoneData;

class CMeshModel {
 public:
  virtual ~CMeshModel() = default;

  // What the next evaluation uses: the set at the time (seconds), the pose buffer, the blend
  // source and the bounds record.
  virtual void SetAnimation(float time, CAnimationSet* set, sAnimPose* pose, int blendSource,
                            CBoundingBox* bounds) {}
  // Matches the set's tracks to the nodes by name and evaluates them into the pose.
  virtual void ApplyAnimation(int mode) {}
  // Poses the model into the vertex data.
  virtual void Animate(CVertexData* data) {}
  void GetBoundingBox(CBoundingBox& box) const { box = boundingBox; }
  // One bone's share of the skin tables, for the bone numbered `bone`: the first pass counts
  // influences per vertex, the second fills them.
  virtual void AddBoneInfluences(int pass, int bone, const sBoneData& data) {}

  int nodeCount = 0;
  // Positions (w 1) of text-form models, which address them through their vertices' vector
  // index: the current (posed) ones and the rest ones.
  std::vector<Vector> vectors;
  std::vector<Vector> restVectors;
  CBoundingBox boundingBox;
};
