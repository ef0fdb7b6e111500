// The clean-up after generation: vertically adjacent leaves merge, and duplicated entries, unused
// leaves, entries and triangles go; leaves with the same list share one run of the index array.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmArrays.h"

namespace fsm_arrays {

// The new leaf goes directly behind the column's last one, because a column names its leaves only
// by first and count and the run must stay unbroken. With first 4, count 2 and ten leaves stored,
// it lands at 6, leaves 6 to 9 move to 7 to 10, and other columns starting at 6 or later gain one.
// A column without leaves takes the end of the array and nothing moves. The leaf covers the single
// cell y and starts with an empty list.
void AppendLeaf(CFreeSpaceMap& map, sFsmCell& column, uint16_t y) {
  const int at = column.count > 0 ? column.first + column.count : map.Leaves.count;
  const sFsmLeaf leaf{y, y, map.Indices.count, 0};
  map.Leaves.Add(leaf);
  sFsmLeaf* leaves = map.Leaves.data;
  if (at < map.Leaves.count - 1) {
    std::memmove(static_cast<void*>(leaves + at + 1), leaves + at,
                 size_t(map.Leaves.count - 1 - at) * sizeof(sFsmLeaf));
    leaves[at] = leaf;
    ForEachColumn(map, [&](sFsmCell& cell) {
      if (&cell != &column && cell.count > 0 && cell.first >= at) ++cell.first;
    });
  }
  if (column.count > 0) {
    ++column.count;
  } else {
    column.first = at;
    column.count = 1;
  }
}

// Closes the gap in the leaf array and renumbers the columns; the leaf's index entries stay, so a
// caller that wants them gone erases them first. Leaf numbers above n held by a caller are stale
// afterwards. A number outside the array changes nothing.
void RemoveLeaf(CFreeSpaceMap& map, int n) {
  if (n < 0 || n >= map.Leaves.count) return;
  sFsmLeaf* leaves = map.Leaves.data;
  std::memmove(static_cast<void*>(leaves + n), leaves + n + 1,
               size_t(map.Leaves.count - n - 1) * sizeof(sFsmLeaf));
  --map.Leaves.count;
  ForEachColumn(map, [&](sFsmCell& cell) {
    if (cell.count <= 0) return;
    // Removing leaf 5 turns a column with first 6 into first 5, while one with first 4 and count 3
    // keeps its first and drops to count 2. This holds even when n is the column's first leaf,
    // since the next one slides into its place.
    if (cell.first > n)
      --cell.first;
    else if (cell.first + cell.count > n)
      --cell.count;
  });
}

// Extends leaf n's list in place, so the entries behind it move up by k and the runs starting
// there follow. With a list at 10 of count 3, two values go to 13 and 14 and a run that began at
// 13 now begins at 15. A leaf with an empty list starts a new run at the end of the array.
void AppendEntries(CFreeSpaceMap& map, int n, const std::vector<int32_t>& values) {
  const int k = int(values.size());
  if (k == 0 || n < 0 || n >= map.Leaves.count) return;
  sFsmLeaf& owner = map.Leaves.data[n];
  if (owner.count <= 0) owner.first = map.Indices.count, owner.count = 0;
  const int at = owner.first + owner.count;
  const int old = map.Indices.count;
  if (map.Indices.Grow(k) < 0) return;
  int32_t* entries = map.Indices.data;
  std::memmove(entries + at + k, entries + at, size_t(old - at) * sizeof(int32_t));
  std::copy(values.begin(), values.end(), entries + at);
  if (at < old) {
    // A list that shares the owner's run keeps its first elements and so its own list.
    for (int l = 0; l < map.Leaves.count; ++l)
      if (l != n && map.Leaves.data[l].first >= at) map.Leaves.data[l].first += k;
  }
  owner.count += k;
}

// Removes entries at to at + k - 1 and adjusts every leaf's run, including runs that share or
// overlap the erased stretch. A count of zero or a stretch reaching outside the array changes
// nothing, so erasing an empty list is harmless.
void EraseEntries(CFreeSpaceMap& map, int at, int k) {
  if (k <= 0 || at < 0 || at + k > map.Indices.count) return;
  int32_t* entries = map.Indices.data;
  std::memmove(entries + at, entries + at + k, size_t(map.Indices.count - at - k) * sizeof(int32_t));
  map.Indices.count -= k;
  for (sFsmLeaf& leaf : map.Leaves) {
    // An empty leaf has no entries to lose, but its start still follows the shift and does not
    // fall below the erased position.
    if (leaf.count <= 0) {
      if (leaf.first > at) leaf.first = std::max(at, leaf.first - k);
      continue;
    }
    const int end = leaf.first + leaf.count;
    if (leaf.first >= at + k) {
      leaf.first -= k;
    } else if (end > at) {
      // The erased elements this run held; its part behind them closes up.
      const int from = std::max(leaf.first, at), to = std::min(end, at + k);
      // Only the overlap is subtracted. Erasing 10 to 13 from a run of 12 to 16 gives from 12 and
      // to 14, so the count falls from 5 to 3 and the run starts at 10, where its surviving
      // entries now lie.
      leaf.count -= to - from;
      if (leaf.first > at) leaf.first = at;
    }
  }
}

}  // namespace fsm_arrays

