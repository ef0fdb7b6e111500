/*
 * Releases and checks a mesh model's geometry and derives further tables from it: mount matrices,
 * named nodes, triangles grouped by node, edge pointers and bone influences. These tables hold
 * indices or pointers into the model's vectors, so they have to be built after the vectors are
 * filled and again when those change. ResolveNamedNodes searches the nodes by name and keeps the
 * results, which then decide the procedural bones to create. BuildSkinTables goes over the node
 * tree twice, with AddBoneInfluences counting in the first pass and storing in the second.
 */
#include "mesh/MeshModel.h"

#include <algorithm>
#include <cmath>

#include "core/Console.h"
#include "mesh/MeshMaterial.h"
#include "mesh/ModelOwner.h"
#include "mesh/ProceduralBone.h"
#include "mesh/xsi/XsiTokens.h"

// The position here is the mount number that indexes mountMatrices, so the order must not change
// on its own.
const char* const gMountNames[kMountCount] = {
    "jnt_dlon_l",     "weap_mount_r",    "jnt_stopa_l",    "jnt_stopa_r",    "weap_mount_b",
    "lufa",           "czubek",          "head",           "fx_weap_mount_l", "fx_weap_mount_r",
    "fx_eye_l",       "fx_eye_r",        "eye_l",          "eye_r",          "origin",
    "frame_corner_1", "frame_corner_2",  "frame_corner_3", "frame_corner_4", "Szczeka_up"};

// The position here indexes namedNodes, and the NODE_ constants below rely on it. Some names are
// mounts as well: "head" is mount 7 and named node 4, and both lookups can lead to the same node.
const char* const gNamedNodeNames[kNamedNodeCount] = {
    "body_down",      "body_up",        "Legs",           "Body",           "head",
    "eye_l",          "eye_r",          "Szczeka_up",     "Szczeka_down",   "Lpowieka_up",
    "Rpowieka_up",    "Lpowieka_down",  "Rpowieka_down",  "plant",          "frame_corner_1",
    "frame_corner_2", "frame_corner_3", "frame_corner_4", "origin"};

// Pairs a controller name with the named node that must exist before CreateProceduralBones makes
// that controller.
const sProceduralBoneName gProceduralBoneNames[kProceduralBoneCount] = {
    {"ProcBody", NODE_BODY},
    {"ProcLegs", NODE_LEGS},
    {"ProcHead", NODE_HEAD},
    {"LeftEye", NODE_EYE_L},
    {"RightEye", NODE_EYE_R},
    {"JawsUp", NODE_JAW_UP},
    {"JawsDown", NODE_JAW_DOWN},
    {"LeftEyeEyelidUp", NODE_LEFT_EYELID_UP},
    {"RightEyeEyelidUp", NODE_RIGHT_EYELID_UP},
    {"LeftEyeEyelidDown", NODE_LEFT_EYELID_DOWN},
    {"RightEyeEyelidDown", NODE_RIGHT_EYELID_DOWN},
    {"ProcPlant", NODE_PLANT},
};

namespace {

// The mounts whose world matrices follow the pose alone: they ignore blending.
bool IgnoresBlending(int mount) {
  const char* mountName = gMountNames[mount];
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // covers all four frame corners.
  return std::string(mountName) == "origin" || std::string(mountName).rfind("frame_corner_", 0) == 0;
}

}  // namespace

CMeshModel::CMeshModel() {
  // 0 is a valid node index, so -1 stands for a node that was not found.
  std::fill(std::begin(namedNodes), std::end(namedNodes), -1);
  animatedBounds = bounds;
}

CMeshModel::~CMeshModel() { Clear(); }

void CMeshModel::Clear() {
  sortedTriangles.clear();
  vectors.clear();
  restVectors.clear();
  vertices.clear();
  wireIndices.clear();
  triangles.clear();
  groupedTriangles.clear();
  triangleEdgeSlots.clear();
  triangleWords.clear();
  edges.clear();
  // Deleting the head frees the whole list, since a material owns the ones after it.
  delete materials;
  materials = nullptr;
  materialCount = 0;
  nodes.clear();
  // These point into mountMatrixBlock, which is emptied next, so they must not outlive it.
  std::fill(std::begin(mountMatrices), std::end(mountMatrices), nullptr);
  mountMatrixBlock.clear();
  influenceCount = 0;
  influencePositions.clear();
  influenceNormals.clear();
  influenceBones.clear();
  boneMatrices.clear();
  vertexFirstInfluence.clear();
  vertexInfluenceCount.clear();
  triangleNormals.clear();
  triangleDistances.clear();
  uvMapBuilt = false;  // new geometry takes a layout of its own
  kind = MESH_NOT_LOADED;
}

