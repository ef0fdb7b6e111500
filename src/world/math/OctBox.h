// Tiles of the free-space map's grid and boxes of them.
//
// A tile is 5 world units on each axis: tile x covers world x from 5x to 5(x + 1), likewise z,
// and tile y covers world y from 5(y - 1024) to 5(y - 1023), so that tile 1024 starts at height
// 0. A box of tiles includes both its corners.
#pragma once

#include <cstdint>

#include "world/math/BoundingBox.h"

class COctElement {
 public:
  COctElement() = default;
  // Each number is kept in 16 bits (70000 becomes 4464).
  COctElement(int x, int y, int z) { Set(x, y, z); }

  void Set(int nx, int ny, int nz) {
    x = int16_t(nx);
    y = int16_t(ny);
    z = int16_t(nz);
  }
  // Component-wise, wrapping in 16 bits.
  COctElement operator+(const COctElement& e) const { return {x + e.x, y + e.y, z + e.z}; }
  COctElement operator-(const COctElement& e) const { return {x - e.x, y - e.y, z - e.z}; }

  // Measures of the element taken as a difference of two tiles.
  int manhattan_distance() const;
  int manhattan_distance_xz() const;
  int max_distance() const;
  int max_distance_xz() const;
  // The root truncated to an integer.
  int distance() const;
  int distance_xz() const;

  int16_t x, y, z;
};

class COctBox {
 public:
  COctBox() : min(0, 0, 0), max(2048, 2048, 2048) {}
  COctBox(const COctElement& min, const COctElement& max) : min(min), max(max) {}

  void Expand(const COctElement& e);
  void Expand(const COctBox& box);
  // Touching counts.
  bool Intersects(const COctBox& box) const;
  // Whether the moving box, stepped one cell length at a time (rounded to whole cells) from its
  // minimum corner towards the goal's minimum, meets this box: then the fraction k / steps of
  // the way and the plane (the step direction, through the centre of the cell reached) are
  // written; otherwise they are left as they were.
  bool Intersects(const COctBox& mover, const COctBox& goal, float& fraction, Vector& plane) const;
  // max - min, without the plus one.
  COctElement Size() const { return max - min; }
  bool IsNear(const COctElement& e, int dx, int dy, int dz) const;
  // The gap between the boxes is at most dx, dy, dz on the respective axes.
  bool IsNear(const COctBox& box, int dx, int dy, int dz) const;
  // The largest number of whole tiles strictly between the boxes on one axis.
  int MaxDistance(const COctBox& box) const;
  // The tiles' world-space box.
  CBoundingBox ConvertToTileForm() const;

  COctElement min, max;
};
