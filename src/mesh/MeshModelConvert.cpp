// The Softimage model conversion: a Softimage model tree into a conversion tree, and from it the
// mesh model's nodes, vectors, vertex records, triangles, wire indices and materials. It reports
// through message boxes, as the editor's importers do; a mesh it cannot convert aborts the
// conversion. The tree comes from a file reader, so every index in it is checked before use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Console.h"
#include "mesh/HrcNode.h"
#include "mesh/MeshException.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "platform/Platform.h"
#include "render/TextureManager.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Compared with the area of the polygon's projection onto two axes, in squared model units, so a
// tilted polygon is measured slightly smaller than it is.
constexpr double kSmallPolygonArea = 1e-6;
const char* const kDummyTexture = "system\\dummy.tga";

// The type indexes the text table directly, so the table must keep the order of the SOFTIMAGE_
// values. The flag is written even for a type outside the table, which gets the text "Unknown
// node".
const char* NodeTypeText(int32_t type, bool* supported) {
  static const char* const kTexts[] = {"Nill",  "Patch node",  "Face",      "PMesh",
                                       "Mesh",  "Joint",       "Spline",    "Meta system",
                                       "Meta ball", "Nurbs curve", "Nurbs curve"};
  *supported = type == SOFTIMAGE_NULL || type == SOFTIMAGE_MESH || type == SOFTIMAGE_JOINT;
  return type >= 0 && type <= SOFTIMAGE_NURBS_CURVE_2 ? kTexts[type] : "Unknown node";
}

void MessageBox(const char* text, const char* caption, UINT icon) {
  Sys_MessageBox(nullptr, text, caption, MB_OK | icon);
}

// Why a mesh's indices cannot be used, or null.
const char* FindMeshIndexFault(const sSoftimageMesh& mesh) {
  const int64_t vertexCount = int64_t(mesh.positions.size());
  // A mesh without materials still has slot 0, which ConvertOne later fills with the dummy
  // texture. The upper limit 0xFFFF is there because ConvertMesh narrows the material to 16 bits.
  const int64_t slots = std::max<int64_t>(1, int64_t(mesh.materials.size()));
  for (const sSoftimagePolygon& polygon : mesh.polygons) {
    if (polygon.material < 0 || polygon.material >= slots || polygon.material > 0xFFFF)
      return "a polygon's material";
    for (const sSoftimageCorner& corner : polygon.corners) {
      if (corner.vertex < 0 || corner.vertex >= vertexCount) return "a corner's vertex";
    }
  }
  // Element 0 is left out here and in ConvertMesh alike; the two loops must start at the same
  // edge, or an unchecked index would reach the wire list.
  for (size_t e = 1; e < mesh.edges.size(); ++e) {
    for (int32_t v : mesh.edges[e]) {
      if (v < 0 || v >= vertexCount) return "an edge's vertex";
    }
  }
  return nullptr;
}

// Walks the node and its subtree, then its next siblings, in pre-order, without recursing along
// the sibling chains.
template <class Node, class Visit>
void PreOrder(Node* node, Visit&& visit) {
  // The recursion is as deep as the tree, not as long as its sibling chains. The offsets and the
  // model arrays rely on this one order, so changing it affects AssignOffsets and the builders
  // together.
  for (; node; node = node->nextSibling.get()) {
    visit(*node);
    PreOrder(node->firstChild.get(), visit);
  }
}

int32_t ChildCount(const sHrcNode& node) {
  int32_t count = 0;
  for (const sHrcNode* child = node.firstChild.get(); child; child = child->nextSibling.get())
    ++count;
  return count;
}

}  // namespace

sHrcNode::sHrcNode() = default;
sHrcNode::~sHrcNode() {
  delete materials;
  // Long sibling chains are freed one by one instead of by nested destructors.
  std::unique_ptr<sHrcNode> next = std::move(nextSibling);
  while (next) next = std::move(next->nextSibling);
}

