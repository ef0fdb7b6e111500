// The A* search of one path request over the free-space map's cells, and what it keeps between
// the slices the path finder's thread gives it: the open heap, the closed list, the marks of the
// cells reached, the raw path and its points with the smoothing's cursor.
//
// Two searchers exist: the ground one walks four neighbours and asks where a character can stand,
// the flying one walks six and asks where its box is free. Both count every map query, mark
// lookup and sight line into their statistics record.
//
// Ties between equal costs resolve the same way on every run and however the search is sliced:
// the open list is a binary heap driven by the standard library's push and pop alone (and one
// sift-up of the same rule after a cost decrease), and the marks are ordered by one 64-bit key.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "navigation/PathfinderStats.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

class CBaseCharacterObject;
class CBaseObject;
class CFreeSpaceMap;

// What a request asks of the search (the character derives them from its movement flags).
enum : uint32_t {
  PATH_SEARCH_SIGHT = 0x01,           // the goal must see the target
  PATH_SEARCH_OUTSIDE = 0x02,         // flee: get at least the reach away from the destination
  PATH_SEARCH_FLYING = 0x04,          // the flying searcher
  PATH_SEARCH_MAINTAIN_HEIGHT = 0x08, // flying: keep the preferred altitude
  PATH_SEARCH_NO_SIGHT = 0x10,        // hide: out of the target's sight
  PATH_SEARCH_DEST_ON_GROUND = 0x20,  // flying: land on the ground
  PATH_SEARCH_CLOSE_COMBAT = 0x40,    // the tile boxes touch
  PATH_SEARCH_TOWARDS = 0x80,         // no destination check
  PATH_SEARCH_USE_MARKS = 0x100,      // cells reserved by other characters are no goal
};

// A character's path request, filled by the character and read once by the set-up.
struct sPathRequest {
  CVector3 Start{0, 0, 0};        // the character's position
  CVector3 Destination{0, 0, 0};  // the point to reach, or the target's position
  CBaseCharacterObject* Character = nullptr;
  CBaseObject* Target = nullptr;
  // The character's tile form in cells around its cell: horizontal below, horizontal above,
  // vertical below, vertical above.
  int32_t Extents[4] = {0, 0, 0, 0};
  int32_t SideMode = 0;  // 0 none, 1 or 2: pass the target on that side
  int32_t HorizontalReach = 0;  // cells
  int32_t VerticalReach = 0;    // cells
  int32_t MinimumAltitude = 0;  // cells above height 0; flying only
  float OwnEyeHeight = 0;       // units above the character's position
  float TargetEyeHeight = 0;    // units above the target's position
  uint32_t Flags = 0;           // PATH_SEARCH_ bits
};

// One searcher's parameters, set up on the main thread before the request is posted. Everything
// the search reads of the character, the target and the settings is copied here, so that the
// path finder's thread never reads live objects or settings sections.
struct sPathSearchParams {
  CBaseCharacterObject* Character = nullptr;  // named only: passed to queries as a filter
  const CBaseObject* CharacterObject = nullptr;  // the same, passed to queries as ignored
  CBaseObject* Target = nullptr;              // named only: passed to queries as ignored
  char CharacterName[64] = "";
  char TargetName[64] = "NULL";
  bool CharacterDead = false;
  COctBox CharacterBox;
  COctBox TargetBox;
  int32_t HeightBonus = 0;  // cells the target's box is taller, when it is
  COctElement StartCell{0, 0, 0};
  COctElement DestinationCell{0, 0, 0};
  int32_t EyeOffset = 0;  // the character's eye height in cells
  COctElement TargetEyeCell{0, 0, 0};
  uint32_t Flags = 0;
  int32_t NodeLimit = 1000;
  CGameTime SliceStart;
  CGameTime SliceBudget;
  // The extents as offsets: min = (e1, e3, e1) below the cell, max = (e2, e4, e2) above it.
  COctBox Extents{COctElement(0, 0, 0), COctElement(0, 0, 0)};
  int32_t HorizontalReach = 0;
  int32_t VerticalReach = 0;
  int32_t MinimumAltitude = 0;  // 0 for the ground searcher
  int32_t SideMode = 0;
  CVector3 Start{0, 0, 0};        // start and destination world points
  CVector3 Destination{0, 0, 0};
  CVector3 P1{0, 0, 0};  // the side points and their radius
  CVector3 P2{0, 0, 0};
  float Radius = 0;
  int32_t NoSightMargin = 1;  // extra cells around the box for the hiding test
  const CFreeSpaceMap* Map = nullptr;
};