using namespace fsm_arrays;

void CFreeSpaceMap::MergeAdjacentLeaves() {
  for (int sx = 0; sx < kSectors; ++sx) {
    for (int sz = 0; sz < kSectors; ++sz) {
      sFsmSector* sector = GetSector(sx, sz);
      if (!sector) continue;
      for (sFsmCell& cell : sector->Cells) {
        // A pair is found among the column's leaves sorted by height; after each merge the
        // column is looked at again.
        for (bool merged = true; merged && cell.count > 1;) {
          merged = false;
          std::vector<int> order(size_t(cell.count));
          for (int k = 0; k < cell.count; ++k) order[size_t(k)] = cell.first + k;
          // A column's leaves are stored in the order they were appended, not by height, so
          // neighbours can only be compared after sorting.
          std::sort(order.begin(), order.end(), [&](int a, int b) {
            return Leaves.data[a].bottom < Leaves.data[b].bottom;
          });
          for (size_t k = 0; k + 1 < order.size() && !merged; ++k) {
            const int lower = order[k], upper = order[k + 1];
            if (Leaves.data[upper].bottom != Leaves.data[lower].top + 1) continue;
            // The lower leaf's cells and entries are copied before anything moves, because
            // AppendEntries shifts the index array underneath them.
            const sFsmLeaf low = Leaves.data[lower];
            std::vector<int32_t> moved(Indices.data + low.first,
                                       Indices.data + low.first + std::max(low.count, 0));
            AppendEntries(*this, upper, moved);
            Leaves.data[upper].bottom = low.bottom;
            // The lower list goes with its leaf, unless another leaf still reads the run.
            const sFsmLeaf& now = Leaves.data[lower];
            bool shared = false;
            // Leaves share a run by having the same first, so that is what is compared. Erasing a
            // run still in use would shorten the other leaf's list too.
            for (int l = 0; l < Leaves.count && !shared; ++l)
              shared = l != lower && Leaves.data[l].count > 0 && Leaves.data[l].first == now.first;
            if (!shared) EraseEntries(*this, now.first, now.count);
            RemoveLeaf(*this, lower);
            // RemoveLeaf has renumbered the leaves, so the sorted order is no longer valid and has
            // to be rebuilt. Each merge takes one leaf from the column, which ends the loop.
            merged = true;
          }
        }
      }
    }
  }
}

namespace {

// Rebuilds the index array keeping the entries marked; the leaves' runs close up around the
// entries that go.
void KeepEntries(CFreeSpaceMap& map, const std::vector<char>& keep) {
  // Holds, for each old position, how many kept entries lie before it; the extra last element
  // serves runs that end at the end of the array.
  std::vector<int32_t> before(size_t(map.Indices.count) + 1, 0);
  int kept = 0;
  for (int i = 0; i < map.Indices.count; ++i) {
    before[size_t(i)] = kept;
    if (keep[size_t(i)]) map.Indices.data[kept++] = map.Indices.data[i];
  }
  before[size_t(map.Indices.count)] = kept;
  // Both ends of a run are looked up, so shared and overlapping runs come out right as well. With
  // keep 1, 0, 1, 1 the counts are 0, 1, 1, 2, 3, and a run at 1 of count 3 becomes a run at 1 of
  // count 2.
  for (sFsmLeaf& leaf : map.Leaves) {
    const int first = std::clamp(leaf.first, 0, map.Indices.count);
    const int end = std::clamp(leaf.first + std::max(leaf.count, 0), 0, map.Indices.count);
    leaf.first = before[size_t(first)];
    leaf.count = before[size_t(end)] - before[size_t(first)];
  }
  map.Indices.count = kept;
}

// Keeps the triangles marked, in order, and renames every entry by the new numbers (an entry of
// a triangle that goes names the one it becomes). The visit stamps start afresh.
void KeepTriangles(CFreeSpaceMap& map, const std::vector<char>& keep,
                   const std::vector<int32_t>& newNumber) {
  CFsmTriangleList& list = map.TriangleList;
  const int triangles = list.Triangles.count;
  int kept = 0;
  for (int n = 0; n < triangles; ++n) {
    if (!keep[size_t(n)]) continue;
    list.Triangles.data[kept] = list.Triangles.data[n];
    if (n < list.Infos.count) list.Infos.data[kept] = list.Infos.data[n];
    ++kept;
  }
  list.Triangles.count = kept;
  list.Infos.count = std::min(list.Infos.count, kept);
  // Stamps are indexed by triangle number. Left as they were, a stamp could make a query take a
  // different triangle, moved into that number, for one already tested.
  for (sFsmQueryContext* context : {static_cast<sFsmQueryContext*>(&map), &map.PathfinderContext}) {
    context->Stamps.count = std::min(context->Stamps.count, kept);
    for (int32_t& stamp : context->Stamps) stamp = 0;
    context->Stamp = 0;
  }
  for (int32_t& n : map.Indices)
    if (n >= 0 && n < triangles) n = newNumber[size_t(n)];
}

}  // namespace

