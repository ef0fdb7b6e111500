/*
 * Runs an A-star search over the cells of the free-space map, in slices that can stop and resume.
 * Begin puts the start into the open heap and the marks; Search, called once per slice, takes the
 * cheapest node, tests it as a goal and adds or improves its neighbours; EndSearch then turns the
 * outcome into a list of cells from start to end. A mark holds a cell's best known cost and
 * parent, with F at -1 once closed, and its G must agree with the open node's. Ground and flying
 * searchers differ in map queries, directions and move costs.
 */
#include "navigation/PathSearcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"

namespace {

// Cell heights carry this bias, so it is taken off on the way to world units and added to an
// altitude before comparing it with a cell.
constexpr int kBias = CFreeSpaceMap::kHeightBias;
// One past the directions 0 to 5: the start was reached by no step.
constexpr int kStartDirection = 6;

// The heap keeps the smallest g + h at the front: the standard heap functions build a max-heap,
// so "less" means "costs more".
struct CostsMore {
  bool operator()(const sPathNode& a, const sPathNode& b) const {
    return a.G + a.H > b.G + b.H;
  }
};

bool SameCell(const COctElement& a, const COctElement& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

int Manhattan(const COctElement& a, const COctElement& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
}

// Directions come in opposite pairs: 0 and 1 along x, 2 and 3 along z, 4 and 5 down and up.
// Reverse, the height costs and the ground searcher's use of the first four all depend on this
// order.
COctElement Moved(const COctElement& cell, int direction) {
  static const int kSteps[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1},
                                   {0, 0, 1},  {0, -1, 0}, {0, 1, 0}};
  return COctElement(cell.x + kSteps[direction][0], cell.y + kSteps[direction][1],
                     cell.z + kSteps[direction][2]);
}

bool InGrid(const COctElement& cell) {
  auto in = [](int v) { return v >= 0 && v < CPathSearcher::kGrid; };
  return in(cell.x) && in(cell.y) && in(cell.z);
}

// An even direction pairs with the next one and an odd one with the one before: 2 gives 3, 5 gives
// 4. Not meant for the start's 6.
int Reverse(int direction) { return direction % 2 ? direction - 1 : direction + 1; }

void AddTime(CGameTime& sum, CGameTime& longest, int64_t ticks) {
  sum.Value += ticks;
  if (ticks > longest.Value) longest.Value = ticks;
}

}  // namespace

// ---- Cells

COctElement CPathSearcher::CellOf(const CVector3& point) {
  return COctElement(CFreeSpaceMap::CellX(point.x), CFreeSpaceMap::CellY(point.y),
                     CFreeSpaceMap::CellZ(point.z));
}

// Cell x 3 has its centre at 3.5 cell sizes; a height loses the bias first.
CVector3 CPathSearcher::CentreOf(const COctElement& cell) {
  constexpr float kCell = CFreeSpaceMap::kCellSize;
  return CVector3((cell.x + 0.5f) * kCell, (cell.y - kBias + 0.5f) * kCell,
                  (cell.z + 0.5f) * kCell);
}

// Packs the cell as digits of base 2048: (1, 2, 3) gives (1 * 2048 + 2) * 2048 + 3 = 4198403. Keys
// stay distinct as long as y and z lie in 0 to 2047.
uint64_t CPathSearcher::KeyOf(const COctElement& cell) {
  return (uint64_t(uint16_t(cell.x)) * 2048 + uint64_t(uint16_t(cell.y))) * 2048 +
         uint64_t(uint16_t(cell.z));
}

// The extents' minimum is a distance to subtract, not a signed offset: x 10 with extents 1 and 2
// covers 9 to 12.
COctBox CPathSearcher::BoxAt(const COctElement& cell, const COctBox& extents) {
  return COctBox(COctElement(cell.x - extents.min.x, cell.y - extents.min.y,
                             cell.z - extents.min.z),
                 COctElement(cell.x + extents.max.x, cell.y + extents.max.y,
                             cell.z + extents.max.z));
}

// ---- Queries