// An open or closed cell of the search: its cost from the start and its heuristic.
struct sPathNode {
  COctElement Cell;
  int32_t G;
  int32_t H;
};

// What the search knows of a cell it reached.
struct sPathMark {
  COctElement Cell;
  int32_t Back;  // the direction back to the parent (6 for the start)
  COctElement Parent;
  int32_t F;  // g + h while open, -1 once closed
  int32_t G;
};

// Values by a cell's key: an open-addressing table, so that a lookup costs a probe or two rather
// than a walk down a tree; listed in key order when asked, so that whatever reads them in order
// sees them ordered as a tree would keep them.
template <class Value>
class CCellTable {
 public:
  Value* Find(uint64_t key) {
    if (Keys.empty()) return nullptr;
    const size_t mask = Keys.size() - 1;
    for (size_t i = Slot(key) & mask;; i = (i + 1) & mask) {
      if (Keys[i] == key + 1) return &Values[i];
      if (Keys[i] == 0) return nullptr;
    }
  }
  // Adds the value of a key not in the table yet.
  Value& Insert(uint64_t key, const Value& value) {
    if ((Count + 1) * 2 > Keys.size()) Grow();
    const size_t mask = Keys.size() - 1;
    size_t i = Slot(key) & mask;
    while (Keys[i] != 0) i = (i + 1) & mask;
    Keys[i] = key + 1;
    Values[i] = value;
    ++Count;
    return Values[i];
  }
  // Makes room for values up to the count, so that the values found stay where they are while
  // that many are added.
  void Reserve(size_t count) {
    while (count * 2 > Keys.size()) Grow();
  }
  void clear() {
    // The table keeps its size: the next search of the character is likely as long.
    if (Count != 0) std::fill(Keys.begin(), Keys.end(), 0);
    Count = 0;
  }
  size_t size() const { return Count; }
  // The values in key order.
  std::vector<const Value*> Ordered() const {
    std::vector<std::pair<uint64_t, const Value*>> entries;
    entries.reserve(Count);
    for (size_t i = 0; i < Keys.size(); ++i)
      if (Keys[i] != 0) entries.emplace_back(Keys[i] - 1, &Values[i]);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Value*> values;
    values.reserve(entries.size());
    for (const auto& entry : entries) values.push_back(entry.second);
    return values;
  }

 private:
  static size_t Slot(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20); }
  void Grow() {
    std::vector<uint64_t> keys(std::max<size_t>(64, Keys.size() * 2), 0);
    std::vector<Value> values(keys.size());
    keys.swap(Keys);
    values.swap(Values);
    Count = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != 0) Insert(keys[i] - 1, values[i]);
  }
  std::vector<uint64_t> Keys;  // key + 1; 0 for an empty slot
  std::vector<Value> Values;
  size_t Count = 0;
};

using CPathMarkTable = CCellTable<sPathMark>;

// The map's answer for a neighbour cell asked before in the same slice: the answer (1 valid, 0
// not, -1 refused unasked) and the level the cell moved to.
struct sValidityAnswer {
  int32_t Answer;
  int32_t Y;
};

class CPathSearcher {
 public:
  explicit CPathSearcher(sPathSearchParams* params) : Params(params) {}
  virtual ~CPathSearcher() = default;
  CPathSearcher(const CPathSearcher&) = delete;
  CPathSearcher& operator=(const CPathSearcher&) = delete;