// The order of the steps matters, since each exposes work for the next: dropping leaves orphans
// their entries, and dropping those entries leaves triangles unnamed. Lists are shared last, once
// duplicates are gone and the triangles have their final numbers.
void CFreeSpaceMap::RemoveSuperfluousElements() {
  // 1. Duplicated entries inside each list.
  CConsole::print("Removing duplicated triangle indices...");
  int removed = 0;
  for (int l = 0; l < Leaves.count; ++l) {
    for (int k = 1; k < Leaves.data[l].count; ++k) {
      const sFsmLeaf& leaf = Leaves.data[l];
      const int32_t* list = Indices.data + leaf.first;
      if (std::find(list, list + k, list[k]) == list + k) continue;
      EraseEntries(*this, leaf.first + k, 1);
      ++removed;
      // The next entry has moved into slot k and must be tested too. In 7, 9, 7, 4 the second 7
      // goes and 4 takes its place.
      --k;
    }
  }
  if (removed) CConsole::print("Removed %d duplicated triangle indices.", removed);

  // 2. Leaves outside every column's run.
  CConsole::print("Removing unused leaves...");
  std::vector<char> used(size_t(Leaves.count), 0);
  ForEachColumn(*this, [&](sFsmCell& cell) {
    for (int l = std::max(cell.first, 0); l < cell.first + cell.count && l < Leaves.count; ++l)
      used[size_t(l)] = 1;
  });
  // A used column's leaves are all kept, so its run stays unbroken and only its first needs the
  // new number.
  std::vector<int32_t> newLeaf(size_t(Leaves.count) + 1, 0);
  int kept = 0;
  for (int l = 0; l < Leaves.count; ++l) {
    newLeaf[size_t(l)] = kept;
    if (used[size_t(l)]) Leaves.data[kept++] = Leaves.data[l];
  }
  removed = Leaves.count - kept;
  Leaves.count = kept;
  ForEachColumn(*this, [&](sFsmCell& cell) {
    if (cell.count > 0) cell.first = newLeaf[size_t(cell.first)];
  });
  if (removed) CConsole::print("Removed %d unused leaves.", removed);

  // 3. Entries outside every list.
  CConsole::print("Removing unused triangle indices...");
  std::vector<char> covered(size_t(Indices.count), 0);
  for (const sFsmLeaf& leaf : Leaves)
    for (int i = std::max(leaf.first, 0); i < leaf.first + leaf.count && i < Indices.count; ++i)
      covered[size_t(i)] = 1;
  removed = int(std::count(covered.begin(), covered.end(), 0));
  if (removed) {
    KeepEntries(*this, covered);
    CConsole::print("Removed %d unused triangle indices.", removed);
  }

  // 4. Triangles no entry names.
  CConsole::print("Removing unused triangles...");
  const int triangles = TriangleList.Triangles.count;
  std::vector<char> named(size_t(triangles), 0);
  for (int32_t n : Indices)
    if (n >= 0 && n < triangles) named[size_t(n)] = 1;
  // Numbers are given in ascending order, matching the positions to which KeepTriangles compacts.
  // The -1 of an unnamed triangle never reaches the index array, because no entry names it.
  std::vector<int32_t> newNumber(size_t(triangles), -1);
  kept = 0;
  for (int n = 0; n < triangles; ++n)
    if (named[size_t(n)]) newNumber[size_t(n)] = kept++;
  removed = triangles - kept;
  if (removed) KeepTriangles(*this, named, newNumber);
  if (removed) CConsole::print("Removed %d unused triangles.", removed);

  // 5. Leaves whose lists hold the same triangles share the first such list's run.
  CConsole::print("Removing unused triangle indices' lists...");
  const int entriesBefore = Indices.count;
  // The key is the sorted list, so 3, 8, 5 and 5, 3, 8 count as equal; the order of entries within
  // a leaf carries no meaning here.
  std::map<std::vector<int32_t>, int> firstWith;
  int shared = 0;
  for (int l = 0; l < Leaves.count; ++l) {
    sFsmLeaf& leaf = Leaves.data[l];
    if (leaf.count <= 0) continue;
    std::vector<int32_t> key(Indices.data + leaf.first, Indices.data + leaf.first + leaf.count);
    std::sort(key.begin(), key.end());
    auto found = firstWith.emplace(std::move(key), l);
    if (found.second) continue;
    const sFsmLeaf& owner = Leaves.data[found.first->second];
    if (owner.first == leaf.first) continue;
    // Equal keys have equal lengths, so the count stays valid for the owner's run.
    leaf.first = owner.first;
    ++shared;
  }
  // Coverage is counted afresh, as an abandoned run may still be read by another leaf.
  std::vector<char> stillCovered(size_t(Indices.count), 0);
  for (const sFsmLeaf& leaf : Leaves)
    for (int i = std::max(leaf.first, 0); i < leaf.first + leaf.count && i < Indices.count; ++i)
      stillCovered[size_t(i)] = 1;
  removed = int(std::count(stillCovered.begin(), stillCovered.end(), 0));
  if (removed) KeepEntries(*this, stillCovered);
  CConsole::print("Leaves with same indices' lists: %d / %d", shared, Leaves.count);
  CConsole::print("Indices removed: %d / %d", removed, entriesBefore);
}

