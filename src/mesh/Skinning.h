// Skeletal deformation: a walk over a model's hierarchy nodes turns the pose into one world
// matrix per bone, and a pass over the vertices blends their bone-space influences by those
// matrices into deformed positions and normals. Both steps exist as plain floating-point code and
// as four-wide SSE code, chosen per call: the SSE code runs unless the Engine setting
// "Use_SSE_extension" is off (every x86-64 processor has the instructions). Main thread only.
#pragma once

#include <cstdint>

class CMeshModel;
class Matrix;
class Vector;
struct sAnimPose;
struct sHierarchyNode;

// The skinning figures of the current frame: the frame step clears them, the statistics
// overlay shows them.
struct sSkinningStats {
  int32_t unused = 0;  // always 0
  int32_t singleInfluence = 0;
  int32_t multiInfluence = 0;
  bool vectorVariant = false;  // the last vertex pass ran the SSE code
};
extern sSkinningStats gSkinningStats;
void ResetSkinningStats();

bool UseSSESkinning();
// The Engine setting "Skeletal_normals_animation" (on without settings).
bool SkinNormals();

// The node's subtree: world = parent * local, local from the pose entry when the node has a track
// and the pose is valid (times the node's extra scale when given), else the rest matrix. Bones and
// tracked bones store their world matrix at the bone counter (a tracked bone also in its attached
// matrix) and advance it. The node just past the subtree.
const sHierarchyNode* UpdateBoneMatrices(const sHierarchyNode* node, int32_t& boneCounter,
                                         const Matrix& parent, const sAnimPose* pose,
                                         const Vector* nodeScales, CMeshModel& model);
const sHierarchyNode* UpdateBoneMatricesFPU(const sHierarchyNode* node, int32_t& boneCounter,
                                            const Matrix& parent, const sAnimPose* pose,
                                            const Vector* nodeScales, CMeshModel& model);
const sHierarchyNode* UpdateBoneMatricesSSE(const sHierarchyNode* node, int32_t& boneCounter,
                                            const Matrix& parent, const sAnimPose* pose,
                                            const Vector* nodeScales, CMeshModel& model);

// Every vertex of the model: the weighted sum of its influences' positions under their bones'
// matrices (a vertex without influences at the origin), and with normals on the same for the
// normals by the matrices' 3 by 3 part. Outputs advance by stride floats per vertex: 4 into
// position and normal arrays, 12 into the model's own vertex records. The plain code writes x, y,
// z; the SSE code also the position's fourth float (the sum of the weights). Neither touches the
// normal outputs with normals off, nor the fourth float of a normal.
void SkinVertices(CMeshModel& model, int stride, float* positions, float* normals);
void SkinVerticesFPU(CMeshModel& model, int stride, float* positions, float* normals,
                     bool skinNormals);
void SkinVerticesSSE(CMeshModel& model, int stride, float* positions, float* normals,
                     bool skinNormals);
