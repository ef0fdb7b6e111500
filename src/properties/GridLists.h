// A grid of integer lists: rows by columns cells, each empty or holding a list of integers. A
// character template keeps its animation clips so, one row per weapon type and one column per
// standard animation. The owner sizes the grid; the text form only fills its cells.
#pragma once

#include <memory>
#include <vector>

#include "core/Dynarray.h"

class CGridLists {
 public:
  // Gives the grid its size, every cell empty. Negative sizes count as 0.
  void Resize(int rows, int columns);

  int GetRows() const { return Rows; }
  int GetColumns() const { return Columns; }

  // The cell's list, null when the cell is empty or outside the grid.
  Dynarray<int>* GetCell(int row, int column) const;

  // The cell's list, made empty when the cell had none. Only for a cell inside the grid.
  Dynarray<int>& MakeCell(int row, int column);

 private:
  int Rows = 0;
  int Columns = 0;
  std::vector<std::unique_ptr<Dynarray<int>>> Cells;  // row-major
};
