/*
 * Prepares a search from a request, advances it one time slice per call and copies the resulting
 * path out. Reset must precede Setup, which writes only some parameters and adds its flags to
 * those already there; Run is then called until it answers something other than PF_NOT_FINISHED.
 * Phase carries the position between calls, so a slice that ran out resumes in the search or in
 * the smoothing, wherever it stopped. Each finished search passes through Finish, which adds its
 * record to the run-wide statistics that the static functions count into and read.
 */
#include "navigation/Pathfinder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/NavigationCharacters.h"
#include "navigation/PathfinderStats.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"

// ---- The run's statistics (the record itself lives with the statistics record) ----

void CPathfinder::CountRemoved() { gPathfinderStats.CountRemoved(); }
void CPathfinder::CountAborted() { gPathfinderStats.CountAborted(); }
void CPathfinder::AddSearchStatistics(const sPathfinderStats& search) {
  gPathfinderStats.Accumulate(search);
}
int CPathfinder::GetRemovedCount() { return gPathfinderStats.removed.load(std::memory_order_relaxed); }

// Each counter is loaded on its own, so a search ending meanwhile may show in one number and not
// yet in another. The values are listed in the field order of sPathfinderCounts, which must change
// together with this list.
sPathfinderCounts CPathfinder::GetCounts() {
  constexpr auto relaxed = std::memory_order_relaxed;
  const sPathfinderRunStats& run = gPathfinderStats;
  return {run.found.load(relaxed),   run.unavailable.load(relaxed), run.timeout.load(relaxed),
          run.toolong.load(relaxed), run.error.load(relaxed),       run.aborted.load(relaxed),
          run.removed.load(relaxed), run.totalCalls.load(relaxed)};
}

void CPathfinder::ReportStatistics() { gPathfinderStats.Print(); }

// ---- The search of one request

namespace {

constexpr int kGrid = CPathSearcher::kGrid;
constexpr int kBias = CFreeSpaceMap::kHeightBias;
// No distance on the grid comes near it; a larger reach would only overflow the costs.
constexpr int kMaxReach = 65536;
// The hiding test looks along a line from every cell of a square this much wider than the box.
constexpr int kMaxNoSightMargin = 32;

// A height in units as whole cells below it, kept within the grid's span; not finite: 0, or the
// span's end of its sign.
int CellsOf(float units) {
  // Rounding down matters below zero: half a cell down gives -1, where a plain conversion would
  // give 0. The clamp comes before the conversion because an int cannot hold an infinity or a huge
  // quotient.
  const double cells = std::floor(double(units) / double(CFreeSpaceMap::kCellSize));
  if (std::isnan(cells)) return 0;
  return int(std::clamp(cells, -double(kGrid), double(kGrid)));
}

// A request's point with a coordinate that is not finite replaced by its cell centre's.
CVector3 Finite(const CVector3& point, const CVector3& centre) {
  return CVector3(std::isfinite(point.x) ? point.x : centre.x,
                  std::isfinite(point.y) ? point.y : centre.y,
                  std::isfinite(point.z) ? point.z : centre.z);
}

// Replacing the whole parameter record drops the last request's flags, boxes and eye cells, which
// Setup does not overwrite in every case.
void ResetSearcher(CPathSearcher& searcher, sPathSearchParams& params, int noSightMargin) {
  params = sPathSearchParams();
  // A setting of 50 becomes 32 and a negative one becomes 0.
  params.NoSightMargin = std::clamp(noSightMargin, 0, kMaxNoSightMargin);
  searcher.Stats.Reset();
  searcher.Marks.clear();
  searcher.Answers.clear();
  searcher.Open.clear();
  searcher.Closed.clear();
  searcher.RawCells.Clear();
  searcher.PathPoints.Clear();
  searcher.HasCurrent = false;
  searcher.AnchorIndex = searcher.SkipCount = searcher.SkipLimit = 0;
  searcher.CandidateIndex = -2;
}

}  // namespace

void CPathfinder::Reset() {
  Cells.Clear();
  PathPoints.Clear();
  Phase = 0;
  Started = false;
  TookNodes = false;
  // Without the Globals settings the margin is 1. Both searchers are emptied because only Setup
  // learns which of them the request uses.
  const int margin = gGlobalFeel ? gGlobalFeel->No_LOS_mode_goal : 1;
  ResetSearcher(GroundSearcher, GroundParams, margin);
  ResetSearcher(FlyingSearcher, FlyingParams, margin);
}

