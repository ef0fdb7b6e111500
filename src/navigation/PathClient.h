// What the path finder's thread keeps of one requester: the request's state and list links, the
// pathfinder it searches with and the path handed over. A character is one (characters sits above
// navigation); the thread reaches it through this part alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Dynarray.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

class CPathCalculator;
class CPathfinder;

class CPathClient {
 public:
  CPathClient() = default;
  // Frees the pathfinder. The owner calls WaitForPathCalculator first, in its own destructor,
  // while the whole client still exists.
  virtual ~CPathClient();
  CPathClient(const CPathClient&) = delete;
  CPathClient& operator=(const CPathClient&) = delete;

  // The name the thread's error line gives the requester.
  virtual const char* GetPathClientName() const = 0;
  // Waits until the path finder's thread lets go of the client, which must happen before the
  // client's memory goes. A thread that no longer runs never will: the list entry is dropped.
  void WaitForPathCalculator();

  // ---- Path requests. The path finder's thread searches with the pathfinder and owns the list
  // links; the path state hands its result over (ePathState, navigation/PathCalculator.h).
  std::atomic<int32_t> PathState{0};
  CPathfinder* Pathfinder = nullptr;  // owned
  Dynarray<CVector3> PathPoints;
  int32_t WaypointIndex = 0;
  Dynarray<COctElement> SearchCells;  // the display copy, under the calculator's cells lock
  uint8_t InRequestList = 0;
  CPathClient* RequestPrev = nullptr;
  CPathClient* RequestNext = nullptr;
  CPathCalculator* PathCalculator = nullptr;  // the one the last request went to
  // What the path finder's thread still holds of the requester: its place in the list and the
  // slice searching it. The owner's destructor waits until it is 0.
  std::atomic<int32_t> PathRequestPending{0};
};
