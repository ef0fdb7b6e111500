/*
 * Fills separate attribute arrays for a set of vertices, then edits them and copies them,
 * interleaved, into the block that VarAlloc hands out. The usual path is Begin, the writers and
 * AddIndexGroup, then WeldVertices and ApplyTransform, then Prepare, then UpdateForFrame for each
 * frame. Welding and transforming belong before Prepare, because they change only the separate
 * arrays and a static Prepare frees those. A non-null source marks an instance, whose array
 * pointers are borrowed, so the steps that free, weld or move vertices leave it alone. The
 * interleaved block is not freed here; its lifetime belongs to the vertex memory.
 */
#include "render/VertexData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/Console.h"
#include "render/FrameArena.h"
#include "render/IndexList.h"
#include "render/MeshVertex.h"
#include "render/VertexMemory.h"

namespace {

// Positions and normals: room for two spare entries, 16-byte aligned.
float* AllocateQuads(int count) {
  // Each entry is four floats, so 6 vertices take (6 + 2) * 16 = 128 bytes. The contents start
  // uninitialised.
  return static_cast<float*>(
      ::operator new(sizeof(float) * 4 * size_t(count + 2), std::align_val_t(16)));
}

// Memory from the aligned operator new must go back through the delete with the same alignment; a
// plain delete[] on these two arrays would be undefined behaviour.
void FreeQuads(float* quads) {
  if (quads) ::operator delete(quads, std::align_val_t(16));
}

// The arrays of one vertex data, detached from it so that they can be freed later.
struct sVertexArrays {
  float* positions = nullptr;
  float* normals = nullptr;
  float* texCoords0 = nullptr;
  float* texCoords1 = nullptr;
  uint32_t* colors = nullptr;