void CPathfinder::Setup(const sPathRequest& request, const CFreeSpaceMap* map) {
  // Set first, since Searcher() below chooses by it.
  Flying = request.Flags & PATH_SEARCH_FLYING;
  sPathSearchParams& p = Flying ? FlyingParams : GroundParams;
  CPathSearcher& searcher = Searcher();
  Phase = 0;
  Started = false;
  DisplayMarks = gGameDebugFeel && gGameDebugFeel->Display_paths_marks;
  ReportInformation = gGameDebugFeel && gGameDebugFeel->Report_pathfinding_information;
  Smoothing = !gGameDebugFeel || gGameDebugFeel->Path_smoothing;
  const CFsmSceneObjects* scene = CFsmSceneObjects::Installed;
  // The map passed in wins, then the installed scene's current map; with neither, the search gets
  // a null map.
  p.Map = map ? map : (scene ? scene->CurrentMap() : nullptr);

  p.StartCell = CPathSearcher::CellOf(request.Start);
  p.DestinationCell = CPathSearcher::CellOf(request.Destination);
  // The cells are worked out first, because their centres stand in for coordinates that are not
  // finite.
  p.Start = Finite(request.Start, CPathSearcher::CentreOf(p.StartCell));
  p.Destination = Finite(request.Destination, CPathSearcher::CentreOf(p.DestinationCell));
  // Heights snap to the cell's centre while finite x and z stay exact, so two points at different
  // heights in one cell give the same search.
  p.Start.y = CPathSearcher::CentreOf(p.StartCell).y;
  p.Destination.y = CPathSearcher::CentreOf(p.DestinationCell).y;

  p.Character = request.Character;
  p.CharacterObject = CNavigationCharacters::ObjectOf(request.Character);
  p.Target = request.Target;
  // A character or target can only be there with the scene and the characters installed.
  const CBaseObject* character = scene ? p.CharacterObject : nullptr;
  const CBaseObject* target = scene ? request.Target : nullptr;
  // The name is copied into the parameters, cut to the array's size and still terminated, so later
  // messages need no scene.
  std::snprintf(p.CharacterName, sizeof p.CharacterName, "%s",
                character ? scene->NameOf(character) : "NULL");
  std::snprintf(p.TargetName, sizeof p.TargetName, "%s",
                target ? scene->NameOf(target) : "NULL");
  // The character test comes first and keeps Installed from being read when there is no character.
  p.CharacterDead = character && CNavigationCharacters::Installed->IsDead(request.Character);
  if (character) p.CharacterBox = scene->TileBoxOf(character);
  if (target) p.TargetBox = scene->TileBoxOf(target);
  const int characterHeight = p.CharacterBox.max.y - p.CharacterBox.min.y;
  const int targetHeight = p.TargetBox.max.y - p.TargetBox.min.y;
  // A target 5 cells tall and a character 3 cells tall give 2; a shorter target gives 0, never a
  // negative bonus.
  p.HeightBonus = request.Target ? std::max(0, targetHeight - characterHeight) : 0;

  auto extent = [](int32_t e) { return std::clamp(e, 0, kGrid); };
  // Entries 0 and 1 of the request serve both horizontal axes, so the box is square on the ground;
  // entries 2 and 3 bound its height.
  p.Extents = COctBox(COctElement(extent(request.Extents[0]), extent(request.Extents[2]),
                                  extent(request.Extents[0])),
                      COctElement(extent(request.Extents[1]), extent(request.Extents[3]),
                                  extent(request.Extents[1])));
  // A negative reach becomes 0, which Run takes as no reach at all and so tests the destination
  // cell itself.
  p.HorizontalReach = std::clamp(request.HorizontalReach, 0, kMaxReach);
  p.VerticalReach = std::clamp(request.VerticalReach, 0, kMaxReach);
  p.SideMode = request.SideMode;
  // The range keeps the altitude plus the height bias between 0 and kGrid. Walking searches always
  // have 0.
  p.MinimumAltitude = Flying ? std::clamp(request.MinimumAltitude, -kBias, kGrid - kBias) : 0;

  // Eye heights are used only by the two sight modes; otherwise these fields stay as Reset left
  // them.
  if (request.Flags & (PATH_SEARCH_SIGHT | PATH_SEARCH_NO_SIGHT)) {
    p.EyeOffset = CellsOf(request.OwnEyeHeight);
    p.TargetEyeCell = p.DestinationCell;
    p.TargetEyeCell.y = int16_t(
        std::clamp(p.DestinationCell.y + CellsOf(request.TargetEyeHeight), 0, kGrid));
  }
  // The flags are added to those present, so without a Reset an earlier request's flags would
  // still apply.
  p.Flags |= request.Flags;
  if (!request.Target) p.Flags &= ~uint32_t(PATH_SEARCH_CLOSE_COMBAT);

  // The side points: either side of the way, on circles through the start and the destination.
  const CVector3 h = (p.Destination - p.Start) * 0.5f;
  const CVector3 middle = p.Start + h;
  // The offset is the half-way vector turned a quarter and lengthened by half. From (0,0,0) to
  // (4,0,0), h is (2,0,0), the middle (2,0,0), P1 (2,0,-3) and P2 (2,0,3).
  p.P1 = middle + CVector3(h.z, 0, -h.x) * 1.5f;
  p.P2 = middle + CVector3(-h.z, 0, h.x) * 1.5f;
  // Both side points are equally far from both ends, so one measurement serves for all; in the
  // example it is the root of 13, about 3.6.
  p.Radius = (p.P1 - p.Start).length();

  searcher.Begin();
}

