// A run of primitives over one vertex data set: its primitive kind and either a range of
// vertices or 16-bit vertex indices, optionally with a reversed-winding copy for back sides.
// Lists chain: "next" lists are drawn together by one render shader; "continuation" lists are
// walked by the triangle lookup and the primitive count.
#pragma once

#include <cstddef>
#include <cstdint>

class CVertexData;

enum ePrimitiveKind : int32_t {
  PRIMITIVE_TRIANGLES = 0,
  PRIMITIVE_QUADS = 1,
  PRIMITIVE_TRIANGLE_STRIP = 2,
  PRIMITIVE_LINES = 3,
  PRIMITIVE_LINE_STRIP = 4,
  PRIMITIVE_LINE_LOOP = 5,
  PRIMITIVE_QUAD_STRIP = 6,
};

class CIndexList {
 public:
  explicit CIndexList(CVertexData* vertexData = nullptr);
  virtual ~CIndexList();

  CIndexList(const CIndexList&) = delete;
  CIndexList& operator=(const CIndexList&) = delete;

  // Every field back to zero without freeing anything (for arrays that live in a pool).
  void Clear();
  // Room for n indices (none for n <= 0); the fill position starts again.
  void Allocate(int n);
  // The same, keeping the fill position (nothing calls it yet).
  void AllocateIndices(int n);
  // Written at the fill position while it is below the count; ignored after.
  void Push(uint16_t index);
  // Indices from table[start] .. table[end - 1] (low 16 bits); an end beyond the table's length
  // is refused with an error line and the list is left as it was.
  void SetRange(int start, int end, const uint32_t* table, size_t tableLength);
  // The vertices first .. end - 1 without indices (nothing calls it yet); an end before the
  // first gives an empty range.
  void SetVertexRange(int first, int end);
  // The reversed-winding copy, triangle by triangle; a tail short of a whole triangle is left out.
  void BuildFlipped();
  // Uses the other list's indices (or its reversed copy) without owning them.
  void ShareFrom(const CIndexList& other, bool useFlipped);
  // Reverses the winding of this list and its next-chain, whole primitives only.
  void FlipWinding();
  // Triangle n over the continuation chain of triangle lists.
  bool GetTriangle(int n, int out[3]) const;
  int CountPrimitives() const;
  // Every index i becomes table[i] (low 16 bits); an index beyond the table's length refuses the
  // whole remap with an error line.
  void Remap(const uint32_t* table, size_t tableLength);

  bool disabled = false;
  bool shared = false;
  ePrimitiveKind kind = PRIMITIVE_TRIANGLES;
  int32_t firstVertex = 0;
  int32_t count = 0;
  uint16_t* indices = nullptr;
  uint16_t* flippedIndices = nullptr;
  CVertexData* vertexData = nullptr;
  CIndexList* continuation = nullptr;
  CIndexList* next = nullptr;
  int32_t fillPosition = 0;

 private:
  void FreeArrays();
  void ReleaseIndices();
};

// The primitives that count indices (or vertices) of the kind make.
int PrimitiveCount(ePrimitiveKind kind, int count);