namespace {

int SearchFlags(const sPathSearchParams& p) {
  int flags = INTERSECT_USE_WATERLEVEL;
  if (p.CharacterDead) flags |= INTERSECT_TURNOFF_CHARACTERS;
  if (p.Flags & PATH_SEARCH_FLYING) flags |= INTERSECT_TURNOFF_TERRAIN_SNAP;
  return flags;
}

}  // namespace

int CGroundPathSearcher::IntersectionFlags() const { return SearchFlags(*Params); }
int CFlyingPathSearcher::IntersectionFlags() const { return SearchFlags(*Params); }

// The map gets the cell by pointer and may change its height, so callers must go on with the cell
// as it comes back. The altitude test has no meaning on the ground and is ignored.
int CGroundPathSearcher::AskMap(COctElement* cell, const COctBox& extents, bool) const {
  const sPathSearchParams& p = *Params;
  return p.Map->GetValidTile(cell, BoxAt(*cell, extents), 1, SearchFlags(p), p.Character,
                             p.CharacterObject, p.Target);
}

int CFlyingPathSearcher::AskMap(COctElement* cell, const COctBox& extents,
                                bool altitudeTest) const {
  const sPathSearchParams& p = *Params;
  // -1 says the map was never asked, which keeps the refusal out of the query statistics.
  if (altitudeTest && cell->y < p.MinimumAltitude + kBias) return -1;
  return p.Map->GetValidTile_Flying(*cell, BoxAt(*cell, extents), SearchFlags(p),
                                    p.Character, p.CharacterObject, p.Target);
}

// The clock holds the start of the interval to be timed and comes back as its end, so a run of
// lookups needs one reading per lookup instead of two.
bool CPathSearcher::IsValidCellFrom(COctElement* cell, const COctBox& extents, int64_t& clock,
                                    bool altitudeTest) {
  if (!Params->Map) return false;
  return CountAnswer(AskMap(cell, extents, altitudeTest), clock);
}

bool CPathSearcher::CountAnswer(int answer, int64_t& clock) {
  if (answer < 0) return false;
  const int64_t end = ReadIntervalCounter();
  ++Stats.fsmap_search_calls;
  AddTime(Stats.fsmap_search_time, Stats.max_fsmap_search_time, end - clock);
  clock = end;
  return answer > 0;
}

// Remembers the map's answer under the cell as asked, before the query can move it, and keeps the
// resulting height beside it, so a repeat moves the cell the same way. The key leaves out the
// extents: only the searcher's own extents with the altitude test may come through here. A
// remembered answer is counted and timed like a fresh one.
bool CPathSearcher::IsValidNeighbourFrom(COctElement* cell, int64_t& clock) {
  if (!Params->Map) return false;
  const uint64_t key = KeyOf(*cell);
  sValidityAnswer answer;
  if (const sValidityAnswer* known = Answers.Find(key)) {
    answer = *known;
    cell->y = answer.Y;
  } else {
    answer.Answer = AskMap(cell, Params->Extents, true);
    answer.Y = cell->y;
    Answers.Insert(key, answer);
  }
  return CountAnswer(answer.Answer, clock);
}

bool CGroundPathSearcher::IsValidCell(COctElement* cell, const COctBox& extents,
                                      bool altitudeTest) {
  int64_t clock = ReadIntervalCounter();
  return IsValidCellFrom(cell, extents, clock, altitudeTest);
}

bool CFlyingPathSearcher::IsValidCell(COctElement* cell, const COctBox& extents,
                                      bool altitudeTest) {
  int64_t clock = ReadIntervalCounter();
  return IsValidCellFrom(cell, extents, clock, altitudeTest);
}

// Null for a cell the search has not reached. The pointer leads into the table, so an insert may
// invalidate it unless room was reserved.
sPathMark* CPathSearcher::FindMarkFrom(const COctElement& cell, int64_t& clock) {
  sPathMark* mark = Marks.Find(KeyOf(cell));
  const int64_t end = ReadIntervalCounter();
  ++Stats.marks_search_calls;
  AddTime(Stats.marks_search_time, Stats.max_marks_search_time, end - clock);
  clock = end;
  return mark;
}