// Gives the position of the named material in this node's list, adding it at the end if it is new.
// The counting loop has no null check, so it needs FindOrAppend to return an entry of this same
// list.
int32_t sHrcNode::FindOrAppendMaterial(const char* materialName) {
  if (!materials) {
    materials = new CMeshMaterial(materialName);
    return 0;
  }
  const CMeshMaterial* found = materials->FindOrAppend(materialName);
  int32_t index = 0;
  for (const CMeshMaterial* m = materials; m != found; m = m->next) ++index;
  return index;
}

// Returns null for a negative index and for one past the end: the first never enters the loop and
// fails the final test, the second runs out of list.
const CMeshMaterial* sHrcNode::MaterialAt(int32_t index) const {
  const CMeshMaterial* m = materials;
  for (; m && index > 0; m = m->next) --index;
  return index == 0 ? m : nullptr;
}

// Composes scale first, then the rotations about x, y and z, then the translation. Needs scale,
// rotation and translation to be set already.
void sHrcNode::ComputeLocalMatrix() {
  float angle[3];
  for (int i = 0; i < 3; ++i) {
    // The angles are radians: they go to degrees and straight back, which changes nothing beyond
    // float rounding.
    const float degrees = rotation[i] * 180.0f / kPi;
    angle[i] = degrees * kPi / 180.0f;
  }
  const float cx = std::cos(angle[0]), sx = std::sin(angle[0]);
  const float cy = std::cos(angle[1]), sy = std::sin(angle[1]);
  const float cz = std::cos(angle[2]), sz = std::sin(angle[2]);
  // Rz * Ry * Rx by rows.
  const float r[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                         {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                         {-sy, cy * sx, cy * cx}};
  float* m = localMatrix.m;
  for (int column = 0; column < 3; ++column) {
    // The matrix is stored by columns, so m[4] to m[6] is the turned y axis. Scaling a whole
    // column applies the scale before the rotation: with no rotation and scale (2, 1, 1), m[0] is
    // 2 and the other diagonal terms stay 1.
    for (int row = 0; row < 3; ++row) m[4 * column + row] = r[row][column] * scale[column];
    m[4 * column + 3] = 0;
  }
  m[12] = translation[0];
  m[13] = translation[1];
  m[14] = translation[2];
  m[15] = 1;
}

// Converts this node and everything below it but not its siblings, which Convert handles. Returns
// -1 as soon as a mesh in the subtree fails; the counter may be null.
int sHrcNode::ConvertOne(const sSoftimageNode& source, int* unsupported) {
  name = source.name;
  for (int i = 0; i < 3; ++i) {
    scale[i] = source.scale[i];
    rotation[i] = source.rotation[i];
    translation[i] = source.translation[i];
  }
  scale[3] = 1;
  translation[3] = 1;
  ComputeLocalMatrix();

  bool supported = false;
  const char* typeText = NodeTypeText(source.type, &supported);
  CConsole::print(0, "%s node %s (%s)", supported ? "supported" : "UNSUPPORTED", name.c_str(),
                  typeText);
  // An unsupported node is counted but still kept with its transform and children, so the matrices
  // below it stay right.
  if (!supported && unsupported) ++*unsupported;

  // A mesh node without mesh data passes as a node with no geometry.
  if (source.type == SOFTIMAGE_MESH && source.mesh) {
    const sSoftimageMesh& mesh = *source.mesh;
    // After this call the corners hold material slots of the source mesh; the loop below turns
    // them into indices into this node's material list.
    if (ConvertMesh(mesh) != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "Error was in mesh-model: %20s\n", name.c_str());
      MessageBox(text, "Error importing model", MB_ICONERROR);
      return -1;
    }
    materialSlotCount = int32_t(mesh.materials.size());
    for (int32_t slot = 0; slot < materialSlotCount; ++slot) {
      const sSoftimageMaterial& material = mesh.materials[size_t(slot)];
      // The material's own texture wins over the mesh's default. With neither, the slot takes the
      // dummy name and its texture coordinates stay as they are.
      const sSoftimageTexture* texture = material.hasTexture ? &material.texture
                                         : mesh.hasDefaultTexture ? &mesh.defaultTexture
                                                                  : nullptr;
      // Slots naming the same file share one material: files A, B, A, C give the indices 0, 1, 0,
      // 2. This needs the node's list to be empty at the start, as it is for a freshly made node.
      const int32_t index =
          FindOrAppendMaterial(texture ? texture->fileName.c_str() : kDummyTexture);
      AssignMaterial(slot, texture, index);
    }
    // The index check let through only material 0 for such a mesh, so this one call covers its
    // corners.
    if (materialSlotCount == 0) AssignMaterial(0, nullptr, FindOrAppendMaterial(kDummyTexture));
  }
  if (source.skeletonType == kSkeletonTypeEskel) CConsole::print(1, "DK_ESKEL unsupported");

  if (source.firstChild) {
    firstChild = std::make_unique<sHrcNode>();
    if (firstChild->Convert(*source.firstChild, unsupported) != 0) return -1;
  }
  return 0;
}

