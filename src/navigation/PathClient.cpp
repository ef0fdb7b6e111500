/*
 * Ends a client's tie to the path finder's thread before the client's memory goes.
 */
#include "navigation/PathClient.h"

#include <thread>

#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"

CPathClient::~CPathClient() { delete Pathfinder; }

void CPathClient::WaitForPathCalculator() {
  if (PathRequestPending.load() != 0 && PathCalculator) {
    PathCalculator->CancelRequest(this);
    while (PathRequestPending.load() != 0 && PathCalculator->MayTouchCharacters())
      std::this_thread::yield();
    // Still pending here means the loop ended first, so no thread will lower the count.
    if (PathRequestPending.load() != 0) PathCalculator->DropStoppedRequest(this);
  }
}
