#include "navigation/PathCalculator.h"

#include <cstdio>

CPathCalculator gPathCalculator;

CPathCalculator::CPathCalculator() : CWorkerThread(INFINITE, true) {
  std::snprintf(Name, sizeof Name, "%s", "Calculator");
}

void CPathCalculator::CancelAllRequests() {}