void CPathfinder::AppendMarkCells(const CPathSearcher& searcher) {
  for (const sPathMark* mark : searcher.Marks.Ordered()) Cells.Add(mark->Cell, true);
}

// Runs one slice: the destination test on the first call, then the search, then the smoothing if
// time is left. A slice that runs out leaves Phase alone, so the next call continues there.
int CPathfinder::Run(const CGameTime& budget) {
  CPathSearcher& s = Searcher();
  sPathSearchParams& p = *s.Params;
  const int64_t sliceStart = ReadIntervalCounter();
  // The byte describes this slice only; left over from the last one, it would make a completed
  // search look unfinished.
  s.Stats.aborted = 0;
  p.SliceStart = CGameTime(sliceStart);
  p.SliceBudget = budget;
  TookNodes = false;
  s.Answers.clear();
  // An empty budget counts as a slice that ran out and changes no progress.
  if (budget.Value <= 0) {
    s.Stats.aborted = 1;
    CountAborted();
    return PF_NOT_FINISHED;
  }

  if (Phase != 1) {
    // A call after the end searches again from the searcher's present state. Started stays true,
    // so the destination is not tested a second time.
    if (Phase == 2) {
      s.Stats.result = 0;
      Phase = 0;
    } else if (!Started) {
      Started = true;
      s.Stats.result = 0;
      // These requests may end somewhere other than the exact destination cell, so a blocked one
      // does not rule them out in advance.
      const bool unchecked = (p.Flags & (PATH_SEARCH_TOWARDS | PATH_SEARCH_OUTSIDE)) || p.Target ||
                             p.HorizontalReach != 0 ||
                             (Flying && (p.Flags & PATH_SEARCH_DEST_ON_GROUND));
      // IsValidCell takes a pointer it could write through; the copy keeps the parameters'
      // destination unchanged.
      COctElement destination = p.DestinationCell;
      if (!unchecked && !s.IsValidCell(&destination, p.Extents)) {
        CConsole::print(2, "Pathfinder: Destination unavailable [%s -> %s]", p.CharacterName,
                        p.TargetName);
        // The result must be set before Finish, which counts the search by it.
        s.Stats.result = PF_UNAVAILABLE;
        Finish(s, sliceStart);
        return s.Stats.result;
      }
    }
    TookNodes = s.Search();
    if (s.Stats.aborted) {
      if (DisplayMarks) AppendMarkCells(s);
      s.Stats.total_time.Value += ReadIntervalCounter() - sliceStart;
      CountAborted();
      return PF_NOT_FINISHED;
    }
    s.EndSearch();
    if (DisplayMarks && (s.Stats.result == PF_FOUND || s.Stats.result == PF_TOOLONG ||
                         s.Stats.result == PF_ERROR))
      AppendMarkCells(s);
    // Only a found path or one to the best cell reached has points to smooth; the other results
    // end here.
    if (s.Stats.result != PF_FOUND && s.Stats.result != PF_TOOLONG) {
      Finish(s, sliceStart);
      return s.Stats.result;
    }
    // Built once, before Phase becomes 1, so a slice that resumes the smoothing does not start
    // from raw points again.
    s.BuildRawPoints();
    Phase = 1;
  }

  const int64_t smoothStart = ReadIntervalCounter();
  if (Smoothing) {
    s.smooth_path();
  } else {
    s.Stats.smooth_path_length = s.PathPoints.count;
  }
  // This time is also part of total_time, which is why Finish subtracts it to report the search
  // alone.
  s.Stats.smoothing_time.Value += ReadIntervalCounter() - smoothStart;
  if (s.Stats.aborted) {
    s.Stats.total_time.Value += ReadIntervalCounter() - sliceStart;
    CountAborted();
    return PF_NOT_FINISHED;
  }
  Finish(s, sliceStart);
  return s.Stats.result;
}

// Closes the search on every outcome. The points are replaced, not appended, so a repeated run
// leaves no older path behind.
void CPathfinder::Finish(CPathSearcher& s, int64_t sliceStart) {
  Phase = 2;
  PathPoints.Clear();
  for (const CVector3& point : s.PathPoints) PathPoints.Add(point);
  s.Stats.total_time.Value += ReadIntervalCounter() - sliceStart;
  if (ReportInformation) {
    // With 0.50 s in total and 0.10 s of smoothing, this prints 0.40 s. It needs the last slice
    // already added to total_time.
    CConsole::print("find_path call = %.2f s", Seconds(s.Stats.total_time - s.Stats.smoothing_time));
    CConsole::print("smooth_path call = %.2f s", Seconds(s.Stats.smoothing_time));
    s.Stats.Print();
  }
  for (const COctElement& cell : s.RawCells) Cells.Add(cell, true);
  // Comes last, since the run's record takes the times as they stand now.
  AddSearchStatistics(s.Stats);
}