// Converts this node and then the siblings after it, each with its own subtree. On failure the
// nodes made so far stay attached and are freed with the tree.
int sHrcNode::Convert(const sSoftimageNode& source, int* unsupported) {
  if (ConvertOne(source, unsupported) != 0) return -1;
  // The siblings follow one another here rather than nesting, so a long chain costs no depth.
  sHrcNode* previous = this;
  for (const sSoftimageNode* sibling = source.nextSibling.get(); sibling;
       sibling = sibling->nextSibling.get()) {
    previous->nextSibling = std::make_unique<sHrcNode>();
    previous = previous->nextSibling.get();
    if (gConsole) gConsole->PushStateString(" ");
    const int result = previous->ConvertOne(*sibling, unsupported);
    // Popped before the result is tested, so the console's state strings stay balanced when a
    // sibling fails.
    if (gConsole) gConsole->PopStateString();
    if (result != 0) return -1;
  }
  return 0;
}

// Fills the node's vectors, corners, triangles and wire indices, with indices local to the node.
// Returns -1 for a bad index or a polygon that cannot be cut, and may then leave the arrays partly
// filled.
int sHrcNode::ConvertMesh(const sSoftimageMesh& mesh) {
  vectors.clear();
  corners.clear();
  triangles.clear();
  wireIndices.clear();
  // Must come first: the code below uses vertex and material indices without checking them again.
  if (const char* fault = FindMeshIndexFault(mesh)) {
    CConsole::print(1, "The mesh %s names %s that it does not have", name.c_str(), fault);
    return -1;
  }
  for (const CVector3& p : mesh.positions) vectors.emplace_back(p.x, p.y, p.z, 1.0f);

  std::vector<sPolygonPoint> points;
  std::vector<int32_t> cut;
  for (size_t number = 0; number < mesh.polygons.size(); ++number) {
    const sSoftimagePolygon& polygon = mesh.polygons[number];
    const int32_t n = int32_t(polygon.corners.size());
    // A polygon of fewer than three corners has no triangles to give.
    if (n < 3) continue;
    auto position = [&](int32_t i) { return mesh.positions[size_t(polygon.corners[size_t(i)].vertex)]; };
    // Taken from the first three consecutive corners that do not lie on a line. Only the sizes of
    // its components matter, so a reflex corner that flips its sign does no harm. If no such
    // corners exist it stays zero and x is dropped.
    CVector3 normal(0, 0, 0);
    for (int32_t i = 0; i + 2 < n; ++i) {
      const CVector3 a = position(i), b = position(i + 1), c = position(i + 2);
      const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
      const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
      const CVector3 cross(e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]);
      if (cross.x != 0 || cross.y != 0 || cross.z != 0) {
        normal = cross;
        break;
      }
    }
    // The axis of the largest component is dropped.
    int dropped = 0;
    if (std::fabs(normal.y) > std::fabs(normal.x)) dropped = 1;
    // Compares with the larger of x and y; a tie keeps the earlier axis. For a normal of (1, -5,
    // 3) y is dropped and the points become (x, z). Dropping the largest component keeps the
    // projection as large as possible and never edge-on.
    if (std::fabs(normal.z) > std::fabs(dropped == 1 ? normal.y : normal.x)) dropped = 2;
    const int u = dropped == 0 ? 1 : 0;
    const int v = dropped == 2 ? 1 : 2;
    points.assign(size_t(n), sPolygonPoint());
    for (int32_t i = 0; i < n; ++i) {
      const CVector3 p = position(i);
      const float c[3] = {p.x, p.y, p.z};
      points[size_t(i)] = {c[u], c[v]};
    }
    double area = 0;
    // The shoelace sum, with the modulo closing the outline. The square (0,0), (1,0), (1,1), (0,1)
    // sums to 2 and gives the area 1; the opposite direction gives -1.
    for (int32_t i = 0; i < n; ++i) {
      const sPolygonPoint& a = points[size_t(i)];
      const sPolygonPoint& b = points[size_t((i + 1) % n)];
      area += a.x * b.y - b.x * a.y;
    }
    area *= 0.5;
    // The polygon is skipped and the mesh goes on without it. A self-crossing outline whose two
    // loops cancel out also ends here, not at the triangulation error.
    if (std::fabs(area) < kSmallPolygonArea) {
      MessageBox("Small polygon detected!\nMesh optimized.", "Warning", MB_ICONWARNING);
      continue;
    }
    // Makes the outline run counterclockwise for the triangulator. Mirroring, unlike reversing the
    // points, keeps point i matched to polygon corner i, which the cut indices depend on.
    if (area < 0) {
      for (sPolygonPoint& p : points) p.x = -p.x;
    }
    // A polygon of n corners gives n - 2 triangles, so five corners need nine indices.
    cut.assign(size_t(n - 2) * 3, 0);
    bool triangulated = false;
    try {
      triangulated = TriangulatePolygon(n, points.data(), cut.data());
    } catch (const char*) {
      // The triangulator's own bookkeeping failed: the polygon is reported as one it cannot cut.
      triangulated = false;
    }
    // The number shown counts from 0 and includes skipped polygons. ConvertOne follows this
    // message with a second one naming the node.
    if (!triangulated) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "This mesh cannot be triangulated.\nIt contains self-intersecting %d-node "
                    "polygon number %d.",
                    n, int(number));
      MessageBox(text, "Importer error", MB_ICONERROR);
      return -1;
    }
    // Each triangle corner gets a record of its own, even where triangles share a polygon corner,
    // so the triangle list simply counts 0, 1, 2 and on. The material still fits 16 bits because
    // of the index check.
    for (int32_t index : cut) {
      sHrcCorner corner;
      SetTriangleCorner(corner, polygon.corners[size_t(index)], uint16_t(polygon.material));
      triangles.push_back(int32_t(corners.size()));
      corners.push_back(corner);
    }
  }
  for (size_t e = 1; e < mesh.edges.size(); ++e) {
    wireIndices.push_back(mesh.edges[e][0]);
    wireIndices.push_back(mesh.edges[e][1]);
  }
  return 0;
}