  // ---- Cells
  static constexpr int kGrid = 2048;  // cells 0..2047 lie in the map; 2048 is outside
  // The cell of a world point, each coordinate clamped to 0..2048.
  static COctElement CellOf(const CVector3& point);
  static CVector3 CentreOf(const COctElement& cell);
  // The ordered key of a cell: (x 2048 + y) 2048 + z.
  static uint64_t KeyOf(const COctElement& cell);
  // The tile box of the character standing on the cell, with the given extents.
  static COctBox BoxAt(const COctElement& cell, const COctBox& extents);

  // ---- Queries the search and the smoothing share
  // The intersection flags of the validity query.
  virtual int IntersectionFlags() const = 0;
  // Whether the character's box with the extents can be at the cell (the ground query may move
  // the cell's y to the level found). Counted into the statistics with its time. The flying
  // query tests the minimum altitude first unless told not to.
  virtual bool IsValidCell(COctElement* cell, const COctBox& extents,
                           bool altitudeTest = true) = 0;
  // The goal test of the searcher's kind; a success sets the result to found.
  virtual bool IsGoal(const COctElement& cell) = 0;

  // ---- Rounding flags: for consecutive cells a and b of a straight walk entering b at the
  // crossing point, per axis -1, 0 or +1 when the point lies within 0.1 units of the cell's
  // lower or upper border on an axis the walk does not step along.
  static COctElement RoundingFlags(const COctElement& a, const COctElement& b,
                                   const CVector3& crossing);
  // Grows the extents by the flags (-1 the extent below, +1 the extent above); Shrink undoes it.
  static void GrowBox(COctBox& extents, const COctElement& flags);
  static void ShrinkBox(COctBox& extents, const COctElement& flags);

  // ---- The A* search
  // The start node and its mark, from the parameters the set-up filled.
  void Begin();
  // Runs the loop until the goal, the node limit, an empty open list or the end of the slice
  // (checked once per popped node); leaves the result in the statistics (0 while unfinished)
  // and the aborted byte set when the slice ran out. True when it took a node.
  bool Search();
  // After a finished loop: the end node of a partial search, an empty open list as unavailable,
  // and the raw path's cells by the parents' chain (a broken chain is an error).
  void EndSearch();
  int Heuristic(const COctElement& cell) const;
  // The cost of stepping from c to the neighbour n in the direction (0 x - 1, 1 x + 1, 2 z - 1,
  // 3 z + 1, 4 y - 1, 5 y + 1) is the sum of two shares: what the step itself costs, and what
  // being at c costs whichever way the search goes on (the distance from the straight way, the
  // wrong side of the target), which an expansion works out once for all its neighbours.
  int MoveCost(const COctElement& c, const COctElement& n, int direction) const;
  int CellCost(const COctElement& c) const;
  // The neighbour directions of a cell, in the search's order (by the parity of x + y + z) or
  // in plain order; their count.
  virtual int Directions(const COctElement& cell, bool plainOrder, int* out) const = 0;
  virtual bool IsFlying() const = 0;
  // The mark of a cell, or null; counted and timed.
  sPathMark* FindMark(const COctElement& cell);
  // The same two, timed from the clock reading given, which they move to their end: in a row of
  // timed queries each starts where the one before ended, one reading apart.
  bool IsValidCellFrom(COctElement* cell, const COctBox& extents, int64_t& clock,
                       bool altitudeTest = true);
  // The same for a neighbour of the search, with the search's extents: a cell asked before in the
  // slice takes the answer the map gave then. Counted and timed as a query all the same, so the
  // statistics count the questions the search asks, however they were answered.
  bool IsValidNeighbourFrom(COctElement* cell, int64_t& clock);
  // A neighbour the character can stand on, with its mark (null when it has none yet).
  struct sNeighbour {
    COctElement Cell;
    int32_t Direction;
    sPathMark* Mark;
  };
  // The valid neighbours of a cell in the order asked, with their marks: first every validity
  // query, then (with `close`, the cell's own mark, closed) every lookup, each timed from the
  // end of the one before, from the clock reading given. Answers their count.
  int Neighbours(const COctElement& cell, bool plainOrder, bool close, sNeighbour* out,
                 int64_t& clock);
  // Counts a map answer as a query timed from the clock reading, which it moves to its end (an
  // answer of -1, a cell refused unasked, is no query); whether the cell is valid.
  bool CountAnswer(int answer, int64_t& clock);
  // The map's answer for the cell (1 valid, 0 not), or -1 when the cell is refused unasked.
  virtual int AskMap(COctElement* cell, const COctBox& extents, bool altitudeTest) const = 0;
  sPathMark* FindMarkFrom(const COctElement& cell, int64_t& clock);
  // The open node of a cell by a scan from the front (counted); -1 when it is not open.
  int FindOpen(const COctElement& cell);
  // Restores the heap upward from a node whose cost fell.
  void SiftUp(size_t index);
  // Gives an open mark and its node a lower cost through a new parent.
  void LowerCost(sPathMark& mark, int g, int back, const COctElement& parent);
  // Passes a lowered cost on to the open neighbours it makes cheaper, and theirs in turn; leaves
  // the clock at its last reading.
  void Propagate(const COctElement& improved, int64_t& clock);
  std::vector<COctElement> PropagationWork;  // kept, so that a propagation allocates nothing
  bool HasCurrent = false;
  sPathNode Current{};  // the node popped last

