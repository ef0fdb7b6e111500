// Whether a cell the search takes from its open list ends the path: it reaches the destination,
// comes close to the target, keeps away from it, sees it or hides from it, or lands. The sight
// lines are counted and timed as one check per test.
#include <algorithm>
#include <cstdlib>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/PathSearcher.h"

namespace {

// The cells between two boxes on one axis: 0 when they overlap, else the larger minimum less
// the smaller maximum.
int Gap(int min1, int max1, int min2, int max2) {
  if (max1 >= min2 && max2 >= min1) return 0;
  return std::max(min1, min2) - std::min(max1, max2);
}

struct sGaps {
  int x, y, z;
};

sGaps GapsOf(const COctBox& a, const COctBox& b) {
  return {Gap(a.min.x, a.max.x, b.min.x, b.max.x), Gap(a.min.y, a.max.y, b.min.y, b.max.y),
          Gap(a.min.z, a.max.z, b.min.z, b.max.z)};
}

int Manhattan(const COctElement& a, const COctElement& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
}

// Times one sight-line check of a goal test into the statistics.
class CFreeLineCheck {
 public:
  explicit CFreeLineCheck(sPathfinderStats& stats)
      : Stats(stats), Start(ReadIntervalCounter()) {
    ++Stats.freeline_search_calls;
  }
  ~CFreeLineCheck() { Stats.freeline_search_time.Value += ReadIntervalCounter() - Start; }
  CFreeLineCheck(const CFreeLineCheck&) = delete;
  CFreeLineCheck& operator=(const CFreeLineCheck&) = delete;

 private:
  sPathfinderStats& Stats;
  int64_t Start;
};

COctElement EyeCell(const sPathSearchParams& p, const COctElement& c) {
  return COctElement(c.x, std::clamp(c.y + p.EyeOffset, 0, CPathSearcher::kGrid), c.z);
}

// Whether no cell of the candidate's area, widened by the hiding margin and raised to the eyes,
// has a free line to the target's eyes.
bool IsHidden(const sPathSearchParams& p, sPathfinderStats& stats, const COctElement& c) {
  CFreeLineCheck check(stats);
  const int r = p.NoSightMargin;
  const int y = std::clamp(c.y + p.EyeOffset, 0, CPathSearcher::kGrid);
  for (int dx = -(p.Extents.min.x + r); dx <= p.Extents.max.x + r; ++dx) {
    for (int dz = -(p.Extents.min.z + r); dz <= p.Extents.max.z + r; ++dz) {
      const COctElement from(c.x + dx, y, c.z + dz);
      if (p.Map->IsFreeTileLine(p.TargetEyeCell, from, true)) return false;
    }
  }
  return true;
}

bool SeesTargetEyes(const sPathSearchParams& p, sPathfinderStats& stats, const COctElement& c) {
  CFreeLineCheck check(stats);
  return p.Map->IsFreeTileLine(EyeCell(p, c), p.TargetEyeCell, true);
}

}  // namespace