// Reports without repairing: the tests run to the end and a failure gives one warning and false.
// An empty model passes.
bool CMeshModel::Validate() const {
  // The limit itself is allowed: 10000 entries pass, 10001 do not. The 64-bit type keeps a large
  // size from being cut before the comparison.
  auto inRange = [](int64_t value, int64_t limit) { return value >= 0 && value <= limit; };
  bool sound = inRange(VectorCount(), 10000) && inRange(VertexCount(), 10000) &&
               inRange(int64_t(wireIndices.size()), 10000) && inRange(TriangleCount(), 10000);
  for (const std::vector<Vector>* list : {&vectors, &restVectors}) {
    for (const Vector& v : *list) {
      for (float c : {v.x, v.y, v.z}) {
        // Written as a negated range test so that a NaN, which fails both comparisons, is caught
        // too.
        if (!(c >= -5000 && c <= 5000)) sound = false;
      }
    }
  }
  for (int32_t index : wireIndices) {
    // As an unsigned number -1 becomes 4294967295, so one comparison rejects negative and too
    // large indices.
    if (uint32_t(index) >= uint32_t(VectorCount())) sound = false;
  }
  for (int32_t index : triangles) {
    if (index < 0 || index >= VertexCount()) sound = false;
  }
  if (!sound) {
    const std::string displayName = owner ? owner->GetOwnerFileName() : std::string();
    CConsole::print(1,
                    "Possible Error Warning: Template %s (internal name: %s, mesh name: %s) may "
                    "generate errors.",
                    displayName.c_str(), owner ? owner->GetOwnerInternalName() : "", name.c_str());
  }
  return sound;
}

void CMeshModel::AppendMaterial(CMeshMaterial* material) {
  if (!material) return;
  // Walks the links rather than the materials, so an empty list needs no case of its own. The
  // count rises by one, so the material must not bring followers in its next.
  CMeshMaterial** end = &materials;
  while (*end) end = &(*end)->next;
  *end = material;
  ++materialCount;
}

void CMeshModel::UpdateShaderKindMask() {
  shaderKindMask = 0;
  for (const CMeshMaterial* m = materials; m; m = m->next)
    shaderKindMask |= 1u << (uint32_t(m->shaderKind) % 32);
}

int CMeshModel::FindNode(const char* nodeName) const {
  // The lowest index wins when several nodes match.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (CompareModelNames(nodes[i].name.c_str(), nodeName, false)) return int(i);
  }
  return -1;
}

