/*
 * Owns or borrows the index array of a primitive run and fills, copies, reverses and remaps it.
 * The shared flag decides whether FreeArrays and ReleaseIndices may delete: ShareFrom sets it, and
 * Allocate and SetRange drop it before they make an array of their own. Allocate makes room that
 * Push then fills, while SetRange does both at once. A null index array stands for consecutive
 * vertices counted from firstVertex.
 */
#include "render/IndexList.h"

#include <algorithm>
#include <utility>

#include "core/Console.h"

CIndexList::CIndexList(CVertexData* data) : vertexData(data) {}

CIndexList::~CIndexList() {
  FreeArrays();
  // Both chains are owned, so deleting a head takes everything linked behind it. A list linked
  // from two places would be deleted twice.
  delete continuation;
  delete next;
}

void CIndexList::FreeArrays() {
  if (!shared) {
    delete[] indices;
    delete[] flippedIndices;
  }
  indices = nullptr;
  flippedIndices = nullptr;
}

void CIndexList::ReleaseIndices() {
  if (shared) {
    // Both arrays belong to the other list; this one owns what it makes from now on.
    shared = false;
    flippedIndices = nullptr;
  } else {
    delete[] indices;
  }
  indices = nullptr;
}

void CIndexList::Clear() {
  disabled = false;
  shared = false;
  kind = PRIMITIVE_TRIANGLES;
  firstVertex = 0;
  count = 0;
  // Nulling the pointers also keeps the destructor from deleting pool memory, which is why
  // CNRAEffects clears its elements before releasing them.
  indices = nullptr;
  flippedIndices = nullptr;
  vertexData = nullptr;
  continuation = nullptr;
  next = nullptr;
  fillPosition = 0;
}

void CIndexList::Allocate(int n) {
  ReleaseIndices();
  indices = n > 0 ? new uint16_t[size_t(n)]() : nullptr;
  count = n;
  fillPosition = 0;
}

void CIndexList::AllocateIndices(int n) {
  const int32_t kept = fillPosition;
  Allocate(n);
  fillPosition = kept;
}

void CIndexList::SetVertexRange(int first, int end) {
  firstVertex = first;
  count = end > first ? end - first : 0;
}

void CIndexList::Push(uint16_t index) {
  if (!indices || fillPosition >= count) return;
  indices[fillPosition++] = index;
}

void CIndexList::SetRange(int start, int end, const uint32_t* table, size_t tableLength) {
  if (end > start && (start < 0 || !table || size_t(end) > tableLength)) {
    CConsole::print(1, "Index list: vertices %d to %d lie outside a table of %zu", start, end,
                    tableLength);
    return;
  }
  // Released only after the range has passed the check, so a refusal leaves the old indices. An
  // empty range passes even with a null table and ends with no indices.
  ReleaseIndices();
  count = end > start ? end - start : 0;
  if (count == 0) return;
  indices = new uint16_t[size_t(count)];
  for (int i = 0; i < count; ++i) indices[i] = uint16_t(table[start + i]);
}

void CIndexList::BuildFlipped() {
  if (shared) return;  // the other list's arrays are not this one's to replace
  delete[] flippedIndices;
  flippedIndices = nullptr;
  if (!indices || count <= 0) return;
  flippedIndices = new uint16_t[size_t(count)];
  // The copy is whole, then the first two indices of each full triangle change places: 4 5 6
  // becomes 5 4 6, and of seven indices the last stays as it was.
  std::copy(indices, indices + count, flippedIndices);
  for (int i = 0; i + 3 <= count; i += 3) std::swap(flippedIndices[i], flippedIndices[i + 1]);
}

// The borrowed array must outlive its use here. Arrays of its own go first, because once shared is
// set nothing in this list would delete them.
void CIndexList::ShareFrom(const CIndexList& other, bool useFlipped) {
  if (!shared) FreeArrays();
  shared = true;
  kind = other.kind;
  firstVertex = other.firstVertex;
  count = other.count;
  indices = useFlipped ? other.flippedIndices : other.indices;
  flippedIndices = nullptr;
}

void CIndexList::FlipWinding() {
  // The walk ends at the first list without indices, even if lists with indices follow it.
  for (CIndexList* list = this; list && list->indices; list = list->next) {
    uint16_t* index = list->indices;
    const int n = list->count;
    switch (list->kind) {
      case PRIMITIVE_TRIANGLES:
        for (int i = 0; i + 3 <= n; i += 3) std::swap(index[i], index[i + 1]);
        break;
      case PRIMITIVE_QUADS:
        for (int i = 0; i + 4 <= n; i += 4) {
          // Quad 0 1 2 3 becomes 3 2 1 0.
          std::swap(index[i], index[i + 3]);
          std::swap(index[i + 1], index[i + 2]);
        }
        break;
      case PRIMITIVE_TRIANGLE_STRIP:
        if (n >= 2) std::swap(index[0], index[1]);
        break;
      default:
        break;
    }
  }
}

bool CIndexList::GetTriangle(int n, int out[3]) const {
  if (n < 0) return false;
  for (const CIndexList* list = this; list; list = list->continuation) {
    if (list->kind != PRIMITIVE_TRIANGLES) return false;
    const int first = 3 * n;
    if (first >= list->firstVertex && first < list->firstVertex + list->count) {
      for (int k = 0; k < 3; ++k) {
        // A last triangle cut short by the count reads no further than the list holds.
        if (first + k >= list->count && list->indices) return false;
        out[k] = list->indices ? list->indices[first + k] : first + k;
      }
      return true;
    }
    // Past this list, n counts on from the next: with 9 indices here, triangle 5 becomes triangle
    // 2 of the continuation, whose first index is number 6.
    n -= list->count / 3;
  }
  return false;
}

int PrimitiveCount(ePrimitiveKind kind, int n) {
  switch (kind) {
    case PRIMITIVE_TRIANGLES:
      return n / 3;
    case PRIMITIVE_QUADS:
      return n / 2;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_QUAD_STRIP:
      return n - 2;
    case PRIMITIVE_LINES:
      return n / 2;
    case PRIMITIVE_LINE_STRIP:
      return n - 1;
    case PRIMITIVE_LINE_LOOP:
      return n;
  }
  return 0;
}

int CIndexList::CountPrimitives() const {
  int total = 0;
  for (const CIndexList* list = this; list; list = list->continuation) {
    total += PrimitiveCount(list->kind, list->count);
  }
  return total;
}

void CIndexList::Remap(const uint32_t* table, size_t tableLength) {
  if (!indices) return;
  // Checked in full before the first write, so a refusal never leaves half the indices remapped.
  for (int i = 0; i < count; ++i) {
    if (!table || indices[i] >= tableLength) {
      CConsole::print(1, "Index list: index %d lies outside a remap table of %zu", indices[i],
                      tableLength);
      return;
    }
  }
  for (int i = 0; i < count; ++i) indices[i] = uint16_t(table[indices[i]]);
}