// Moves the corners of one slot to their final material index and applies the texture's mapping to
// them. Without a texture only the index changes.
void sHrcNode::AssignMaterial(int32_t slot, const sSoftimageTexture* texture, int32_t material) {
  // Materials are found or appended in slot order, so a slot's material index is never above
  // the slot: a corner already assigned never matches a later slot.
  for (sHrcCorner& corner : corners) {
    if (corner.material != slot) continue;
    corner.material = material;
    if (!texture) continue;
    // The swap comes before the repeats, so uRepeat scales what was v. Coordinates (0.25, 0.5)
    // with a swap and repeats 2 and 4 become (0.5, 0.25) and then (1, 1).
    if (texture->swapUV) std::swap(corner.uv[0], corner.uv[1]);
    corner.uv[0] *= texture->uRepeat;
    corner.uv[1] *= texture->vRepeat;
  }
}

// Gives each node the running totals before its own data is added; the totals carry on from the
// values passed in. Nodes with 4, 0 and 3 vectors start at 0, 4 and 4, and the total ends at 7.
void sHrcNode::AssignOffsets(int32_t& vectorTotal, int32_t& vertexTotal) {
  PreOrder(this, [&](sHrcNode& node) {
    node.firstVector = vectorTotal;
    node.firstVertex = vertexTotal;
    vectorTotal += int32_t(node.vectors.size());
    vertexTotal += int32_t(node.corners.size());
  });
}