void CMeshModel::ResolveNamedNodes() {
  std::fill(std::begin(mountMatrices), std::end(mountMatrices), nullptr);
  mountMatrixBlock.clear();
  int found[kMountCount];
  int foundCount = 0;
  for (int mount = 0; mount < kMountCount; ++mount) {
    // The nodes are searched first, because the number found sets the size of the matrix block.
    found[mount] = FindNode(gMountNames[mount]);
    if (found[mount] >= 0) {
      nodes[size_t(found[mount])].kind = sHierarchyNode::KIND_TRACKED_BONE;
      ++foundCount;
    }
  }
  // One block, allocated once: the nodes keep pointers into it.
  mountMatrixBlock.assign(size_t(foundCount), Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // Slots are handed out only to mounts that were found: if just mounts 5 and 7 exist, the block
  // holds two matrices, slot 0 for mount 5 and slot 1 for mount 7.
  size_t slot = 0;
  for (int mount = 0; mount < kMountCount; ++mount) {
    if (found[mount] < 0) continue;
    sHierarchyNode& node = nodes[size_t(found[mount])];
    mountMatrices[mount] = &mountMatrixBlock[slot++];
    node.attachedMatrix = mountMatrices[mount];
    node.blendEnabled = IgnoresBlending(mount) ? 0 : 1;
  }
  for (int i = 0; i < kNamedNodeCount; ++i) namedNodes[i] = FindNode(gNamedNodeNames[i]);
  // Comes last because it reads the namedNodes filled just above.
  CreateProceduralBones();
}

void CMeshModel::CreateProceduralBones() {
  // A controller made by an earlier load stays: nodes and characters may hold it.
  for (int i = 0; i < kProceduralBoneCount; ++i) {
    if (namedNodes[gProceduralBoneNames[i].node] != -1 && !proceduralBones[i])
      proceduralBones[i] = std::make_unique<CProceduralBone>(gProceduralBoneNames[i].controller);
  }
}

void CMeshModel::GroupTrianglesBySubObject() {
  // These kinds are not split by node: the triangles are copied in their order and the nodes'
  // triangle ranges stay as they are.
  if (kind == MESH_OBJECT_LIST || kind == MESH_OPTIMISED_LIST) {
    groupedTriangles = triangles;
    return;
  }
  groupedTriangles.clear();
  const int32_t count = TriangleCount();
  for (sHierarchyNode& node : nodes) {
    // Counted in triangles, not indices, hence the division by three; the range ends before
    // trianglesEnd.
    node.trianglesFirst = int32_t(groupedTriangles.size() / 3);
    // Stops early once as many triangles are grouped as the model has.
    for (int32_t t = 0; t < count && int32_t(groupedTriangles.size() / 3) < count; ++t) {
      const int32_t first = triangles[size_t(3 * t)];
      // The first corner alone decides. For a node with vertices 100 up to but not including 200,
      // triangle (120, 121, 122) belongs to it and one starting at 200 does not. A triangle whose
      // first corner lies in no node's range is left out.
      if (first >= node.verticesFirst && first < node.verticesLast)
        groupedTriangles.insert(groupedTriangles.end(), &triangles[size_t(3 * t)],
                                &triangles[size_t(3 * t)] + 3);
    }
    node.trianglesEnd = int32_t(groupedTriangles.size() / 3);
  }
}

// The pointers go stale when the vertices vector reallocates, so this must run again after that.
// The indices are the lasting reference; one out of range gives null.
void CMeshModel::RebindEdgeVertices() {
  for (sMeshEdge& edge : edges) {
    for (int i = 0; i < 2; ++i) {
      const int32_t index = edge.vertexIndices[i];
      edge.vertices[i] = index >= 0 && index < VertexCount() ? &vertices[size_t(index)] : nullptr;
    }
  }
}

void CMeshModel::BuildSkinTables() {
  const size_t vertexCount = vertices.size();
  // Sized before the passes, because AddBoneInfluences checks vertex numbers against this table. A
  // model without nodes keeps zeros here.
  vertexFirstInfluence.assign(vertexCount, 0);
  vertexInfluenceCount.assign(vertexCount, 0);
  if (nodes.empty()) return;
  const sHierarchyNode* end = nodes.data() + nodes.size();
  int32_t bones = 0;
  nodes[0].CollectBoneInfluences(1, bones, *this, end);
  int32_t offset = 0;
  for (size_t v = 0; v < vertexCount; ++v) {
    // Running total of the counts: vertices with 2, 0 and 3 influences start at 0, 2 and 2, and
    // the total is 5.
    vertexFirstInfluence[v] = offset;
    offset += vertexInfluenceCount[v];
    vertexInfluenceCount[v] = 0;  // the second pass counts them again as it fills them
  }
  influenceCount = offset;
  influencePositions.assign(size_t(offset), Vector(0, 0, 0, 0));
  influenceNormals.assign(size_t(offset), Vector(0, 0, 0, 0));
  influenceBones.assign(size_t(offset), 0);
  boneMatrices.assign(size_t(bones), Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // Pass 2 has to number the bones from the same start as pass 1, whose count sized boneMatrices.
  bones = 0;
  nodes[0].CollectBoneInfluences(2, bones, *this, end);
}

void CMeshModel::AddBoneInfluences(int pass, int bone, const sBoneData& data) {
  for (const sBoneWeight& weight : data.weights) {
    // Both passes drop the same entries, so the counts and the filled slots agree; only the first
    // reports them.
    if (weight.vertex < 0 || size_t(weight.vertex) >= vertexFirstInfluence.size()) {
      if (pass == 1)
        CConsole::print(1, "Bone %d of model %s weights vertex %d of %d: entry dropped", bone,
                        name.c_str(), weight.vertex, VertexCount());
      continue;
    }
    const size_t v = size_t(weight.vertex);
    if (pass == 1) {
      ++vertexInfluenceCount[v];
      continue;
    }
    // The count doubles as the fill position: a vertex starting at 2 with three influences fills
    // slots 2, 3 and 4, and its count ends at 3 again.
    const size_t slot = size_t(vertexFirstInfluence[v] + vertexInfluenceCount[v]++);
    if (slot >= influenceBones.size()) continue;  // a pass 2 without its pass 1
    influenceBones[slot] = bone;
    influencePositions[slot] =
        Vector(weight.position[0], weight.position[1], weight.position[2], weight.position[3]);
    // With w 0 a matrix's translation does not move the normal.
    influenceNormals[slot] = Vector(weight.normal[0], weight.normal[1], weight.normal[2], 0);
  }
}