sPathMark* CPathSearcher::FindMark(const COctElement& cell) {
  int64_t clock = ReadIntervalCounter();
  return FindMarkFrom(cell, clock);
}

// ---- Costs and orders

int CPathSearcher::Heuristic(const COctElement& n) const {
  const sPathSearchParams& p = *Params;
  // With no sight wanted, the goal is any hidden cell, so the estimate favours cells near the
  // start. This test must precede the outside one, as both flags can be set together.
  if (p.Flags & PATH_SEARCH_NO_SIGHT) return 100 * Manhattan(n, p.StartCell);
  // Counts the cells still missing to the wanted distance: a reach of 10 at distance 4 gives 600,
  // and from 10 onwards it is 0.
  if (p.Flags & PATH_SEARCH_OUTSIDE)
    return 100 * std::max(0, p.HorizontalReach - Manhattan(n, p.DestinationCell));
  return 100 * Manhattan(n, p.DestinationCell);
}

// A ground step can change height within its column, and each cell of height weighs as much as 16
// sideways: one across and one up costs 1700. A flying step costs 100 before the surcharges.
int CPathSearcher::MoveCost(const COctElement& c, const COctElement& n, int direction) const {
  const sPathSearchParams& p = *Params;
  const COctElement& d = p.DestinationCell;
  const bool flying = IsFlying();
  int cost = flying ? 100 * Manhattan(c, n)
                    : 100 * (std::abs(c.x - n.x) + 16 * std::abs(c.y - n.y) + std::abs(c.z - n.z));
  // Approaching the target adds and leaving it subtracts, so a flying step costs 110 towards it
  // and 90 away from it.
  if (p.Flags & PATH_SEARCH_OUTSIDE)
    cost += (flying ? 10 : 1) * (Manhattan(c, d) - Manhattan(n, d));
  if (flying) {
    const int a = d.y + p.HeightBonus;  // the preferred altitude
    if (p.Flags & PATH_SEARCH_MAINTAIN_HEIGHT) {
      // Off the preferred altitude, a step further off adds 1000, a level one 500 and one back
      // towards it nothing.
      if (n.y > a) cost += direction == 5 ? 1000 : direction == 4 ? 0 : 500;
      if (n.y < a) cost += direction == 4 ? 1000 : direction == 5 ? 0 : 500;
    }
    const int nx = n.x - d.x, cx = c.x - d.x, nz = n.z - d.z, cz = c.z - d.z;
    const int ny = n.y - a, cy = c.y - a;
    const int h = p.HorizontalReach, v = p.VerticalReach;
    if (p.Flags & PATH_SEARCH_OUTSIDE) {
      // Keeping away: closing in on an axis inside the horizontal reach is charged, and so is
      // drifting out of the height band.
      if (std::abs(nx) < std::abs(cx) && std::abs(nx) < h) cost += 500;
      if (std::abs(nz) < std::abs(cz) && std::abs(nz) < h) cost += 500;
      if (std::abs(ny) > std::abs(cy) && std::abs(ny) > v) cost += 500;
    } else {
      // True when the step leads further out and ends beyond the reach: with a reach of 4, going
      // from 4 to 5 counts, from 6 back to 5 does not.
      auto away = [](int to, int from, int reach) {
        return (to > from && to > reach) || (to < from && to < -reach);
      };
      if (away(nx, cx, h) || away(nz, cz, h) || away(ny, cy, v)) cost += 500;
    }
  }
  return cost;
}

