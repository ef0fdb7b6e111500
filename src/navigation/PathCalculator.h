// The path finder's thread, "Calculator": characters' path requests are computed here so a long
// search never stalls a frame. So far the thread runs and answers the calls of start-up and of
// the game's stop; requests come with the path-finding code.
#pragma once

#include "core/WorkerThread.h"

class CPathCalculator : public CWorkerThread {
 public:
  CPathCalculator();

  // Withdraws every pending path request.
  void CancelAllRequests();
  // Whether no path request waits in the queue; requests come with the path-finding code.
  bool IsRequestListEmpty() const { return true; }
};

extern CPathCalculator gPathCalculator;