// Corners are compared in their stored order, so the same triangle listed from another corner
// counts as different. Kind and material take no part: the first copy's are kept.
void CFreeSpaceMap::RemoveDuplicateTriangles() {
  const int triangles = TriangleList.Triangles.count;
  struct sKey {
    float v[9];
    // Comparing as floats makes -0 equal 0, and a triangle with a NaN coordinate equals nothing,
    // so it is kept.
    bool operator==(const sKey& o) const {
      for (int k = 0; k < 9; ++k)
        if (!(v[k] == o.v[k])) return false;
      return true;
    }
  };
  struct sHash {
    size_t operator()(const sKey& key) const {
      size_t h = 0;
      for (float f : key.v) {
        // Keys that compare equal must hash alike, yet the two zeros differ in their bits.
        const float g = f == 0 ? 0.0f : f;  // -0 equals 0
        uint32_t bits;
        std::memcpy(&bits, &g, 4);
        h = h * 1000003u ^ bits;
      }
      return h;
    }
  };
  std::unordered_map<sKey, int32_t, sHash> seen;
  std::vector<int32_t> newNumber(size_t(triangles), -1);
  std::vector<char> first(size_t(triangles), 0);
  int kept = 0;
  for (int n = 0; n < triangles; ++n) {
    sKey key;
    std::memcpy(key.v, &TriangleList.Triangles.data[n], sizeof key.v);
    // For a corner set seen before, emplace leaves the map alone and hands back the earlier
    // number. Triangles A, B, A, C get the numbers 0, 1, 0, 2, and three are kept.
    auto found = seen.emplace(key, kept);
    newNumber[size_t(n)] = found.first->second;
    if (found.second) first[size_t(n)] = 1, ++kept;
  }
  if (kept == triangles) return;
  KeepTriangles(*this, first, newNumber);
  // Two copies listed in one leaf now name the same triangle: the list keeps one of them.
  std::vector<char> keep(size_t(Indices.count), 1);
  bool any = false;
  std::vector<char> done(size_t(Indices.count) + 1, 0);
  for (const sFsmLeaf& leaf : Leaves) {
    if (leaf.count <= 0 || leaf.first < 0 || leaf.first + leaf.count > Indices.count ||
        done[size_t(leaf.first)])
      continue;
    done[size_t(leaf.first)] = 1;  // a shared run once
    const int32_t* list = Indices.data + leaf.first;
    // The first occurrence stays and later ones are only marked, so positions hold still until
    // KeepEntries closes all gaps at once.
    for (int k = 1; k < leaf.count; ++k)
      if (std::find(list, list + k, list[k]) != list + k) keep[size_t(leaf.first + k)] = 0, any = true;
  }
  if (any) KeepEntries(*this, keep);
}