bool CGroundPathSearcher::IsWalkingGoal(sPathfinderStats& stats, const COctElement& c) {
  const sPathSearchParams& p = *Params;
  if (!p.Map) return false;
  const COctElement& d = p.DestinationCell;
  const COctBox area = BoxAt(c, p.Extents);
  const uint32_t flags = p.Flags;
  bool goal = false;
  if ((flags & PATH_SEARCH_USE_MARKS) &&
      p.Map->AreColumnsMarked(area.min.x, area.max.x, area.min.z, area.max.z)) {
    return false;
  }
  if ((flags & PATH_SEARCH_OUTSIDE) && (flags & PATH_SEARCH_NO_SIGHT)) {
    goal = IsHidden(p, stats, c);
  } else if (flags & PATH_SEARCH_OUTSIDE) {
    if (Manhattan(c, d) < p.HorizontalReach) return false;
    goal = !(flags & PATH_SEARCH_SIGHT) || SeesTargetEyes(p, stats, c);
  } else if (c.x == d.x && c.z == d.z && std::abs(c.y - d.y) < 5) {
    goal = true;
  } else if (flags & PATH_SEARCH_CLOSE_COMBAT) {
    const sGaps g = GapsOf(area, p.TargetBox);
    goal = g.x <= p.HorizontalReach + 1 && g.z <= p.HorizontalReach + 1 && g.y <= 6;
  } else {
    if (p.Target) {
      const sGaps g = GapsOf(area, p.TargetBox);
      if (g.x > p.HorizontalReach + 1 || g.z > p.HorizontalReach + 1 || g.y > 6) return false;
    } else if (std::abs(c.x - d.x) + std::abs(c.z - d.z) > p.HorizontalReach ||
               std::abs(c.y - d.y) > p.HorizontalReach) {
      return false;
    }
    if (!(flags & PATH_SEARCH_SIGHT)) {
      goal = true;
    } else {
      CFreeLineCheck check(stats);
      const COctElement eyes = EyeCell(p, c);
      if (p.Map->IsFreeTileLine(eyes, p.TargetEyeCell, true)) {
        const CVector3 from = CentreOf(eyes), to = CentreOf(p.TargetEyeCell);
        float t = 1;
        // The character itself will have left the place it searches from.
        goal = p.Map->IntersectLine(Vector(from.x, from.y, from.z, 1), Vector(to.x, to.y, to.z, 1),
                                    &t, nullptr, INTERSECT_TURNOFF_WALLS | INTERSECT_AS_BULLET,
                                    nullptr, p.Character, p.Target, p.CharacterObject) == CI_NONE;
      }
    }
  }
  if (goal) stats.result = 1;
  return goal;
}

bool CFlyingPathSearcher::IsFlyingGoal(sPathfinderStats& stats, const COctElement& c) {
  const sPathSearchParams& p = *Params;
  if (!p.Map) return false;
  const COctElement& d = p.DestinationCell;
  const COctBox area = BoxAt(c, p.Extents);
  const uint32_t flags = p.Flags;
  bool goal = false;
  if ((flags & PATH_SEARCH_OUTSIDE) && (flags & PATH_SEARCH_NO_SIGHT)) {
    goal = IsHidden(p, stats, c);
  } else if (flags & PATH_SEARCH_OUTSIDE) {
    if (Manhattan(c, d) < p.HorizontalReach) return false;
    if (std::abs(p.HeightBonus + c.y - d.y) > p.VerticalReach) return false;
    goal = !(flags & PATH_SEARCH_SIGHT) || SeesTargetEyes(p, stats, c);
  } else {
    if (flags & PATH_SEARCH_DEST_ON_GROUND) {
      COctElement ground = c;
      const int64_t start = ReadIntervalCounter();
      const bool landed = p.Map->GetValidTile(&ground, area, 0, IntersectionFlags(), p.Character,
                                              p.CharacterObject, p.Target);
      ++stats.fsmap_search_calls;
      const int64_t took = ReadIntervalCounter() - start;
      stats.fsmap_search_time.Value += took;
      if (took > stats.max_fsmap_search_time.Value) stats.max_fsmap_search_time.Value = took;
      if (!landed) return false;
    }
    const sGaps g = GapsOf(area, p.TargetBox);
    const bool near = p.Target && g.x <= p.HorizontalReach + 1 &&
                      g.z <= p.HorizontalReach + 1 && g.y <= 1;
    if (c.x == d.x && c.y == d.y && c.z == d.z) {
      goal = true;
    } else if (flags & PATH_SEARCH_CLOSE_COMBAT) {
      // Level with the target, one cell above it, or not reaching over its top.
      goal = near && (area.min.y == p.TargetBox.min.y || area.min.y == p.TargetBox.min.y + 1 ||
                      p.TargetBox.max.y >= area.max.y);
    } else if (near) {
      goal = true;
    } else if (Manhattan(c, d) <= p.HorizontalReach && std::abs(c.y - d.y) <= p.VerticalReach) {
      goal = !(flags & PATH_SEARCH_SIGHT) || SeesTargetEyes(p, stats, c);
    }
  }
  if (goal) stats.result = 1;
  return goal;
}

void ReportLastTileUnavailable(const CBaseObject* object) {
  const CFsmSceneObjects* scene = CFsmSceneObjects::Installed;
  CConsole::print("%s: Last tile unavailable",
                  object && scene ? scene->NameOf(object) : "NULL");
}