// Also turns the corner normals into world space in place, so a second call would turn them twice.
// The vectors stay in the node's own space.
void sHrcNode::ComputeWorldMatrices(const Matrix& parent) {
  for (sHrcNode* node = this; node; node = node->nextSibling.get()) {
    node->worldMatrix.Mult(parent, node->localMatrix);
    const float* m = node->worldMatrix.m;
    for (sHrcCorner& corner : node->corners) {
      const float* n = corner.normal;
      float turned[3];
      // Uses the three axis columns without the translation, since a normal is a direction. The
      // result goes to a temporary because each component needs all three old ones.
      for (int row = 0; row < 3; ++row) turned[row] = m[row] * n[0] + m[4 + row] * n[1] + m[8 + row] * n[2];
      const float length =
          std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
      // A zero normal cannot be normalised, so it becomes the x axis instead of dividing by zero.
      if (length == 0) {
        corner.normal[0] = 1;
        corner.normal[1] = corner.normal[2] = 0;
      } else {
        for (int i = 0; i < 3; ++i) corner.normal[i] = turned[i] / length;
      }
    }
    // The children need this node's finished world matrix, so they come after it.
    if (node->firstChild) node->firstChild->ComputeWorldMatrices(node->worldMatrix);
  }
}

// ---------------------------------------------------------------------------------------------
// The model builders

int32_t BuildHrcHierarchy(sHrcNode& root, CMeshModel& model) {
  // Flattens the tree into an array in pre-order, where the child counts are enough to recover its
  // shape. It needs the offsets from AssignOffsets and takes the bone data out of the tree, so it
  // can run only once on a tree.
  model.nodes.clear();
  PreOrder(&root, [&](sHrcNode& node) {
    sHierarchyNode out;
    out.name = node.name;
    out.restMatrix = node.localMatrix;
    out.childCount = ChildCount(node);
    out.vectorsFirst = node.firstVector;
    out.verticesFirst = node.firstVertex;
    // Decided before the bone data is moved away below. A node with bone weights counts as a bone
    // even if it also has vectors.
    const bool bone = node.boneData && !node.boneData->weights.empty();
    out.kind = bone ? sHierarchyNode::KIND_BONE
               : !node.vectors.empty() ? sHierarchyNode::KIND_SUBOBJECT
                                       : sHierarchyNode::KIND_NULL;
    out.boneData = std::move(node.boneData);
    model.nodes.push_back(std::move(out));
  });
  int32_t vectorTotal = 0, vertexTotal = 0;
  PreOrder(&root, [&](const sHrcNode& node) {
    vectorTotal += int32_t(node.vectors.size());
    vertexTotal += int32_t(node.corners.size());
  });
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const bool last = i + 1 == model.nodes.size();
    // A node's range ends where the next one starts, because the array has the same order as the
    // offsets. With starts 0, 4, 4 and a total of 7 the ends are 4, 4, 7, and the middle node is
    // empty.
    model.nodes[i].vectorsEnd = last ? vectorTotal : model.nodes[i + 1].vectorsFirst;
    model.nodes[i].verticesLast = last ? vertexTotal : model.nodes[i + 1].verticesFirst;
  }
  AssignHierarchyIndices(model.nodes.data(), model.NodeCount());
  return model.NodeCount();
}

