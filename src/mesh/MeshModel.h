// The mesh model: nodes, materials and vertices of one loaded model, posed by animation sets. So
// far what the mesh shadow asks of it (its node count, its bounding box and the three posing
// steps); loading, drawing and skinning come with the mesh models. The posing steps are virtual
// until then, so that tests can record them.
#pragma once

#include "world/BoundingBox.h"

class CAnimationSet;
class CVertexData;
struct sAnimPose;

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

  int nodeCount = 0;
  CBoundingBox boundingBox;
};