// Charged on leaving a cell, so the start's share is in the path cost and the last cell's is not.
// The cross product grows with both the offset and the length of the line: 10 cells beside a line
// of 20 gives 200 / 100 = 2.
int CPathSearcher::CellCost(const COctElement& c) const {
  const sPathSearchParams& p = *Params;
  const COctElement& d = p.DestinationCell;
  const COctElement& s = p.StartCell;
  // Keeps the path near the straight line from the start to the destination.
  const int64_t cross = int64_t(c.x - d.x) * (s.z - d.z) - int64_t(c.z - d.z) * (s.x - d.x);
  // A hundredth, truncated: whole division gives what 0.01 times it in doubles gives, for any
  // product of two grid spans.
  int cost = int(std::llabs(cross) / 100);
  // Passing on a chosen side: comparing the two products tells on which side of the line from
  // start to destination the cell lies. A point exactly on the line is wrong for mode 1 but not
  // for mode 2. Being on the wrong side and too near the side point still costs 150 once.
  if (p.SideMode == 1 || p.SideMode == 2) {
    const CVector3 w = CentreOf(c);
    const CVector3& S = p.Start;
    const CVector3& D = p.Destination;
    const float left = (w.z - S.z) * (w.x - D.x);
    const float right = (w.z - D.z) * (w.x - S.x);
    const bool wrongSide = p.SideMode == 1 ? left >= right : left < right;
    const CVector3& side = p.SideMode == 1 ? p.P1 : p.P2;
    if (wrongSide || (w - side).length() < p.Radius) cost += 150;
  }
  return cost;
}

// The order settles which of several equally cheap neighbours is added first, so it alternates
// with the parity of the cell: (2, 0, 3) sums to 5 and takes the odd order. No vertical direction
// is listed, since the map query sets the ground height.
int CGroundPathSearcher::Directions(const COctElement& c, bool plainOrder, int* out) const {
  static const int kPlain[4] = {0, 1, 2, 3};
  static const int kEven[4] = {0, 2, 1, 3};
  static const int kOdd[4] = {3, 1, 2, 0};
  const int* order = plainOrder ? kPlain : ((c.x + c.y + c.z) % 2 == 0 ? kEven : kOdd);
  std::copy(order, order + 4, out);
  return 4;
}

int CFlyingPathSearcher::Directions(const COctElement& c, bool plainOrder, int* out) const {
  static const int kPlain[6] = {0, 1, 2, 3, 4, 5};
  static const int kEven[6] = {0, 2, 1, 3, 4, 5};
  static const int kOdd[6] = {3, 2, 1, 0, 5, 4};
  const int* order = plainOrder ? kPlain : ((c.x + c.y + c.z) % 2 == 0 ? kEven : kOdd);
  std::copy(order, order + 6, out);
  return 6;
}

// ---- The search

void CPathSearcher::Begin() {
  // The heap and the marks are not cleared here and must be empty. Goal cell and destination point
  // are copied because the search may move them to where the path really ends.
  const sPathSearchParams& p = *Params;
  StartCell = p.StartCell;
  GoalCell = p.DestinationCell;
  StartPoint = p.Start;
  DestinationPoint = p.Destination;
  const sPathNode start{StartCell, 0, Heuristic(StartCell)};
  Open.push_back(start);
  std::push_heap(Open.begin(), Open.end(), CostsMore());
  ++Stats.nodes_added;
  Marks.Insert(KeyOf(StartCell), sPathMark{StartCell, kStartDirection, StartCell, start.H, 0});
  ++Stats.marks_added;
}

// A linear scan, as the heap is ordered by cost and not by cell. The index holds until the next
// change to the heap.
int CPathSearcher::FindOpen(const COctElement& cell) {
  ++Stats.open_search_calls;
  for (size_t i = 0; i < Open.size(); ++i) {
    ++Stats.nodes_searched;
    if (SameCell(Open[i].Cell, cell)) return int(i);
  }
  return -1;
}

void CPathSearcher::SiftUp(size_t index) {
  // The rule of the standard heap's push: move up while the parent costs strictly more.
  const sPathNode node = Open[index];
  while (index > 0) {
    const size_t parent = (index - 1) / 2;
    if (!CostsMore()(Open[parent], node)) break;
    Open[index] = Open[parent];
    index = parent;
  }
  Open[index] = node;
}

// The mark must still be open: the estimate is recovered as F - G, which a closed mark's -1 would
// spoil. With F 900 and G 500 it is 400, so a new cost of 300 makes F 700. A lower cost can only
// move the node towards the front, so sifting up restores the heap.
void CPathSearcher::LowerCost(sPathMark& mark, int g, int back, const COctElement& parent) {
  const int h = mark.F - mark.G;
  mark.G = g;
  mark.F = g + h;
  mark.Back = back;
  mark.Parent = parent;
  const int at = FindOpen(mark.Cell);
  if (at < 0) return;
  Open[size_t(at)].G = g;
  SiftUp(size_t(at));
}

