// The path finder's thread, "Calculator": characters' path requests are searched here, a slice
// at a time, so a long search never stalls a frame. The request list is the thread's own: the
// main thread reaches it only through messages. A character's path state hands a result over
// (stored with release order once the path points are complete, loaded with acquire order), and
// its request-pending count tells its destructor when the thread has let it go.
//
// With synchronous path finding (the Game settings' deterministic run, for recorded input) a
// request is searched at once on the caller's thread and nothing is posted.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/WorkerThread.h"

class CPathClient;
class CPeriodicTimer;

enum ePathState : int32_t {
  PATH_NONE = 0,       // no request (also once a withdrawn request has been dropped)
  PATH_QUEUED = 1,     // waiting in the list or being searched
  PATH_FOUND = 2,      // the pathfinder holds a complete path
  PATH_FAILED = 3,     // no path
  PATH_WITHDRAWN = 4,  // withdrawn by the character; the thread skips it until it drops it
  PATH_PARTIAL = 5,    // a path to the best cell the search reached
};

class CPathCalculator : public CWorkerThread {
 public:
  enum : uint32_t { PC_REQUEST = 1, PC_CANCEL = 2, PC_CANCEL_ALL = 3 };

  // Tests run the loop on their own thread (ownThread false) and step it with Pump.
  explicit CPathCalculator(bool ownThread = true);

  // The character has set its pathfinder up: queue it, or search at once when synchronous.
  void RequestPath(CPathClient* character);
  // Withdraws a queued request: only a request still queued (1) becomes withdrawn (4) and is
  // dropped by the thread; a finished one is left as it is. Nothing when synchronous.
  void CancelRequest(CPathClient* character);
  // The character is going and the thread no longer runs, so it will never let go: the
  // character leaves the list here and holds nothing of the thread any more. Nothing while the
  // thread may still touch characters.
  void DropStoppedRequest(CPathClient* character);
  // Drops every request. Nothing when synchronous.
  void CancelAllRequests();
  // Whether the thread's list is empty (read from any thread).
  bool IsRequestListEmpty() const { return ListEmpty.load(); }
  // Whether the thread may still touch a character: its loop runs or has not ended yet.
  bool MayTouchCharacters() const { return IsRunning() || (Started.load() && !IsDone()); }
  // The display copy of the search cells is read under this lock.
  std::mutex& GetCellsLock() { return CellsLock; }

  void OnMessage(uint32_t code, sThreadMessage& message) override;
  // The working pass over the list.
  void OnIdle() override;

  // Handed down by the application: the busy flag the game stop waits on and the statistics'
  // periodic timer of the passes. Either may stay null.
  std::atomic<bool>* BusyFlag = nullptr;
  CPeriodicTimer* PassTimer = nullptr;
  // The pause after each character of a pass, which yields the processor to the main thread.
  uint32_t SleepAfterCharacterMs = 10;

  static constexpr double kPassBudget = 0.025;
  static constexpr double kLargestSlice = 0.015;
  static constexpr double kSmallestSlice = 0.01;
  static constexpr double kSynchronousBudget = 10.0;

  // The waypoint listing of every smoothed path ("Report_pathfinding_information_2"), read with
  // the other settings at each request: the searches of every thread go by it.
  static inline std::atomic<bool> ListWaypoints{false};

 private:
  void Post(uint32_t code, CPathClient* character);
  void Link(CPathClient* character);
  void Unlink(CPathClient* character);
  // The thread lets go of one reference it held to the character (a handled message or its
  // place in the list). The last one may free it: the character is not touched afterwards.
  static void Release(CPathClient* character, int references);
  // Stores the outcome over a still-queued request only.
  static void Publish(CPathClient* character, int32_t state);
  void SetBusy(bool busy);
  // The settings the thread goes by, read on the main thread at each request or withdrawal: the
  // thread never reads the settings sections, which the main thread makes and deletes.
  void ReadSettings();

  CPathClient* Head = nullptr;  // the request list: the thread's own
  CPathClient* Tail = nullptr;
  std::atomic<bool> ListEmpty{true};
  std::atomic<bool> Started{false};
  std::atomic<bool> SettingsKnown{false};
  std::atomic<bool> SynchronousMode{false};
  std::atomic<bool> ReportNoPaths{false};
  std::atomic<bool> CopySearchCells{false};
  std::mutex CellsLock;
};

extern CPathCalculator gPathCalculator;
