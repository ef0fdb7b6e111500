/*
 * Keeps vertex attributes in separate arrays and packs them into one interleaved block for
 * drawing. Allocate creates the arrays, the caller fills them, and UpdateForFrame then copies them
 * at most once per frame number, as uploadMode tells. AllocateInterleaved fixes the layout from
 * the arrays that exist, and CopyToInterleaved walks the same layout, so the set of arrays must
 * not change between the two. While source is set, the arrays are treated as borrowed and are not
 * freed.
 */
#include "mesh/VertexData.h"

#include <cfloat>
#include <cstring>
#include <new>

#include "render/IndexList.h"
#include "render/VertexMemory.h"

namespace {

// Positions and normals: room for two spare entries, 16-byte aligned.
float* AllocateQuads(int count) {
  // An entry is four floats, so a count of 3 takes 5 entries or 80 bytes. Memory from the aligned
  // operator new must go back through the aligned delete in FreeQuads.
  return static_cast<float*>(
      ::operator new(sizeof(float) * 4 * size_t(count + 2), std::align_val_t(16)));
}

void FreeQuads(float*& quads) {
  if (quads) ::operator delete(quads, std::align_val_t(16));
  quads = nullptr;
}

}  // namespace

CVertexData::CVertexData() {
  // Reset only nulls pointers that nothing owns yet.
  positions = normals = texCoords0 = texCoords1 = nullptr;
  colors = nullptr;
  indexGroups = nullptr;
  source = nullptr;
  Reset();
}

CVertexData::~CVertexData() {
  FreeArrays();
  // The index groups are deleted even when the arrays are borrowed.
  delete indexGroups;
}

// Drops the pointers without freeing anything, so owned arrays must be released first.
void CVertexData::Reset() {
  vertexCount = 0;
  writeCursor = 0;
  positions = normals = texCoords0 = texCoords1 = nullptr;
  colors = nullptr;
  interleaved = 0;
  // Any frame number other than -2 now counts as new.
  frameStamp = -2;
  stride = 0;
  interleavedBlock = interleavedNormals = interleavedTexCoords0 = interleavedTexCoords1 =
      interleavedColors = nullptr;
  frameArrays = 0;
  uploadMode = 2;
  transformPositions = 0;
  positionComponents = 3;
  transform = nullptr;
  indexGroups = nullptr;
  source = nullptr;
  // FLT_MAX in all three coordinates marks a centre that is not computed yet.
  centre = CVector3(FLT_MAX, FLT_MAX, FLT_MAX);
}

void CVertexData::FreeArrays() {
  if (source) return;
  FreeQuads(positions);
  FreeQuads(normals);
  delete[] texCoords0;
  delete[] texCoords1;
  delete[] colors;
  texCoords0 = texCoords1 = nullptr;
  colors = nullptr;
}

// New arrays are uninitialised, and an attribute without its flag stays null. A count of 0
// allocates nothing.
void CVertexData::Allocate(int count, int32_t flags) {
  FreeArrays();
  if (count > 0) {
    if (flags & VERTEX_POSITIONS) positions = AllocateQuads(count);
    if (flags & VERTEX_NORMALS) normals = AllocateQuads(count);
    if (flags & VERTEX_TEXCOORDS0) texCoords0 = new float[size_t(count) * 2];
    if (flags & VERTEX_TEXCOORDS1) texCoords1 = new float[size_t(count) * 2];
    if (flags & VERTEX_COLORS) colors = new uint32_t[size_t(count)];
  }
  vertexCount = count;
}

bool CVertexData::CentreIsSet() const {
  return !(centre.x == FLT_MAX && centre.y == FLT_MAX && centre.z == FLT_MAX);
}

void CVertexData::ComputeCentre() {
  // A centre once set is kept even if the positions change later.
  if (CentreIsSet() || vertexCount == 0 || !positions) return;
  long double sum[3] = {0, 0, 0};
  for (int i = 0; i < vertexCount; ++i) {
    // Entries are four floats apart, but only x, y and z are averaged.
    for (int k = 0; k < 3; ++k) sum[k] += positions[i * 4 + k];
  }
  const float reciprocal = 1.0f / float(vertexCount);
  centre = CVector3(float(sum[0] * reciprocal), float(sum[1] * reciprocal),
                    float(sum[2] * reciprocal));
}

bool CVertexData::AllocateInterleaved() {
  // Counted in floats, with the position's three always present. Normals and one set of texture
  // coordinates make 8, or 32 bytes per vertex: normals start at float 3, texture coordinates at
  // float 6.
  stride = 3 + (normals ? 3 : 0) + (texCoords0 ? 2 : 0) + (texCoords1 ? 2 : 0) + (colors ? 1 : 0);
  float* block = static_cast<float*>(VarAlloc(size_t(vertexCount) * size_t(stride) * 4));
  if (!block) return false;
  interleaved = 1;
  interleavedBlock = block;
  float* at = block + 3;
  interleavedNormals = normals ? at : nullptr;
  at += normals ? 3 : 0;
  interleavedTexCoords0 = texCoords0 ? at : nullptr;
  at += texCoords0 ? 2 : 0;
  interleavedTexCoords1 = texCoords1 ? at : nullptr;
  at += texCoords1 ? 2 : 0;
  interleavedColors = colors ? at : nullptr;
  return true;
}

// Returns the place just past the last vertex, or null without a block. The cursor also steps over
// attributes that the flags leave out, so their earlier contents stay in the block.
float* CVertexData::CopyToInterleaved(int32_t flags) {
  float* at = interleavedBlock;
  if (!at) return nullptr;
  for (int i = 0; i < vertexCount; ++i) {
    if (positions && (flags & VERTEX_POSITIONS)) std::memcpy(at, positions + i * 4, 12);
    at += 3;
    if (normals) {
      if (flags & VERTEX_NORMALS) std::memcpy(at, normals + i * 4, 12);
      at += 3;
    }
    if (texCoords0) {
      if (flags & VERTEX_TEXCOORDS0) std::memcpy(at, texCoords0 + i * 2, 8);
      at += 2;
    }
    if (texCoords1) {
      if (flags & VERTEX_TEXCOORDS1) std::memcpy(at, texCoords1 + i * 2, 8);
      at += 2;
    }
    if (colors) {
      // The four colour bytes are copied unchanged into a float's slot; an assignment would
      // convert the number.
      if (flags & VERTEX_COLORS) std::memcpy(at, colors + i, 4);
      at += 1;
    }
  }
  return at;
}

bool CVertexData::UpdateForFrame(int32_t frame) {
  if (frame == frameStamp) return true;
  frameStamp = frame;
  // Mode 2 takes a new block and must therefore copy everything; mode 1 rewrites positions and
  // normals in the block it has. Other modes copy nothing.
  if (uploadMode == 2) {
    if (!AllocateInterleaved()) return false;
    CopyToInterleaved(VERTEX_ALL);
  } else if (uploadMode == 1) {
    CopyToInterleaved(VERTEX_POSITIONS | VERTEX_NORMALS);
  }
  return true;
}
