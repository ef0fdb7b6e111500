/*
 * Keeps the grid as one row-major vector of owned lists, where a null pointer marks an empty cell.
 */
#include "properties/GridLists.h"

#include <algorithm>
#include <cassert>

void CGridLists::Resize(int rows, int columns) {
  Rows = std::max(rows, 0);
  Columns = std::max(columns, 0);
  // The clear comes first because resize alone would keep lists from the old grid at their old
  // indexes.
  Cells.clear();
  Cells.resize(size_t(Rows) * size_t(Columns));
}

Dynarray<int>* CGridLists::GetCell(int row, int column) const {
  if (row < 0 || row >= Rows || column < 0 || column >= Columns) return nullptr;
  return Cells[size_t(row) * size_t(Columns) + size_t(column)].get();
}

Dynarray<int>& CGridLists::MakeCell(int row, int column) {
  assert(row >= 0 && row < Rows && column >= 0 && column < Columns);
  auto& cell = Cells[size_t(row) * size_t(Columns) + size_t(column)];
  if (!cell) cell = std::make_unique<Dynarray<int>>();
  return *cell;
}