// Fills out, which needs room for six, with the valid neighbours and their marks. Marks are looked
// up after the validity queries because a query may change the neighbour's height and with it the
// key.
int CPathSearcher::Neighbours(const COctElement& c, bool plainOrder, bool close,
                              sNeighbour* out, int64_t& clock) {
  int directions[6];
  const int count = Directions(c, plainOrder, directions);
  int valid = 0;
  for (int i = 0; i < count; ++i) {
    COctElement n = Moved(c, directions[i]);
    if (InGrid(n) && IsValidNeighbourFrom(&n, clock))
      out[valid++] = sNeighbour{n, directions[i], nullptr};
  }
  // Neighbours of one cell lie in different columns (the ground query moves a cell only within
  // its column), so each mark found belongs to one neighbour alone.
  if (close) {
    if (sPathMark* mark = FindMarkFrom(c, clock)) mark->F = -1;
  }
  for (int k = 0; k < valid; ++k) out[k].Mark = FindMarkFrom(out[k].Cell, clock);
  return valid;
}

// Carries a lowered cost on to open neighbours that become cheaper through the improved cell,
// whose mark must already hold the new cost. A cell joins the work list only after its own cost
// strictly fell.
void CPathSearcher::Propagate(const COctElement& improved, int64_t& clock) {
  std::vector<COctElement>& work = PropagationWork;
  work.clear();
  work.push_back(improved);
  sNeighbour neighbours[6];
  while (!work.empty()) {
    const COctElement p = work.back();
    work.pop_back();
    // Read afresh: the cost updates since the last reading belong to no query.
    clock = ReadIntervalCounter();
    const sPathMark* from = FindMarkFrom(p, clock);
    if (!from) continue;
    const int g = from->G + CellCost(p);
    const int count = Neighbours(p, true, false, neighbours, clock);
    for (int i = 0; i < count; ++i) {
      sPathMark* mark = neighbours[i].Mark;
      // Cells never reached are left for the main loop to add, and closed ones keep their cost and
      // parent.
      if (!mark || mark->F < 0) continue;
      const COctElement& n = neighbours[i].Cell;
      const int cost = g + MoveCost(p, n, neighbours[i].Direction);
      if (cost >= mark->G) continue;
      LowerCost(*mark, cost, Reverse(neighbours[i].Direction), p);
      work.push_back(n);
    }
  }
}

