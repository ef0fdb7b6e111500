#include "navigation/Pathfinder.h"

#include "core/Console.h"

namespace {
// Result counters of the searches of this run, in the order they are reported. The path finder's
// thread counts while the main thread may report.
std::atomic<int> Found, Unavailable, Timeout, TooLong, Error, Aborted, Removed, TotalCalls;
}  // namespace

void CPathfinder::CountRemoved() { Removed.fetch_add(1); }
int CPathfinder::GetRemovedCount() { return Removed.load(); }

sPathfinderCounts CPathfinder::GetCounts() {
  return {Found.load(), Unavailable.load(), Timeout.load(), TooLong.load(),
          Error.load(), Aborted.load(),     Removed.load(), TotalCalls.load()};
}

void CPathfinder::ReportStatistics() {
  CConsole::print(0, "* 'found' = %d", Found.load());
  CConsole::print(0, "* 'unavailable' = %d", Unavailable.load());
  CConsole::print(0, "* 'timeout' = %d", Timeout.load());
  CConsole::print(0, "* 'toolong' = %d", TooLong.load());
  CConsole::print(0, "* 'error' = %d", Error.load());
  CConsole::print(0, "* 'aborted' = %d", Aborted.load());
  CConsole::print(0, "* 'removed' = %d", Removed.load());
  CConsole::print(0, "* total calls = %d", TotalCalls.load());
}
