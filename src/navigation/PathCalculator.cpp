#include "navigation/PathCalculator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/PeriodicTimer.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/PathClient.h"
#include "navigation/Pathfinder.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"

CPathCalculator gPathCalculator;

namespace {

int64_t Ticks(double seconds) {
  return static_cast<int64_t>(double(CGlobalTimer::GetFrequencyTicks()) * seconds);
}

void ReportNoPath(bool report) {
  if (report) CConsole::print(4, "-= cannot find path =-");
}

void CopyPoints(Dynarray<CVector3>& to, const Dynarray<CVector3>& from) {
  to.Clear();
  for (const CVector3& point : from) to.Add(point);
}

}  // namespace

CPathCalculator::CPathCalculator(bool ownThread) : CWorkerThread(INFINITE, ownThread) {
  std::snprintf(Name, sizeof Name, "%s", "Calculator");
}

void CPathCalculator::Wake() {
  // The flag is cleared when the message is handled; until then the one in the ring, or the pass
  // that follows its handling, sees every request listed meanwhile.
  if (WakePosted.exchange(true)) return;
  PostCode(PC_REQUEST);
}

void CPathCalculator::ReadSettings() {
  SettingsKnown.store(gGameFeel && gGameDebugFeel);
  SynchronousMode.store(gGameFeel && gGameFeel->deterministicRun);
  ReportNoPaths.store(gGameDebugFeel && gGameDebugFeel->Report_pathfinding_information);
  CopySearchCells.store(gGameDebugFeel && gGameDebugFeel->Display_paths_marks);
  ListWaypoints.store(gGameDebugFeel && gGameDebugFeel->Report_pathfinding_information_2);
}

void CPathCalculator::RequestPath(CPathClient* character) {
  if (!character) return;
  ReadSettings();
  if (SynchronousMode.load()) {
    CPathfinder* pathfinder = character->Pathfinder;
    const int result =
        pathfinder ? pathfinder->Run(CGameTime(Ticks(kSynchronousBudget))) : PF_UNAVAILABLE;
    if (result == PF_FOUND || result == PF_TOOLONG) {
      CopyPoints(character->PathPoints, pathfinder->PathPoints);
      character->WaypointIndex = 1;
      character->PathState.store(result == PF_FOUND ? PATH_FOUND : PATH_PARTIAL);
    } else {
      character->PathPoints.Clear();
      character->WaypointIndex = 0;
      ReportNoPath(ReportNoPaths.load());
      character->PathState.store(PATH_FAILED);
    }
    return;
  }
  character->PathCalculator = this;
  enum { LISTED, STOPPED, FULL } outcome = LISTED;
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(RequestLock);
    if (character->InRequestList) return;  // listed already: its search goes on
    if (Closed || !IsRunning()) {
      outcome = STOPPED;
    } else if (Listed >= kMaxRequests) {
      outcome = FULL;
    } else {
      character->PathState.store(PATH_QUEUED);
      Link(character);
      RefusalReported = false;
      WaitForSignal.store(false);
      SetBusy(true);
    }
    if (outcome != LISTED) {
      // The thread would never search it: the character asks again later.
      character->PathState.store(PATH_FAILED);
      // One line for a run of refusals: a full list is asked again every frame.
      report = !RefusalReported;
      RefusalReported = true;
    }
  }
  if (outcome == LISTED) {
    Wake();
  } else if (report && outcome == STOPPED) {
    CConsole::print(1, "Path request of %s failed: the path finder has stopped",
                    character->GetPathClientName());
  } else if (report) {
    CConsole::print(1, "Path request of %s failed: %d requests are listed already",
                    character->GetPathClientName(), int(kMaxRequests));
  }
}

void CPathCalculator::CancelRequest(CPathClient* character) {
  if (!character) return;
  ReadSettings();
  if (SynchronousMode.load()) return;
  std::unique_lock<std::mutex> lock(RequestLock);
  if (character->InRequestList) {
    CPathfinder::CountRemoved();
    Drop(character);
  }
  // The caller may set the pathfinder up again or free it once this returns.
  SliceEnded.wait(lock, [&] { return Searching != character; });
}

void CPathCalculator::DropStoppedRequest(CPathClient* character) {
  if (!character || MayTouchCharacters()) return;
  std::lock_guard<std::mutex> lock(RequestLock);
  Unlink(character);
  character->PathRequestPending.store(0);
  character->PathState.store(PATH_NONE);
}

void CPathCalculator::CancelAllRequests() {
  ReadSettings();
  if (SynchronousMode.load()) return;
  std::unique_lock<std::mutex> lock(RequestLock);
  while (CPathClient* character = Head) {
    CPathfinder::CountRemoved();
    Drop(character);
  }
  SliceEnded.wait(lock, [&] { return Searching == nullptr; });
}

void CPathCalculator::Link(CPathClient* character) {
  character->PathRequestPending.fetch_add(1);
  character->InRequestList = 1;
  character->RequestPrev = Tail;
  character->RequestNext = nullptr;
  if (Tail) {
    Tail->RequestNext = character;
  } else {
    Head = character;
  }
  Tail = character;
  Listed++;
  ListEmpty.store(false);
}