// Works through one slice and returns whether it took a node. It stops on a goal, the node limit,
// the end of the slice or an empty heap; what it leaves in the heap and the marks lets the next
// call go on from there.
bool CPathSearcher::Search() {
  sPathSearchParams& p = *Params;
  const int64_t sliceEnd = p.SliceStart.Value + p.SliceBudget.Value;
  bool took = false;
  sNeighbour neighbours[6];
  // Each node's clock check takes the last reading of the node before: its lookups' end, only
  // the cost updates ago.
  int64_t clock = ReadIntervalCounter();
  while (!Open.empty()) {
    if (Stats.nodes_removed >= p.NodeLimit) {
      Stats.result = 4;
      break;
    }
    // Tested before a node is popped, so an interrupted slice loses none.
    if (clock >= sliceEnd) {
      Stats.aborted = 1;
      break;
    }
    std::pop_heap(Open.begin(), Open.end(), CostsMore());
    Current = Open.back();
    Open.pop_back();
    HasCurrent = true;
    took = true;
    Closed.push_back(Current);
    ++Stats.nodes_removed;

    // The goal tests read no marks, so the node's own mark is closed after them, among the
    // neighbours' lookups.
    if (IsGoal(Current.Cell)) {
      clock = ReadIntervalCounter();
      if (sPathMark* mark = FindMarkFrom(Current.Cell, clock)) mark->F = -1;
      Stats.result = 1;
      // The goal test also accepts cells near the destination. In the destination's own column
      // just the height is adjusted and the exact x and z stay; elsewhere the path ends at the
      // centre of the accepted cell.
      if (!SameCell(Current.Cell, GoalCell)) {
        const CVector3 centre = CentreOf(Current.Cell);
        if (Current.Cell.x == GoalCell.x && Current.Cell.z == GoalCell.z) {
          DestinationPoint.y = centre.y;
        } else {
          DestinationPoint = centre;
        }
        GoalCell = Current.Cell;
      }
      break;
    }

    const COctElement c = Current.Cell;
    // The marks found must outlive the inserts of the neighbours before them (a propagation
    // inserts none).
    Marks.Reserve(Marks.size() + 6);
    clock = ReadIntervalCounter();
    const int count = Neighbours(c, false, true, neighbours, clock);
    const int here = Current.G + CellCost(c);
    for (int i = 0; i < count; ++i) {
      const COctElement& n = neighbours[i].Cell;
      const int direction = neighbours[i].Direction;
      sPathMark* mark = neighbours[i].Mark;
      const int g = here + MoveCost(c, n, direction);
      if (!mark) {
        const int h = Heuristic(n);
        Marks.Insert(KeyOf(n), sPathMark{n, Reverse(direction), c, g + h, g});
        ++Stats.marks_added;
        Open.push_back(sPathNode{n, g, h});
        std::push_heap(Open.begin(), Open.end(), CostsMore());
        ++Stats.nodes_added;
        continue;
      }
      // A closed cell is final, and an equal cost keeps the parent found first.
      if (mark->F < 0 || g >= mark->G) continue;
      LowerCost(*mark, g, Reverse(direction), c);
      // Must follow LowerCost, since it reads the new cost from the mark.
      Propagate(n, clock);
    }
  }
  return took;
}

// To be called after the last slice; it settles the result and, for a found or partial path,
// builds the cells.
void CPathSearcher::EndSearch() {
  // The node limit was hit, so the path goes to a promising cell instead. Doubling h favours
  // nearness to the goal: G 900 with H 50 scores 1000 and beats G 500 with H 300 at 1100, though
  // the heap would take the latter first.
  if (Stats.result == 4) {
    // The most promising node: the smallest g + 2 h, the current node first on ties.
    sPathNode best = Current;
    bool have = HasCurrent;
    for (const sPathNode& node : Open) {
      if (!have || node.G + 2 * node.H < best.G + 2 * best.H) {
        best = node;
        have = true;
      }
    }
    if (have) {
      // The chain and the path cost below start from Current, so it has to become the chosen node.
      Current = best;
      GoalCell = best.Cell;
      DestinationPoint = CentreOf(best.Cell);
    }
  } else if (Stats.result == 0 && Open.empty()) {
    Stats.result = 2;
  }
  // Without a goal or a partial path the raw cells stay as they were.
  if (Stats.result != 1 && Stats.result != 4) return;

  // The chain of parents, end first; a chain longer than the marks can hold is broken.
  RawCells.Clear();
  Stats.path_length = 0;
  std::vector<COctElement> chain;
  COctElement cell = Current.Cell;
  const size_t limit = Marks.size() + 2;
  bool broken = false;
  int64_t clock = ReadIntervalCounter();
  for (;;) {
    chain.push_back(cell);
    ++Stats.path_length;
    // Must come before the parent is followed, as the start's mark names itself as parent.
    if (SameCell(cell, StartCell)) break;
    const sPathMark* mark = FindMarkFrom(cell, clock);
    if (!mark || size_t(Stats.path_length) >= limit) {
      broken = true;
      break;
    }
    cell = mark->Parent;
  }
  if (broken) {
    // The raw cells were cleared above and stay empty, so a broken chain hands over no part of a
    // path.
    Stats.result = 6;
    Stats.path_length = 0;
  } else {
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) RawCells.Add(*it, true);
  }
  Stats.path_cost = Current.G;
  Stats.nodes_left = int32_t(Open.size());
  Stats.nodes_visited = int32_t(Closed.size());
}