int32_t BuildHrcVectors(const sHrcNode& root, CMeshModel& model) {
  model.restVectors.clear();
  PreOrder(&root, [&](const sHrcNode& node) {
    // Changes nothing when the offsets come from AssignOffsets, since the array then already ends
    // at this node's start. With wrong offsets it would cut off or pad the data.
    model.restVectors.resize(size_t(node.firstVector));
    model.restVectors.insert(model.restVectors.end(), node.vectors.begin(), node.vectors.end());
  });
  // The current vectors start out as a copy of the rest pose.
  model.vectors = model.restVectors;
  return model.VectorCount();
}

int32_t BuildHrcVertices(const sHrcNode& root, CMeshModel& model) {
  model.vertices.clear();
  PreOrder(&root, [&](const sHrcNode& node) {
    model.vertices.resize(size_t(node.firstVertex));
    for (const sHrcCorner& corner : node.corners) {
      sMeshVertex v;
      FromHrcCorner(v, corner);
      // The corner's index is local to its node: index 2 in a node whose vectors start at 4
      // becomes 6.
      v.vectorIndex += node.firstVector;
      model.vertices.push_back(v);
    }
  });
  return model.VertexCount();
}

// Merges the nodes' materials into the root's list and groups the triangles by material. It
// rewrites the corners' material indices in the tree, so it must not run twice on the same tree.
int32_t BuildHrcTriangles(sHrcNode& root, CMeshModel& model) {
  struct sSorted {
    int32_t material;
    int32_t corners[3];
  };
  std::vector<sSorted> sorted;
  PreOrder(&root, [&](sHrcNode& node) {
    // The node's materials by index, as indices into the root's merged list.
    std::vector<int32_t> merged;
    // The root is visited first and keeps its own indices; other nodes' new names go to the end of
    // its list. A root with A, B and a child with B, C give the child the map 1, 2 and the root
    // the list A, B, C.
    for (const CMeshMaterial* m = node.materials; m; m = m->next)
      merged.push_back(&node == &root ? int32_t(merged.size())
                                      : root.FindOrAppendMaterial(m->name.c_str()));
    for (sHrcCorner& corner : node.corners) {
      const bool known = corner.material >= 0 && size_t(corner.material) < merged.size();
      corner.material = known ? merged[size_t(corner.material)] : 0;
    }
    for (size_t t = 0; t + 2 < node.triangles.size(); t += 3) {
      sSorted triangle;
      const int32_t first = node.triangles[t];
      // The first corner speaks for the triangle, as its three corners come from one polygon and
      // share a material.
      triangle.material = node.corners[size_t(first)].material;
      for (int c = 0; c < 3; ++c) triangle.corners[c] = node.triangles[t + size_t(c)] + node.firstVertex;
      sorted.push_back(triangle);
    }
  });
  // Makes the triangles of one material contiguous, so a single end value can describe the group;
  // being stable, it keeps the tree order inside a group.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const sSorted& a, const sSorted& b) { return a.material < b.material; });
  // Zero marks a material without triangles, which BuildHrcMaterials leaves out.
  for (CMeshMaterial* m = root.materials; m; m = m->next) m->triangleEnd = 0;
  model.triangles.clear();
  for (size_t t = 0; t < sorted.size(); ++t) {
    model.triangles.insert(model.triangles.end(), sorted[t].corners, sorted[t].corners + 3);
    // Later triangles overwrite the value, so it ends up one past the group's last triangle.
    // Triangles of materials 0, 0, 2 give the ends 2, 0, 3.
    if (CMeshMaterial* m = const_cast<CMeshMaterial*>(root.MaterialAt(sorted[t].material)))
      m->triangleEnd = int32_t(t + 1);
  }
  model.groupedTriangles = model.triangles;
  return model.TriangleCount();
}

