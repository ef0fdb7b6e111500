#include "navigation/Pathfinder.h"

#include "core/Console.h"

namespace {
// Result counters of the searches of this run, in the order they are reported.
int Found, Unavailable, Timeout, TooLong, Error, Aborted, Removed, TotalCalls;
}  // namespace

void CPathfinder::ReportStatistics() {
  CConsole::print(0, "* 'found' = %d", Found);
  CConsole::print(0, "* 'unavailable' = %d", Unavailable);
  CConsole::print(0, "* 'timeout' = %d", Timeout);
  CConsole::print(0, "* 'toolong' = %d", TooLong);
  CConsole::print(0, "* 'error' = %d", Error);
  CConsole::print(0, "* 'aborted' = %d", Aborted);
  CConsole::print(0, "* 'removed' = %d", Removed);
  CConsole::print(0, "* total calls = %d", TotalCalls);
}
