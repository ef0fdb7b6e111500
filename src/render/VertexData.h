// The vertex store of everything drawn from vertex arrays (mesh objects, terrain blocks,
// billboard meshes, effect geometry): per-vertex attribute arrays in system memory chosen by flag
// bits, an optional interleaved copy in fast vertex memory, the transform baked into the
// positions and the chain of index groups that say which vertices form primitives.
//
// A vertex data may be an instance of another (sharing its arrays and interleaved copy), and
// skinned instances write their deformed positions and normals into arrays taken from the frame
// arena. Without fast vertex memory (every driver here) the arrays stay and are drawn from
// directly. Main thread only.
#pragma once

#include <cstdint>

#include "world/math/MathTypes.h"

class CIndexList;
struct sMeshVertex;

// Attribute bits of the arrays.
enum : int32_t {
  VERTEX_POSITIONS = 1,
  VERTEX_NORMALS = 2,
  VERTEX_TEXCOORDS0 = 4,
  VERTEX_TEXCOORDS1 = 8,
  VERTEX_COLORS = 0x10,
  VERTEX_ALL = 0x1F,
};

// Upload modes: how the interleaved copy lives.
enum : int32_t {
  UPLOAD_STATIC = 0,     // copied once; the arrays are then freed (unless an instance)
  UPLOAD_ANIMATED = 1,   // a permanent copy whose positions and normals follow every frame
  UPLOAD_PER_FRAME = 2,  // a fresh copy in per-frame memory each frame
};

class CVertexData {
 public:
  CVertexData();
  // Frees the arrays (an instance owns none) and deletes the index-group chain.
  virtual ~CVertexData();
  CVertexData(const CVertexData&) = delete;
  CVertexData& operator=(const CVertexData&) = delete;

  // Every array, counter and pointer back to its start value without freeing anything (for a
  // pool record re-used in place).
  void Reset();
  // Frees the own arrays; nothing for an instance.
  void FreeArrays();
  // The arrays named by the bits for count vertices (none for a count of 0 or less); the count
  // is set either way and the write cursor stays.
  void Allocate(int count, int32_t flags);
  // Allocate, with the write cursor back at the first vertex.
  void Begin(int count, int32_t flags);
  // Becomes an instance of the source: its arrays, centre and interleaved copy. A source in the
  // animated mode without a copy makes the instance per-frame data.
  void ShareFrom(CVertexData* from);
  // An instance takes positions and normals for this frame from the frame arena (false, with no
  // positions, when it is full); other vertex data keeps its own arrays and answers true.
  bool AllocateFrameArrays();
  void ReleaseFrameArrays();

  // Writers at the cursor; a position also advances it, so a vertex's other attributes come
  // first. Nothing is written past the vertex count or into an array that was not allocated.
  void AddPosition(const Vector& position);
  void AddPosition(const float* xyzw);
  void AddPositionXYZW(float x, float y, float z, float w);
  void SetNormal(const CVector3& normal);
  void SetNormalXYZ(float x, float y, float z);
  void SetTexCoord0(const CVector2& uv);
  void SetTexCoord0UV(float u, float v);
  void SetTexCoord1(const CVector2& uv);
  void SetTexCoord1UV(float u, float v);
  void SetColor(const uint8_t rgba[4]);
  void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // Positions, normals and both coordinate sets from model vertex records.
  void SetFromVertexRecords(int count, const sMeshVertex* records);
  // Appends an index group (owned from then on) at the end of the chain.
  void AddIndexGroup(CIndexList* list);

  int GetTriangleCount() const;
  // The x, y, z of triangle n's three corners; out stays as it was when there is no such
  // triangle.
  void GetTriangle(int n, float out[9]) const;
  // The mean of the positions, once: an unset centre (all FLT_MAX) is computed when there are
  // vertices.
  void ComputeCentre();
  bool CentreIsSet() const;

  // Remembers the matrix; a mirroring matrix reverses the winding of every index group, and with
  // transformPositions the positions are moved by it. An instance only remembers the matrix.
  void ApplyTransform(bool transformPositions, const Matrix* matrix);
  // Builds the interleaved copy while fast memory is in its fill phase (outside it the data is
  // per-frame data); false when the memory has no room.
  bool Prepare(bool isStatic);
  // The copy's block in fast memory with the layout of the present arrays; false when none.
  bool AllocateInterleaved();
  // Copies the attributes named by the bits into the copy, leaving the others' places as they
  // are; the address just past the last vertex.
  float* CopyToInterleaved(int32_t flags);
  // Once per frame stamp, refreshes the interleaved copy by the upload mode; false when a
  // per-frame copy gets no fast memory (the previous pointers stay).
  bool UpdateForFrame(int32_t frame);
  // Merges equal vertices that lie within `window` of each other in the array (0: anywhere),
  // drops vertices no index group uses and renumbers the index groups.
  void WeldVertices(int window);

  int32_t vertexCount;
  int32_t writeCursor;
  float* positions;  // x, y, z, w per vertex, 16-byte aligned
  float* normals;    // x, y, z, 1 per vertex, 16-byte aligned
  float* texCoords0;
  float* texCoords1;
  uint32_t* colors;  // four bytes per vertex
  uint8_t interleaved;
  int32_t frameStamp;  // -2 after reset, -1 right after Prepare built a copy
  int32_t stride;      // floats per vertex of the interleaved copy
  float* interleavedBlock;
  float* interleavedNormals;
  float* interleavedTexCoords0;
  float* interleavedTexCoords1;
  float* interleavedColors;
  uint8_t frameArrays;  // positions and normals come from the frame arena
  int32_t uploadMode;   // UPLOAD_STATIC, UPLOAD_ANIMATED or UPLOAD_PER_FRAME
  uint8_t transformPositions;  // the positions are in world coordinates
  int32_t positionComponents;
  const Matrix* transform;  // not owned; multiplied onto the modelview when drawn
  CIndexList* indexGroups;  // owned chain
  CVertexData* source;      // the vertex data this one is an instance of
  CVector3 centre;
};