int32_t BuildHrcWireIndices(const sHrcNode& root, CMeshModel& model) {
  model.wireIndices.clear();
  PreOrder(&root, [&](const sHrcNode& node) {
    for (int32_t index : node.wireIndices) model.wireIndices.push_back(index + node.firstVector);
  });
  return int32_t(model.wireIndices.size());
}

// Needs the group ends set by BuildHrcTriangles. It makes new materials for the model because the
// tree deletes its own list when it goes.
int32_t BuildHrcMaterials(sHrcNode& root, CMeshModel& model) {
  std::vector<const CMeshMaterial*> used;
  for (const CMeshMaterial* m = root.materials; m; m = m->next) {
    if (m->triangleEnd > 0) used.push_back(m);
  }
  // In order of their ends, a group starts where the previous one stops: ends 2, 0, 3 leave two
  // materials, for triangles 0 to 1 and triangle 2.
  std::stable_sort(used.begin(), used.end(), [](const CMeshMaterial* a, const CMeshMaterial* b) {
    return a->triangleEnd < b->triangleEnd;
  });
  for (const CMeshMaterial* m : used) {
    CMeshMaterial* material = new CMeshMaterial(m->name.c_str());
    material->triangleEnd = m->triangleEnd;
    model.AppendMaterial(material);
  }
  return model.materialCount;
}

int32_t BuildHrcModelName(const sHrcNode& root, CMeshModel& model) {
  model.name = root.name;
  return 1;
}

void ImportMaterialTexture(CMeshMaterial& material, int category, const char* modelName) {
  const int slot = gTextureManager ? gTextureManager->ImportTexture(material.name.c_str(), category)
                                   : -1;
  // Without a texture manager the slot is -1, so the first test succeeds and the null manager is
  // not touched.
  if (slot < 0 || slot >= int(gTextureManager->Slots.size()))
    throw MeshException("Import texture %s for model %s", material.name.c_str(),
                        modelName ? modelName : "");
  // From here on the material carries the file name the texture manager holds, not the name from
  // the model.
  material.name = gTextureManager->Slots[size_t(slot)].FileName;
}

// The first texture that fails throws and ends the loop; materials before it already have their
// new names.
void ImportMaterialTextures(CMeshMaterial* materials, int category, const char* modelName) {
  for (CMeshMaterial* m = materials; m; m = m->next) ImportMaterialTexture(*m, category, modelName);
}

// Returns -1 with the model cleared when the tree cannot be converted. A texture that cannot be
// imported throws MeshException instead, after the model's arrays have been filled.
int ConvertSoftimageModel(const sSoftimageNode& root, CMeshModel& model) {
  model.Clear();
  sHrcNode tree;
  int unsupported = 0;
  if (tree.Convert(root, &unsupported) != 0) return -1;
  if (unsupported > 0) CConsole::print(1, "%d unsupported nodes in model %s", unsupported, root.name.c_str());
  int32_t vectorTotal = 0, vertexTotal = 0;
  // The offsets must precede the builders, which add them to node-local indices. The world
  // matrices must precede BuildHrcVertices, which reads the corners whose normals they turn.
  tree.AssignOffsets(vectorTotal, vertexTotal);
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  tree.ComputeWorldMatrices(identity);
  BuildHrcHierarchy(tree, model);
  BuildHrcVectors(tree, model);
  BuildHrcVertices(tree, model);
  BuildHrcTriangles(tree, model);
  BuildHrcWireIndices(tree, model);
  BuildHrcMaterials(tree, model);
  BuildHrcModelName(tree, model);
  model.kind = MESH_HIERARCHICAL;
  // Works on the model's own material list, so it follows BuildHrcMaterials; the name set just
  // before is used in the error text.
  ImportMaterialTextures(model.materials, TEXTURE_OBJECT, model.name.c_str());
  model.ResolveNamedNodes();
  return 0;
}