  // ---- Points
  // The raw points of RawCells: the start point, the cells' centres, the destination point; and
  // the smoothing cursor set for them.
  void BuildRawPoints();
  // Removes every waypoint a straight walk can skip; stops with the aborted byte set when the
  // slice is spent and goes on where it stopped on the next call.
  virtual void smooth_path();

  // ---- The search's state
  sPathSearchParams* Params;
  sPathfinderStats Stats;
  CPathMarkTable Marks;
  // The neighbours' answers of this slice, by the cell asked. A slice is a few milliseconds at most;
  // the next one asks afresh, so characters that moved between slices are seen where they stand.
  CCellTable<sValidityAnswer> Answers;
  std::vector<sPathNode> Open;    // a binary heap, smallest g + h at the front
  std::vector<sPathNode> Closed;  // in the order taken
  COctElement StartCell{0, 0, 0};
  COctElement GoalCell{0, 0, 0};
  CVector3 StartPoint{0, 0, 0};
  CVector3 DestinationPoint{0, 0, 0};  // the goal rule may move it
  Dynarray<COctElement> RawCells;      // the cells of the raw path, start first

  // The path points and the smoothing cursor.
  Dynarray<CVector3> PathPoints;
  int32_t AnchorIndex = 0;
  CVector3 AnchorPoint{0, 0, 0};
  int32_t SkipCount = 0;
  int32_t SkipLimit = 0;
  int32_t CandidateIndex = -2;
};

class CGroundPathSearcher : public CPathSearcher {
 public:
  using CPathSearcher::CPathSearcher;
  int IntersectionFlags() const override;
  bool IsValidCell(COctElement* cell, const COctBox& extents, bool altitudeTest = true) override;
  int AskMap(COctElement* cell, const COctBox& extents, bool altitudeTest) const override;
  bool IsGoal(const COctElement& cell) override { return IsWalkingGoal(Stats, cell); }
  int Directions(const COctElement& cell, bool plainOrder, int* out) const override;
  bool IsFlying() const override { return false; }
  bool IsWalkingGoal(sPathfinderStats& stats, const COctElement& cell);
  void smooth_path() override;
};

class CFlyingPathSearcher : public CPathSearcher {
 public:
  using CPathSearcher::CPathSearcher;
  int IntersectionFlags() const override;
  bool IsValidCell(COctElement* cell, const COctBox& extents, bool altitudeTest = true) override;
  int AskMap(COctElement* cell, const COctBox& extents, bool altitudeTest) const override;
  bool IsGoal(const COctElement& cell) override { return IsFlyingGoal(Stats, cell); }
  int Directions(const COctElement& cell, bool plainOrder, int* out) const override;
  bool IsFlying() const override { return true; }
  bool IsFlyingGoal(sPathfinderStats& stats, const COctElement& cell);
  void smooth_path() override;
};

// "%s: Last tile unavailable" with the object's name.
void ReportLastTileUnavailable(const CBaseObject* object);
