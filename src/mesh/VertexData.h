// The vertex store that render shaders and index lists draw: per-vertex attribute arrays in
// system memory, an optional interleaved copy in fast vertex memory, the transform baked into the
// positions and the chain of index groups. So far the members and the operations the renderer
// uses; the builders, transforms and welding come with the mesh geometry.
#pragma once

#include <cstdint>

#include "world/MathTypes.h"

class CIndexList;

// Attribute bits of the arrays.
enum : int32_t {
  VERTEX_POSITIONS = 1,
  VERTEX_NORMALS = 2,
  VERTEX_TEXCOORDS0 = 4,
  VERTEX_TEXCOORDS1 = 8,
  VERTEX_COLORS = 0x10,
  VERTEX_ALL = 0x1F,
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
  void FreeArrays();
  // The arrays named by the bits for count vertices (none for a count of 0 or less).
  void Allocate(int count, int32_t flags);
  // The mean of the positions, once: an unset centre (all FLT_MAX) is computed when there are
  // vertices.
  void ComputeCentre();
  bool CentreIsSet() const;
  // Once per frame stamp, refreshes the interleaved copy by the upload mode; false when a
  // per-frame copy gets no fast memory (the previous pointers stay).
  bool UpdateForFrame(int32_t frame);
  bool AllocateInterleaved();
  float* CopyToInterleaved(int32_t flags);

  int32_t vertexCount;
  int32_t writeCursor;
  float* positions;  // x, y, z, w per vertex, 16-byte aligned
  float* normals;    // x, y, z, 1 per vertex, 16-byte aligned
  float* texCoords0;
  float* texCoords1;
  uint32_t* colors;  // four bytes per vertex
  uint8_t interleaved;
  int32_t frameStamp;
  int32_t stride;  // floats per vertex of the interleaved copy
  float* interleavedBlock;
  float* interleavedNormals;
  float* interleavedTexCoords0;
  float* interleavedTexCoords1;
  float* interleavedColors;
  uint8_t frameArrays;
  int32_t uploadMode;  // 0 static, 1 animated, 2 per frame
  uint8_t transformPositions;  // the positions are in world coordinates
  int32_t positionComponents;
  const Matrix* transform;  // not owned; multiplied onto the modelview when drawn
  CIndexList* indexGroups;  // owned chain
  CVertexData* source;      // the vertex data this one is an instance of
  CVector3 centre;
};
