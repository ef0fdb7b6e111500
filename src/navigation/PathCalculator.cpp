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

void CPathCalculator::Post(uint32_t code, CPathClient* character) {
  // A thread that does not run would never let go of the character.
  if (!IsRunning()) return;
  if (character) character->PathRequestPending.fetch_add(1);
  sThreadMessage message(code);
  if (character) message.PutPointer(character);
  message.PutInt64(gGlobalTimer.GetUniversalTime().Value);
  CWorkerThread::Post(message);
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
  character->PathState.store(PATH_QUEUED);
  Post(PC_REQUEST, character);
}

void CPathCalculator::CancelRequest(CPathClient* character) {
  if (!character) return;
  ReadSettings();
  if (SynchronousMode.load()) return;
  int32_t queued = PATH_QUEUED;
  if (character->PathState.compare_exchange_strong(queued, PATH_WITHDRAWN))
    Post(PC_CANCEL, character);
}

void CPathCalculator::DropStoppedRequest(CPathClient* character) {
  if (!character || MayTouchCharacters()) return;
  std::lock_guard<std::mutex> lock(CellsLock);
  Unlink(character);
  character->PathRequestPending.store(0);
  character->PathState.store(PATH_NONE);
}

void CPathCalculator::CancelAllRequests() {
  ReadSettings();
  if (!SynchronousMode.load()) Post(PC_CANCEL_ALL, nullptr);
}

void CPathCalculator::Link(CPathClient* character) {
  character->InRequestList = 1;
  character->RequestPrev = Tail;
  character->RequestNext = nullptr;
  if (Tail) {
    Tail->RequestNext = character;
  } else {
    Head = character;
  }
  Tail = character;
  ListEmpty.store(false);
}

void CPathCalculator::Unlink(CPathClient* character) {
  if (!character->InRequestList) return;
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
}

void CPathCalculator::Release(CPathClient* character, int references) {
  if (references > 0) character->PathRequestPending.fetch_sub(references);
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
    case TM_START:
      // A new run of the loop knows no request of an earlier one.
      Head = Tail = nullptr;
      ListEmpty.store(true);
      Started.store(true);
      break;
    case PC_REQUEST: {
      auto* character = static_cast<CPathClient*>(message.GetPointer());
      WaitForSignal.store(false);
      SetBusy(true);
      if (!character) break;
      // The message's hold on the character becomes the list's; a request listed already, or
      // finished or withdrawn before its message arrived, is not listed again.
      if (!character->InRequestList && character->PathState.load() == PATH_QUEUED) {
        Link(character);
      } else {
        Release(character, 1);
      }
      break;
    }
    case PC_CANCEL: {
      auto* character = static_cast<CPathClient*>(message.GetPointer());
      if (!character) break;
      int references = 1;
      if (character->InRequestList) {
        CPathfinder::CountRemoved();
        Unlink(character);
        ++references;
      }
      int32_t withdrawn = PATH_WITHDRAWN;
      character->PathState.compare_exchange_strong(withdrawn, PATH_NONE);
      Release(character, references);
      break;
    }
    case PC_CANCEL_ALL:
      while (CPathClient* character = Head) {
        CPathfinder::CountRemoved();
        Unlink(character);
        int32_t queued = PATH_QUEUED;
        character->PathState.compare_exchange_strong(queued, PATH_NONE);
        Release(character, 1);
      }
      ListEmpty.store(true);
      break;
    case TM_STOP:
      // What is left in the ring is dropped with the loop: nothing listed is searched again.
      while (CPathClient* character = Head) {
        Unlink(character);
        int32_t state = character->PathState.load();
        if (state == PATH_QUEUED || state == PATH_WITHDRAWN)
          character->PathState.compare_exchange_strong(state, PATH_NONE);
        Release(character, 1);
      }
      ListEmpty.store(true);
      SetBusy(false);
      break;
    default:
      break;
  }
}

void CPathCalculator::OnIdle() {
  if (!SettingsKnown.load() || SynchronousMode.load()) return;
  if (PassTimer) PassTimer->BeginBusy();
  if (Head) {
    int64_t remaining = Ticks(kPassBudget);
    const int64_t largest = Ticks(kLargestSlice);
    const int64_t smallest = Ticks(kSmallestSlice);
    CPathClient* next = nullptr;
    for (CPathClient* character = Head; character; character = next) {
      next = character->RequestNext;
      if (character->PathState.load() == PATH_WITHDRAWN) continue;
      const int64_t slice = std::max(remaining > largest ? largest : remaining, smallest);
      CPathfinder* pathfinder = character->Pathfinder;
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
      if (outcome != PATH_QUEUED) {
        Unlink(character);
        Publish(character, outcome);
        Release(character, 1);
      }
      if (SleepAfterCharacterMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(SleepAfterCharacterMs));
    }
  }
  if (!Head) {
    ListEmpty.store(true);
    WaitForSignal.store(true);
    SetBusy(false);
  }
  if (PassTimer) PassTimer->EndBusy();
}
