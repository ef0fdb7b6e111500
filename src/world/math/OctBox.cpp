/*
 * Measures tiles and boxes of tiles: distances, growth, overlap, nearness and a stepped sweep of
 * one box towards a goal. Box-to-box tests reduce to the gap on each axis, so overlap is nearness
 * with no allowance, and the sweep repeats that overlap test as the mover changes cells.
 */
#include "world/math/OctBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The gap on one axis between [lo1, hi1] and [lo2, hi2]; 0 when they overlap or touch.
int Gap(int lo1, int hi1, int lo2, int hi2) {
  // An interval ending at 3 and one starting at 5 give 2, with one tile between them; adjacent
  // tiles give 1.
  if (hi1 < lo2) return lo2 - hi1;
  if (hi2 < lo1) return lo1 - hi2;
  return 0;
}

}  // namespace

// int16_t widens to int before abs, so -32768 gives 32768.
int COctElement::manhattan_distance() const { return std::abs(x) + std::abs(y) + std::abs(z); }

int COctElement::manhattan_distance_xz() const { return std::abs(x) + std::abs(z); }

int COctElement::max_distance() const {
  return std::max(std::abs(x), std::max(std::abs(y), std::abs(z)));
}

int COctElement::max_distance_xz() const { return std::max(std::abs(x), std::abs(z)); }

// Squares are summed in 64 bits: three of 32768 squared overflow 32.
int COctElement::distance() const {
  const int64_t sum = int64_t(x) * x + int64_t(y) * y + int64_t(z) * z;
  return int(std::sqrt(double(sum)));
}

int COctElement::distance_xz() const {
  const int64_t sum = int64_t(x) * x + int64_t(z) * z;
  return int(std::sqrt(double(sum)));
}

void COctBox::Expand(const COctElement& e) { Expand(COctBox(e, e)); }

void COctBox::Expand(const COctBox& box) {
  min.Set(std::min(min.x, box.min.x), std::min(min.y, box.min.y), std::min(min.z, box.min.z));
  max.Set(std::max(max.x, box.max.x), std::max(max.y, box.max.y), std::max(max.z, box.max.z));
}

bool COctBox::Intersects(const COctBox& box) const { return IsNear(box, 0, 0, 0); }

bool COctBox::Intersects(const COctBox& mover, const COctBox& goal, float& fraction,
                         Vector& plane) const {
  const double delta[3] = {double(goal.min.x - mover.min.x), double(goal.min.y - mover.min.y),
                           double(goal.min.z - mover.min.z)};
  const double length =
      std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  const int count = int(std::ceil(length));
  // Equal corners leave before the division by length, so a mover already at its goal reports no
  // hit even when it overlaps.
  if (count <= 0) return false;
  double direction[3];
  for (int a = 0; a < 3; ++a) direction[a] = delta[a] / length;
  const COctElement size = mover.Size();
  const int origin[3] = {mover.min.x, mover.min.y, mover.min.z};
  int previous[3] = {0, 0, 0};
  // A delta of (3, 0, 4) takes 5 steps along (0.6, 0, 0.8); step 2 adds (1.2, 0, 1.6), rounded to
  // (1, 0, 2), and its fraction is 0.4. The loop ends before k = count, so the fraction stays
  // below 1.
  for (int k = 0; k < count; ++k) {
    int position[3];
    for (int a = 0; a < 3; ++a) position[a] = int(std::floor(origin[a] + k * direction[a] + 0.5));
    const bool moved =
        position[0] != previous[0] || position[1] != previous[1] || position[2] != previous[2];
    for (int a = 0; a < 3; ++a) previous[a] = position[a];
    // Diagonal steps can round to the same cell twice: at 0.577 per axis, steps 1 and 2 both round
    // to 1.
    if (!moved) continue;
    const COctBox placed(COctElement(position[0], position[1], position[2]),
                         COctElement(position[0] + size.x, position[1] + size.y,
                                     position[2] + size.z));
    if (!Intersects(placed)) continue;
    fraction = float(k) / float(count);
    // The plane passes through the centre of the cell the exact step reached.
    double centre[3];
    for (int a = 0; a < 3; ++a) {
      // Taking 1024 off y turns the tile number into a height: tile 1026 has its centre at (2 +
      // 0.5) * 5 = 12.5.
      const double cell = std::trunc(origin[a] + k * direction[a]) - (a == 1 ? 1024 : 0);
      centre[a] = (cell + 0.5) * 5;
    }
    plane.Set(float(direction[0]), float(direction[1]), float(direction[2]),
              float(direction[0] * centre[0] + direction[1] * centre[1] +
                    direction[2] * centre[2]));
    return true;
  }
  return false;
}

bool COctBox::IsNear(const COctElement& e, int dx, int dy, int dz) const {
  return e.x - dx <= max.x && e.x + dx >= min.x && e.y - dy <= max.y && e.y + dy >= min.y &&
         e.z - dz <= max.z && e.z + dz >= min.z;
}

// Since adjacent boxes have a gap of 1, an allowance of 0 demands a shared tile and 1 also accepts
// neighbours.
bool COctBox::IsNear(const COctBox& box, int dx, int dy, int dz) const {
  return Gap(min.x, max.x, box.min.x, box.max.x) <= dx &&
         Gap(min.y, max.y, box.min.y, box.max.y) <= dy &&
         Gap(min.z, max.z, box.min.z, box.max.z) <= dz;
}

int COctBox::MaxDistance(const COctBox& box) const {
  int largest = 0;
  const int gaps[3] = {Gap(min.x, max.x, box.min.x, box.max.x),
                       Gap(min.y, max.y, box.min.y, box.max.y),
                       Gap(min.z, max.z, box.min.z, box.max.z)};
  // A gap of 2 has one whole tile inside it; starting from 0 discards the -1 of overlapping axes.
  for (int gap : gaps) largest = std::max(largest, gap - 1);
  return largest;
}

CBoundingBox COctBox::ConvertToTileForm() const {
  // The upper corner is inclusive, hence the extra tile: the single tile (0, 1024, 0) spans 0 to 5
  // on each axis.
  return CBoundingBox(CVector3(5.0f * min.x, 5.0f * (min.y - 1024), 5.0f * min.z),
                      CVector3(5.0f * (max.x + 1), 5.0f * (max.y - 1023), 5.0f * (max.z + 1)));
}
