// The path finder's search (one unlimited slice, statistics counted, smoothing off) against a
// plain A* written here with the same neighbours, costs and standing query (a binary heap that
// keeps stale entries, a map of best costs, no slicing, statistics or propagation), on an open
// field, a wall with a gap and a U-trap, in the same run; and the two back to back, for their
// ratio on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <queue>
#include <vector>

#include "navigation/FreeSpaceMap.h"
#include "navigation/Pathfinder.h"
#include "support/FsmTestMaps.h"

namespace {

using test_support::sFsmTestBlock;

const sFsmTestBlock kGround{95, 1023, 95, 145, 1023, 145};

struct sSearchMap {
  test_support::CFsmTestWorld world;
  COctElement from, to;
  sSearchMap(const std::vector<sFsmTestBlock>& blocks, COctElement from, COctElement to)
      : from(from), to(to) {
    test_support::BuildFsmTestMap(world.Map, blocks);
  }
};

sSearchMap& MapOf(int which) {
  static sSearchMap open({kGround}, COctElement(100, 1024, 100), COctElement(130, 1024, 110));
  static sSearchMap gap({kGround, {115, 1024, 95, 115, 1027, 129}, {115, 1024, 131, 115, 1027, 145}},
                        COctElement(105, 1024, 110), COctElement(125, 1024, 110));
  static sSearchMap trap({kGround, {115, 1024, 104, 115, 1027, 116},
                          {108, 1024, 104, 114, 1027, 104}, {108, 1024, 116, 114, 1027, 116}},
                         COctElement(110, 1024, 110), COctElement(125, 1024, 110));
  return which == 0 ? open : which == 1 ? gap : trap;
}

const char* kNames[] = {"open", "gap", "U-trap"};

sPathRequest RequestOf(const sSearchMap& m) {
  sPathRequest r;
  r.Start = CPathSearcher::CentreOf(m.from);
  r.Destination = CPathSearcher::CentreOf(m.to);
  r.Extents[3] = 1;
  return r;
}

void BM_PathfinderRun(benchmark::State& state) {
  sSearchMap& m = MapOf(int(state.range(0)));
  const sPathRequest request = RequestOf(m);
  int nodes = 0, queries = 0, scans = 0;
  // A character keeps its pathfinder and resets it for each request.
  CPathfinder pf;
  for (auto _ : state) {
    pf.Reset();
    pf.Setup(request, &m.world.Map);
    pf.Smoothing = false;
    if (pf.Run(CGameTime(int64_t(1) << 60)) != PF_FOUND) state.SkipWithError("no path");
    nodes = pf.Searcher().Stats.nodes_removed;
    queries = pf.Searcher().Stats.fsmap_search_calls;
    scans = pf.Searcher().Stats.open_search_calls;
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["nodes"] = nodes;
  state.counters["queries"] = queries;
  state.counters["scans"] = scans;
}
BENCHMARK(BM_PathfinderRun)->DenseRange(0, 2);

// ---- The plain A*

struct sOpen {
  int f, g;
  COctElement cell;
  bool operator<(const sOpen& o) const { return f > o.f; }
};

uint64_t Key(const COctElement& c) {
  return (uint64_t(uint16_t(c.x)) * 2048 + uint64_t(uint16_t(c.y))) * 2048 + uint64_t(uint16_t(c.z));
}

int Manhattan(const COctElement& a, const COctElement& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
}

int PlainAStar(const CFreeSpaceMap& map, const COctElement& from, const COctElement& to,
               int* popped) {
  const COctBox extents(COctElement(0, 0, 0), COctElement(0, 1, 0));
  std::priority_queue<sOpen> open;
  std::map<uint64_t, int> best;
  open.push({100 * Manhattan(from, to), 0, from});
  best[Key(from)] = 0;
  *popped = 0;
  static const int kEven[4] = {0, 2, 1, 3}, kOdd[4] = {3, 1, 2, 0};
  static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  while (!open.empty() && *popped < 1000) {
    const sOpen current = open.top();
    open.pop();
    auto known = best.find(Key(current.cell));
    if (known != best.end() && known->second < current.g) continue;
    ++*popped;
    const COctElement& c = current.cell;
    if (c.x == to.x && c.z == to.z && std::abs(c.y - to.y) < 5) return current.g;
    const int* order = (c.x + c.y + c.z) % 2 == 0 ? kEven : kOdd;
    for (int i = 0; i < 4; ++i) {
      COctElement n(c.x + kSteps[order[i]][0], c.y, c.z + kSteps[order[i]][1]);
      if (n.x < 0 || n.z < 0 || n.x >= 2048 || n.z >= 2048) continue;
      const COctBox box(COctElement(n.x - extents.min.x, n.y - extents.min.y, n.z - extents.min.z),
                        COctElement(n.x + extents.max.x, n.y + extents.max.y, n.z + extents.max.z));
      if (!map.GetValidTile(&n, box, 1, INTERSECT_USE_WATERLEVEL, nullptr, nullptr, nullptr))
        continue;
      const int64_t cross =
          int64_t(c.x - to.x) * (from.z - to.z) - int64_t(c.z - to.z) * (from.x - to.x);
      const int step = 100 * (std::abs(c.x - n.x) + 16 * std::abs(c.y - n.y) +
                              std::abs(c.z - n.z)) +
                       int(0.01 * double(std::llabs(cross)));
      const int g = current.g + step;
      auto it = best.find(Key(n));
      if (it != best.end() && it->second <= g) continue;
      best[Key(n)] = g;
      open.push({g + 100 * Manhattan(n, to), g, n});
    }
  }
  return -1;
}

void BM_PlainAStar(benchmark::State& state) {
  sSearchMap& m = MapOf(int(state.range(0)));
  int popped = 0;
  for (auto _ : state) {
    if (PlainAStar(m.world.Map, m.from, m.to, &popped) < 0) state.SkipWithError("no path");
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["nodes"] = popped;
}
BENCHMARK(BM_PlainAStar)->DenseRange(0, 2);

// Both searches on each iteration, one right after the other (which goes first alternates): on
// a machine other work loads, the two timings of a pair see the same load, so the ratio of a pair
// moves far less than two separately measured times do. The counter is the median pair's ratio.
void BM_RunAgainstPlainAStar(benchmark::State& state) {
  sSearchMap& m = MapOf(int(state.range(0)));
  const sPathRequest request = RequestOf(m);
  CPathfinder pf;
  std::vector<double> ratios;
  int popped = 0;
  for (auto _ : state) {
    int64_t ours = 0, plain = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const int64_t start = ReadPerformanceCounter();
      if ((turn + ratios.size()) % 2 == 0) {
        pf.Reset();
        pf.Setup(request, &m.world.Map);
        pf.Smoothing = false;
        if (pf.Run(CGameTime(int64_t(1) << 60)) != PF_FOUND) state.SkipWithError("no path");
        ours = ReadPerformanceCounter() - start;
      } else {
        if (PlainAStar(m.world.Map, m.from, m.to, &popped) < 0) state.SkipWithError("no path");
        plain = ReadPerformanceCounter() - start;
      }
    }
    ratios.push_back(double(ours) / double(std::max<int64_t>(1, plain)));
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.SetLabel(kNames[state.range(0)]);
  state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_RunAgainstPlainAStar)->DenseRange(0, 2);

}  // namespace