  // Positions and normals come from AllocateQuads and the other three from new[], hence the two
  // ways of freeing. Clearing the record afterwards makes a second call harmless.
  void Free() {
    FreeQuads(positions);
    FreeQuads(normals);
    delete[] texCoords0;
    delete[] texCoords1;
    delete[] colors;
    *this = sVertexArrays();
  }
};

// Every index group: the chain, and the lists drawn with each of its members.
template <typename Visit>
void ForEachIndexList(CIndexList* head, Visit visit) {
  // Two links are followed: continuation leads from group to group, and next leads through the
  // lists under one group. A null head visits nothing.
  for (CIndexList* group = head; group; group = group->continuation) {
    for (CIndexList* list = group; list; list = list->next) visit(*list);
  }
}

// Expanded along the bottom row (elements 3, 7, 11 and 15) skipping zero elements, so that an
// affine transform costs one 3 by 3 determinant.
float Determinant4(const float* m) {
  float determinant = 0;
  for (int column = 0; column < 4; ++column) {
    // The bottom-row element of this column. For an affine matrix elements 3, 7 and 11 are 0 and
    // element 15 is 1, so only column 3 is worked out and the result is the determinant of the
    // upper 3 by 3 part.
    const float element = m[column * 4 + 3];
    if (element == 0) continue;
    float minor[9];
    int k = 0;
    for (int c = 0; c < 4; ++c) {
      if (c == column) continue;
      for (int r = 0; r < 3; ++r) minor[k++] = m[c * 4 + r];
    }
    // The minor is transposed, which leaves its determinant alone.
    const float cofactor = Determinant3Values(minor[0], minor[1], minor[2], minor[3], minor[4],
                                              minor[5], minor[6], minor[7], minor[8]);
    // Cofactor signs along the bottom row run minus, plus, minus, plus. A matrix that only mirrors
    // x, with diagonal -1, 1, 1, 1, reaches this line once, for column 3, and yields 1 * -1 = -1.
    determinant += (column % 2 == 0 ? -element : element) * cofactor;
  }
  return determinant;
}

// The tolerance is absolute and applies to each component separately: 1.00000 and 1.00005 match,
// 1.0000 and 1.0002 do not, whatever the scale of the model.
bool Within(const float* a, const float* b, int components) {
  for (int k = 0; k < components; ++k) {
    if (std::fabs(a[k] - b[k]) > 0.0001f) return false;
  }
  return true;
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
  delete indexGroups;
}

void CVertexData::Reset() {
  vertexCount = 0;
  writeCursor = 0;
  positions = normals = texCoords0 = texCoords1 = nullptr;
  colors = nullptr;
  interleaved = 0;
  // No frame number of 0 or more equals this stamp, so the first UpdateForFrame after a reset does
  // its work.
  frameStamp = -2;
  stride = 0;
  interleavedBlock = interleavedNormals = interleavedTexCoords0 = interleavedTexCoords1 =
      interleavedColors = nullptr;
  frameArrays = 0;
  uploadMode = UPLOAD_PER_FRAME;
  transformPositions = 0;
  positionComponents = 3;
  transform = nullptr;
  indexGroups = nullptr;
  source = nullptr;
  // FLT_MAX in all three components is the mark for "not computed yet" that CentreIsSet tests.
  centre = CVector3(FLT_MAX, FLT_MAX, FLT_MAX);
}

// An instance's pointers belong to its source, and freeing them here would leave the source with
// dangling arrays. The vertex count is not touched, so code that runs afterwards has to test the
// pointers and not only the count.
void CVertexData::FreeArrays() {
  if (source) return;
  sVertexArrays{positions, normals, texCoords0, texCoords1, colors}.Free();
  positions = normals = texCoords0 = texCoords1 = nullptr;
  colors = nullptr;
}

// Old arrays go first, so data that owns its arrays ends with null pointers for the attributes not
// asked for. The new arrays hold no defined values until they are written.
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

void CVertexData::Begin(int count, int32_t flags) {
  Allocate(count, flags);
  writeCursor = 0;
}

void CVertexData::ShareFrom(CVertexData* from) {
  if (!from || from == this) return;
  // This has to come before source is set, since FreeArrays does nothing once there is a source
  // and the own arrays would leak.
  if (!source) FreeArrays();
  source = from;
  // The pointers are copied as they are now. If the source later reallocates or frees its arrays
  // this instance does not follow, so it must be shared again, and the source has to outlive it.
  vertexCount = from->vertexCount;
  positions = from->positions;
  normals = from->normals;
  texCoords0 = from->texCoords0;
  texCoords1 = from->texCoords1;
  colors = from->colors;
  centre = from->centre;
  interleavedBlock = from->interleavedBlock;
  interleavedNormals = from->interleavedNormals;
  interleavedTexCoords0 = from->interleavedTexCoords0;
  interleavedTexCoords1 = from->interleavedTexCoords1;
  interleavedColors = from->interleavedColors;
  stride = from->stride;
  interleaved = from->interleaved;
  uploadMode = from->uploadMode;
  // An animated refresh writes into an existing block. With none to inherit, the instance has to
  // take a new block each frame.
  if (uploadMode == UPLOAD_ANIMATED && !from->interleaved) uploadMode = UPLOAD_PER_FRAME;
}

bool CVertexData::AllocateFrameArrays() {
  if (!source) return true;
  // 32 bytes per vertex hold four position floats and four normal floats. For 100 vertices that is
  // 3200 bytes, with the normals starting at float 400.
  float* block = static_cast<float*>(FrameArenaAlloc(size_t(std::max(vertexCount, 0)) * 32));
  if (!block) {
    positions = nullptr;
    return false;
  }
  positions = block;
  normals = block + size_t(vertexCount) * 4;
  frameArrays = 1;
  return true;
}

// The block belongs to the frame arena, so the pointers are only forgotten, not freed. The
// instance does not return to its source's arrays: positions and normals stay null until
// AllocateFrameArrays or ShareFrom sets them again.
void CVertexData::ReleaseFrameArrays() {
  if (!frameArrays) return;
  frameArrays = 0;
  positions = normals = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Filling

void CVertexData::AddPositionXYZW(float x, float y, float z, float w) {
  if (writeCursor < 0 || writeCursor >= vertexCount) return;
  if (positions) {
    float* at = positions + size_t(writeCursor) * 4;
    at[0] = x;
    at[1] = y;
    at[2] = z;
    at[3] = w;
  }
  // The cursor moves on even when there is no position array, which keeps the other attributes in
  // step.
  ++writeCursor;
}

void CVertexData::AddPosition(const Vector& p) { AddPositionXYZW(p.x, p.y, p.z, p.w); }

void CVertexData::AddPosition(const float* p) { AddPositionXYZW(p[0], p[1], p[2], p[3]); }

void CVertexData::SetNormalXYZ(float x, float y, float z) {
  // The cursor is only read here. A normal written after its vertex's position would land on the
  // following vertex.
  if (writeCursor < 0 || writeCursor >= vertexCount || !normals) return;
  float* at = normals + size_t(writeCursor) * 4;
  at[0] = x;
  at[1] = y;
  at[2] = z;
  at[3] = 1.0f;
}

void CVertexData::SetNormal(const CVector3& n) { SetNormalXYZ(n.x, n.y, n.z); }

void CVertexData::SetTexCoord0UV(float u, float v) {
  if (writeCursor < 0 || writeCursor >= vertexCount || !texCoords0) return;
  texCoords0[size_t(writeCursor) * 2] = u;
  texCoords0[size_t(writeCursor) * 2 + 1] = v;
}

void CVertexData::SetTexCoord0(const CVector2& uv) { SetTexCoord0UV(uv.x, uv.y); }

void CVertexData::SetTexCoord1UV(float u, float v) {
  if (writeCursor < 0 || writeCursor >= vertexCount || !texCoords1) return;
  texCoords1[size_t(writeCursor) * 2] = u;
  texCoords1[size_t(writeCursor) * 2 + 1] = v;
}

void CVertexData::SetTexCoord1(const CVector2& uv) { SetTexCoord1UV(uv.x, uv.y); }

void CVertexData::SetColor(const uint8_t rgba[4]) {
  if (writeCursor < 0 || writeCursor >= vertexCount || !colors) return;
  // Copying bytes keeps the order r, g, b, a in memory on any byte order, which building the
  // integer with shifts would not.
  std::memcpy(colors + writeCursor, rgba, 4);
}

void CVertexData::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t rgba[4] = {r, g, b, a};
  SetColor(rgba);
}

// Replaces whatever arrays were there and writes by index, leaving the write cursor alone. Null
// records count as zero vertices, so the loop does not run.
void CVertexData::SetFromVertexRecords(int count, const sMeshVertex* records) {
  Allocate(records ? count : 0, VERTEX_POSITIONS | VERTEX_NORMALS | VERTEX_TEXCOORDS0 |
                                    VERTEX_TEXCOORDS1);
  for (int i = 0; i < vertexCount; ++i) {
    const sMeshVertex& record = records[i];
    std::memcpy(positions + size_t(i) * 4, record.position, 16);
    std::memcpy(texCoords0 + size_t(i) * 2, record.uv, 8);
    std::memcpy(texCoords1 + size_t(i) * 2, record.lightmapUV, 8);
    // Only x, y and z are taken from the record's normal; the fourth float is filled in separately
    // below.
    std::memcpy(normals + size_t(i) * 4, record.normal, 12);
    normals[size_t(i) * 4 + 3] = 1.0f;
  }
}

void CVertexData::AddIndexGroup(CIndexList* list) {
  if (!list) return;
  // Walking the address of the link, not the group, lets an empty chain and a filled one share the
  // same code. The list keeps its own continuation, so a whole chain can be appended, but a list
  // that is already in this chain would close it into a loop.
  CIndexList** end = &indexGroups;
  while (*end) end = &(*end)->continuation;
  *end = list;
}

// ---------------------------------------------------------------------------------------------
// Queries

int CVertexData::GetTriangleCount() const {
  return indexGroups ? indexGroups->CountPrimitives() : 0;
}

// All three corners are checked before the first copy, so out is never half written. After a
// static Prepare has freed the arrays there are no positions to read and out stays unchanged.
void CVertexData::GetTriangle(int n, float out[9]) const {
  int corners[3];
  if (!indexGroups || !positions || !indexGroups->GetTriangle(n, corners)) return;
  for (int corner : corners) {
    if (corner < 0 || corner >= vertexCount) return;  // an index past the arrays
  }
  for (int k = 0; k < 3; ++k) std::memcpy(out + k * 3, positions + size_t(corners[k]) * 4, 12);
}

bool CVertexData::CentreIsSet() const {
  return !(centre.x == FLT_MAX && centre.y == FLT_MAX && centre.z == FLT_MAX);
}

// The result is kept: positions changed later do not move the centre until it is set back to
// FLT_MAX, as ApplyTransform does. For x values 0, 2 and 4 the sum is 6, and times 1/3 it gives 2.
void CVertexData::ComputeCentre() {
  if (CentreIsSet() || vertexCount == 0 || !positions) return;
  long double sum[3] = {0, 0, 0};
  for (int i = 0; i < vertexCount; ++i) {
    for (int k = 0; k < 3; ++k) sum[k] += positions[i * 4 + k];
  }
  const float reciprocal = 1.0f / float(vertexCount);
  centre = CVector3(float(sum[0] * reciprocal), float(sum[1] * reciprocal),
                    float(sum[2] * reciprocal));
}

// ---------------------------------------------------------------------------------------------
// Transform, upload and welding

void CVertexData::ApplyTransform(bool transformThePositions, const Matrix* matrix) {
  // Only the pointer is stored, so the matrix must live as long as this data uses it.
  transform = matrix;
  if (source) return;
  transformPositions = transformThePositions;
  if (matrix) {
    // A mirroring transform turns front faces into back faces unless the winding turns too.
    if (Determinant4(matrix->m) < 0) {
      for (CIndexList* group = indexGroups; group; group = group->continuation) {
        group->FlipWinding();
      }
    }
    if (transformThePositions && positions) {
      // The result overwrites the positions, so a second call moves them again from where the
      // first one left them. Normals are not transformed here.
      for (int i = 0; i < vertexCount; ++i) {
        float* p = positions + size_t(i) * 4;
        const Vector moved = *matrix * Vector(p[0], p[1], p[2], p[3]);
        p[0] = moved.x;
        p[1] = moved.y;
        p[2] = moved.z;
        p[3] = moved.w;
      }
    }
  }
  // The old mean no longer fits moved positions, and ComputeCentre would keep it unless it were
  // marked as unset.
  centre = CVector3(FLT_MAX, FLT_MAX, FLT_MAX);
  ComputeCentre();
}

bool CVertexData::Prepare(bool isStatic) {
  // The mean has to be taken now, because the static path below may free the positions.
  ComputeCentre();
  if (!VarIsLocked()) {
    uploadMode = UPLOAD_PER_FRAME;
    return true;
  }
  if (isStatic && source) return true;  // drawn from its source's copy
  // A request for 0 bytes only asks whether the block exists. Without one Prepare still succeeds,
  // and the arrays stay in ordinary memory.
  if (VarAlloc(0)) {
    if (!AllocateInterleaved()) return false;
    CopyToInterleaved(VERTEX_ALL);
    // Differs from any frame number of 0 or more, so animated data is refreshed in its first frame
    // although the copy was just made.
    frameStamp = -1;
    uploadMode = isStatic ? UPLOAD_STATIC : UPLOAD_ANIMATED;
    // Only once the copy exists is it the one copy: without one the arrays are all there is.
    if (!source && uploadMode == UPLOAD_STATIC) FreeArrays();
  }
  return true;
}

bool CVertexData::AllocateInterleaved() {
  // The fourth float of positions and normals is left out, and a colour's four bytes fill one
  // float's place. Positions, normals, one coordinate set and colours make 3 + 3 + 2 + 1 = 9
  // floats, or 36 bytes per vertex, with normals at float 3, coordinates at 6 and colours at 8.
  const int32_t floats = 3 + (normals ? 3 : 0) + (texCoords0 ? 2 : 0) + (texCoords1 ? 2 : 0) +
                         (colors ? 1 : 0);
  // Empty data has nothing to copy: no block, and nothing to fail.
  if (vertexCount <= 0) return true;
  float* block = static_cast<float*>(VarAlloc(size_t(vertexCount) * size_t(floats) * 4));
  // Nothing has been assigned yet, so a refused block leaves the previous layout and pointers
  // intact.
  if (!block) return false;
  stride = floats;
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

// The walk follows the layout the copy was made with, not the arrays present now: arrays
// allocated or released since cannot move a write past the block.
float* CVertexData::CopyToInterleaved(int32_t flags) {
  if (!interleavedBlock) return nullptr;
  // The attribute pointers all lead into the first vertex, so their distance from the block is the
  // offset within every vertex. The 0 for a missing attribute is never used, because the matching
  // copy flag below is then false.
  const size_t normalsAt = interleavedNormals ? size_t(interleavedNormals - interleavedBlock) : 0;
  const size_t coords0At =
      interleavedTexCoords0 ? size_t(interleavedTexCoords0 - interleavedBlock) : 0;
  const size_t coords1At =
      interleavedTexCoords1 ? size_t(interleavedTexCoords1 - interleavedBlock) : 0;
  const size_t colorsAt = interleavedColors ? size_t(interleavedColors - interleavedBlock) : 0;
  const bool copyPositions = positions && (flags & VERTEX_POSITIONS);
  const bool copyNormals = interleavedNormals && normals && (flags & VERTEX_NORMALS);
  const bool copyCoords0 = interleavedTexCoords0 && texCoords0 && (flags & VERTEX_TEXCOORDS0);
  const bool copyCoords1 = interleavedTexCoords1 && texCoords1 && (flags & VERTEX_TEXCOORDS1);
  const bool copyColors = interleavedColors && colors && (flags & VERTEX_COLORS);
  float* vertex = interleavedBlock;
  // The step is the whole stride even when few attributes are copied, which leaves the others'
  // floats in place.
  for (int i = 0; i < vertexCount; ++i, vertex += stride) {
    if (copyPositions) std::memcpy(vertex, positions + size_t(i) * 4, 12);
    if (copyNormals) std::memcpy(vertex + normalsAt, normals + size_t(i) * 4, 12);
    if (copyCoords0) std::memcpy(vertex + coords0At, texCoords0 + size_t(i) * 2, 8);
    if (copyCoords1) std::memcpy(vertex + coords1At, texCoords1 + size_t(i) * 2, 8);
    if (copyColors) std::memcpy(vertex + colorsAt, colors + i, 4);
  }
  return vertex;
}

bool CVertexData::UpdateForFrame(int32_t frame) {
  if (frame == frameStamp) return true;
  // The stamp is taken before the work, so a block is asked for at most once for the same frame,
  // even when the request fails.
  frameStamp = frame;
  if (uploadMode == UPLOAD_PER_FRAME) {
    if (!AllocateInterleaved()) return false;
    CopyToInterleaved(VERTEX_ALL);
  } else if (uploadMode == UPLOAD_ANIMATED) {
    // Coordinates and colours do not change in this mode and are already in the copy that Prepare
    // made.
    CopyToInterleaved(VERTEX_POSITIONS | VERTEX_NORMALS);
  }
  return true;
}

void CVertexData::WeldVertices(int window) {
  if (source || vertexCount <= 0 || !positions) return;
  bool ranges = false;
  ForEachIndexList(indexGroups, [&](const CIndexList& list) {
    if (!list.indices && list.count > 0) ranges = true;
  });
  if (ranges) {
    // A bare vertex range cannot follow a renumbering.
    CConsole::print(2, "Vertex welding skipped: an index group draws a vertex range");
    return;
  }
  const int count = vertexCount;
  // Held in 64 bits so that i + reach cannot overflow for a large window. With a window of 4,
  // vertex 10 is compared with 11, 12 and 13.
  const int64_t reach = window == 0 ? count : window;

  // mark: -1 unused, i a vertex of its own, else the earlier vertex it merges into.
  std::unique_ptr<int32_t[]> mark(new int32_t[size_t(count)]);
  std::fill(mark.get(), mark.get() + count, -1);
  // Marks what the lists use; whatever stays at -1 is dropped. Indices past the array are ignored,
  // so they cannot write outside mark.
  ForEachIndexList(indexGroups, [&](const CIndexList& list) {
    for (int k = 0; k < list.count; ++k) {
      if (list.indices[k] < count) mark[list.indices[k]] = list.indices[k];
    }
  });

  auto equal = [&](int a, int b) {
    if (!Within(positions + size_t(a) * 4, positions + size_t(b) * 4, 3)) return false;
    if (normals && !Within(normals + size_t(a) * 4, normals + size_t(b) * 4, 3)) return false;
    if (texCoords0 && !Within(texCoords0 + size_t(a) * 2, texCoords0 + size_t(b) * 2, 2))
      return false;
    if (texCoords1 && !Within(texCoords1 + size_t(a) * 2, texCoords1 + size_t(b) * 2, 2))
      return false;
    return !colors || colors[a] == colors[b];
  };
  int kept = count;
  for (int i = 0; i < count; ++i) {
    if (mark[i] < 0) {
      --kept;
      continue;
    }
    // Each vertex claims at most one later duplicate and hands its own root on, so duplicates link
    // up step by step. With equal vertices 2, 5 and 9 and a window of 5, vertex 2 claims 5, then 5
    // claims 9 for root 2, although 2 and 9 are 7 apart. Comparing with the root, not with the
    // neighbour, stops small differences from adding up along the way.
    const int root = mark[i];
    const int end = int(std::min<int64_t>(count, i + reach));
    for (int j = i + 1; j < end; ++j) {
      // Only a used vertex that has not been merged yet still carries its own index.
      if (mark[j] == j && equal(root, j)) {
        mark[j] = root;
        --kept;
        break;
      }
    }
  }

  const int32_t flags = (positions ? VERTEX_POSITIONS : 0) | (normals ? VERTEX_NORMALS : 0) |
                        (texCoords0 ? VERTEX_TEXCOORDS0 : 0) |
                        (texCoords1 ? VERTEX_TEXCOORDS1 : 0) | (colors ? VERTEX_COLORS : 0);
  // The old arrays are detached first because Allocate frees whatever the members point to, and
  // they are still needed as the source of the copies below.
  sVertexArrays old{positions, normals, texCoords0, texCoords1, colors};
  positions = normals = texCoords0 = texCoords1 = nullptr;
  colors = nullptr;
  Allocate(kept, flags);

  // Ascending order puts every root's new index in place before a later vertex merged into it
  // reads it.
  std::unique_ptr<uint32_t[]> remap(new uint32_t[size_t(count)]());
  int next = 0;
  for (int i = 0; i < count; ++i) {
    if (mark[i] == i) {
      std::memcpy(positions + size_t(next) * 4, old.positions + size_t(i) * 4, 16);
      if (old.normals) std::memcpy(normals + size_t(next) * 4, old.normals + size_t(i) * 4, 16);
      if (old.texCoords0)
        std::memcpy(texCoords0 + size_t(next) * 2, old.texCoords0 + size_t(i) * 2, 8);
      if (old.texCoords1)
        std::memcpy(texCoords1 + size_t(next) * 2, old.texCoords1 + size_t(i) * 2, 8);
      if (old.colors) colors[next] = old.colors[i];
      remap[i] = uint32_t(next);
      // From here on this entry holds the new index, not the old one. Suppose 0, 2 and 3 are used
      // and 3 merged into 2: vertex 0 becomes 0, vertex 2 becomes 1, and vertex 3 reads mark[2]
      // and also becomes 1.
      mark[i] = next++;
    } else if (mark[i] >= 0) {
      remap[i] = uint32_t(mark[mark[i]]);
      mark[i] = mark[mark[i]];
    }
  }
  // The lists still hold old indices until this step, so it must run exactly once for each of them
  // after the arrays are compacted.
  ForEachIndexList(indexGroups, [&](CIndexList& list) { list.Remap(remap.get(), size_t(count)); });
  old.Free();
}