void CPathCalculator::Unlink(CPathClient* character) {
  if (!character->InRequestList) return;
  if (Cursor == character) Cursor = character->RequestNext;
  if (character->RequestPrev) {
    character->RequestPrev->RequestNext = character->RequestNext;
  } else {
    Head = character->RequestNext;
  }
  if (character->RequestNext) {
    character->RequestNext->RequestPrev = character->RequestPrev;
  } else {
    Tail = character->RequestPrev;
  }
  character->RequestPrev = character->RequestNext = nullptr;
  character->InRequestList = 0;
  Listed--;
  ListEmpty.store(Head == nullptr);
  character->PathRequestPending.fetch_sub(1);  // the last touch: the owner may free it now
}

void CPathCalculator::Drop(CPathClient* character) {
  int32_t queued = PATH_QUEUED;
  character->PathState.compare_exchange_strong(queued, PATH_NONE);
  Unlink(character);
}

void CPathCalculator::Publish(CPathClient* character, int32_t state) {
  // A withdrawal that came first keeps its state: its message returns the character to 0.
  int32_t queued = PATH_QUEUED;
  character->PathState.compare_exchange_strong(queued, state, std::memory_order_release,
                                               std::memory_order_relaxed);
}

void CPathCalculator::SetBusy(bool busy) {
  if (BusyFlag) BusyFlag->store(busy);
}

void CPathCalculator::OnMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case TM_START: {
      std::lock_guard<std::mutex> lock(RequestLock);
      Closed = false;
      RefusalReported = false;
      Started.store(true);
      break;
    }
    case PC_REQUEST:
      WakePosted.store(false);
      WaitForSignal.store(false);
      break;
    case TM_STOP: {
      // Nothing listed is searched again, and nothing is listed any more.
      std::lock_guard<std::mutex> lock(RequestLock);
      Closed = true;
      while (CPathClient* character = Head) Drop(character);
      SetBusy(false);
      break;
    }
    default:
      break;
  }
}

void CPathCalculator::OnIdle() {
  if (!SettingsKnown.load() || SynchronousMode.load()) return;
  if (PassTimer) PassTimer->BeginBusy();
  std::unique_lock<std::mutex> lock(RequestLock);
  int64_t remaining = Ticks(kPassBudget);
  const int64_t largest = Ticks(kLargestSlice);
  const int64_t smallest = Ticks(kSmallestSlice);
  Cursor = Head;
  while (CPathClient* character = Cursor) {
    Cursor = character->RequestNext;
    // The slice holds the character apart from the list: a withdrawal unlinks it at once, and
    // only its deletion waits for the slice to end.
    Searching = character;
    character->PathRequestPending.fetch_add(1);
    CPathfinder* pathfinder = character->Pathfinder;
    lock.unlock();
    const int64_t slice = std::max(remaining > largest ? largest : remaining, smallest);
    const int64_t start = ReadPerformanceCounter();
    int result = PF_UNAVAILABLE;
    if (pathfinder) {
      // The search's map queries keep to this thread's own stamps and outputs.
      CFsmQueryContextScope queries(FSM_CONTEXT_PATHFINDER);
      result = pathfinder->Run(CGameTime(slice));
    }
    remaining = std::max<int64_t>(0, remaining - (ReadPerformanceCounter() - start));
    if (pathfinder && CopySearchCells.load()) {
      std::lock_guard<std::mutex> guard(CellsLock);
      character->SearchCells.Clear();
      for (const COctElement& cell : pathfinder->Cells) character->SearchCells.Add(cell);
    }
    int32_t outcome = PATH_QUEUED;
    switch (result) {
      case PF_FOUND: outcome = PATH_FOUND; break;
      case PF_TOOLONG: outcome = PATH_PARTIAL; break;
      case PF_NOT_FINISHED: break;
      case PF_ERROR:
        CConsole::print(4, "(pf error: %s)", character->GetPathClientName());
        // Retried while the search still takes nodes; one that took none cannot change.
        if (!pathfinder->TookNodesInLastRun()) outcome = PATH_FAILED;
        break;
      default:
        ReportNoPath(ReportNoPaths.load());
        outcome = PATH_FAILED;
        break;
    }
    lock.lock();
    // A request withdrawn during its slice is no longer listed: its outcome goes nowhere.
    if (outcome != PATH_QUEUED && character->InRequestList) {
      Publish(character, outcome);
      Unlink(character);
    }
    Searching = nullptr;
    character->PathRequestPending.fetch_sub(1);  // the last touch of the character
    SliceEnded.notify_all();
    if (SleepAfterCharacterMs) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(SleepAfterCharacterMs));
      lock.lock();
    }
  }
  if (!Head) {
    WaitForSignal.store(true);
    SetBusy(false);
  }
  lock.unlock();
  if (PassTimer) PassTimer->EndBusy();
}
