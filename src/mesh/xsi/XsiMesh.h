// The meshes of dotXSI models: one shape (the vertex arrays), triangle and polygon lists that
// index into it, and an optional shape animation (key shapes blended by a curve). The build turns
// them into the mesh's vertex records and triangles, welding corners that share position, normal
// and texture coordinates and grouping the lists by texture.
//
// Files come from outside: every count is bounded by the text that is left (arrays grow as
// their values are read, never by a count read from the file), and every index is checked
// against its array before the build uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/NamedValue.h"
#include "mesh/xsi/XsiFCurve.h"
#include "render/MeshVertex.h"

class CFieldReader;
class CFieldWriter;
class CTextReader;
class CXsiNode;
class CXsiScene;

// One set of vertex arrays.
class CXsiShape {
 public:
  virtual ~CXsiShape() = default;
  // Reads an SI_Shape body after its keyword.
  bool Read(CTextReader& reader);
  // Position, texture coordinates (or zero) and normal (where the shape has one) of each entry
  // into consecutive records.
  void CopyToVertices(sMeshVertex* destination) const;

  int32_t PositionCount() const { return int32_t(positions.size() / 4); }
  int32_t NormalCount() const { return int32_t(normals.size() / 3); }
  int32_t CoordinateCount() const { return int32_t(coordinates.size() / 2); }

  std::string name;
  std::vector<float> positions;    // x, y, z, w (w = 1) per entry
  std::vector<float> normals;      // x, y, z per entry
  std::vector<float> coordinates;  // u, v per entry
};

// One SI_TriangleList, or an SI_PolygonList fanned into triangles.
class CXsiPrimitiveList {
 public:
  virtual ~CXsiPrimitiveList() = default;
  // Read a body after its keyword; false when an index block ends before its count.
  bool ReadTriangles(CTextReader& reader);
  bool ReadPolygons(CTextReader& reader);
  // Whether every index lies inside the shape's arrays.
  bool IndicesFit(const CXsiShape& shape) const;

  int32_t TriangleCount() const { return int32_t(positionIndices.size() / 3); }

  std::string materialName;
  bool hasNormals = false;
  bool hasCoordinates = false;
  std::vector<int32_t> positionIndices;    // three per triangle
  std::vector<int32_t> normalIndices;      // three per triangle, or none
  std::vector<int32_t> coordinateIndices;  // three per triangle, or none
};

// Key shapes blended by a curve.
class CXsiShapeAnimation {
 public:
  // The positions of all key shapes together stay below this many floats (32 MB), room for
  // hundreds of key shapes of the meshes a game uses.
  static constexpr size_t kMaxKeyShapeFloats = size_t(1) << 23;

  virtual ~CXsiShapeAnimation() = default;
  // Reads an SI_ShapeAnimation body after its keyword; baseShape must be set.
  bool Read(CTextReader& reader);

  std::string name;
  std::vector<CXsiShape> keyShapes;
  const CXsiShape* baseShape = nullptr;
  CXsiFCurve curve;
};

class CXsiMesh {
 public:
  virtual ~CXsiMesh() = default;
  // Reads an SI_Mesh body after its keyword.
  bool Read(CTextReader& reader);
  // Positions become p x m (all four components), normals n x the upper 3 by 3 of m.
  void Transform(const float m[16]);
  // List order, vertex records, triangles and source indices. A list with an index outside the
  // shape's arrays is dropped with an error line.
  void BuildVertices(const CXsiScene& scene);
  // The vertex records into destination; the byte count.
  size_t CopyVertices(sMeshVertex* destination) const;

  int32_t VertexCount() const { return int32_t(vertices.size()); }
  int32_t TriangleCount() const { return int32_t(triangles.size() / 3); }

  std::string name;
  CXsiShape shape;
  std::vector<std::unique_ptr<CXsiPrimitiveList>> lists;  // file order
  CXsiShapeAnimation shapeAnimation;
  std::vector<int32_t> listOrder;
  std::vector<sMeshVertex> vertices;
  std::vector<int32_t> triangles;  // three vertex indices each, in build order
  std::vector<int32_t> sourcePositionIndex;
  std::vector<int32_t> sourceNormalIndex;  // -1 for a corner without a normal
  int32_t enveloped = 0;
};

// The texture file name that orders a list: its library material's, or "dummy.pic" where the
// library lacks the material or the material has no texture.
const std::string& ListTextureName(const CXsiPrimitiveList& list, const CXsiScene& scene);
// Byte order of the two lists' texture file names: -1, 0 or 1.
int CompareListTextures(const CXsiPrimitiveList& a, const CXsiPrimitiveList& b,
                        const CXsiScene& scene);

// The track of a node's key shapes: never evaluated by the node's own evaluation, it hands the
// shape blending its length and matrix.
class CXsiShapeAnimTrack : public CNamedValue {
 public:
  explicit CXsiShapeAnimTrack(const char* name);
  // The stored matrix as a pose entry; the time plays no part.
  void Evaluate(sAnimPoseEntry& out, float time) const override;
  float GetEndTime() const override { return length; }
  // Length from the shape curve's last key (kept when it has none), key shape count, the node's
  // base pose, the key shapes' vertex count and the node's first vertex.
  void InitFromNode(const CXsiNode& node);

  // The animation cache's record after the track's id and name: int32 first vertex, key shape
  // count and vertex count, float length, the 16 floats of the matrix. A negative count fails.
  static constexpr size_t kBinarySize = 4 * 4 + 16 * 4;
  bool ReadBinary(CFieldReader& file);
  void WriteBinary(CFieldWriter& file) const;

  int32_t firstVertex = 0;
  int32_t keyShapeCount = 0;
  int32_t vertexCount = 0;
  float length = 1.0f;  // seconds
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
