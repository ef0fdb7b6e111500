// The path finder's thread, "Calculator": characters' path requests are searched here, a slice
// at a time, so a long search never stalls a frame. The request list is shared under a short
// lock that no search holds: a request, a withdrawal or a deletion changes the list at once and
// never waits for a pass over it, at most for the one slice searching that very character. A
// character's path state hands a result over (stored with release order once the path points
// are complete, loaded with acquire order), and its request-pending count tells its destructor
// when the thread has let it go.
//
// With synchronous path finding (the Game settings' deterministic run, for recorded input) a
// request is searched at once on the caller's thread and nothing is posted.
#pragma once

#include <atomic>
#include <condition_variable>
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
  PATH_WITHDRAWN = 4,  // no longer set: a withdrawal drops the request at once (state 0)
  PATH_PARTIAL = 5,    // a path to the best cell the search reached
};

class CPathCalculator : public CWorkerThread {
 public:
  // The one message of the path finder's own: a request wakes the idle thread.
  enum : uint32_t { PC_REQUEST = 1 };
  // The most requests listed at once, as many as the thread's message ring held: a pass over
  // them stays bounded, and a request beyond them fails at once for the character to ask again.
  static constexpr int kMaxRequests = CWorkerThread::kMaxUsedSlots;

  // Tests run the loop on their own thread (ownThread false) and step it with Pump.
  explicit CPathCalculator(bool ownThread = true);

  // The character has set its pathfinder up: queue it, or search at once when synchronous. A
  // request the list cannot take (it is full, or the thread has stopped) fails at once.
  void RequestPath(CPathClient* character);
  // Withdraws a queued request: it leaves the list at once and its state returns to 0; a
  // finished one is left as it is. Returns once the thread is out of the character's search,
  // which waits for at most the one slice searching it. Nothing when synchronous.
  void CancelRequest(CPathClient* character);
  // The character is going and the thread no longer runs, so it will never let go: the
  // character leaves the list here and holds nothing of the thread any more. Nothing while the
  // thread may still touch characters.
  void DropStoppedRequest(CPathClient* character);
  // Drops every request at once and returns when the slice under way has ended: the thread then
  // touches no character. Nothing when synchronous.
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
  // Under RequestLock. The list holds one reference to each listed character, the slice under
  // way one more; the last one let go may free it: the character is not touched afterwards.
  void Link(CPathClient* character);
  void Unlink(CPathClient* character);
  // Unlinks a request that will not be searched any more, and returns a still-queued state to 0.
  void Drop(CPathClient* character);
  // Stores the outcome over a still-queued request only.
  static void Publish(CPathClient* character, int32_t state);
  void SetBusy(bool busy);
  // Wakes the thread from its wait for messages: one wake message in the ring at most.
  void Wake();
  // The settings the thread goes by, read on the main thread at each request or withdrawal: the
  // thread never reads the settings sections, which the main thread makes and deletes.
  void ReadSettings();

  // The request list and the pass's place in it, under RequestLock.
  std::mutex RequestLock;
  std::condition_variable SliceEnded;  // waits on RequestLock
  CPathClient* Head = nullptr;
  CPathClient* Tail = nullptr;
  CPathClient* Cursor = nullptr;     // the next character of the pass under way
  CPathClient* Searching = nullptr;  // the character whose slice runs now
  int Listed = 0;
  bool Closed = false;  // the loop has stopped: no request is listed any more
  bool RefusalReported = false;  // since the last request listed
  std::atomic<bool> WakePosted{false};
  std::atomic<bool> ListEmpty{true};
  std::atomic<bool> Started{false};
  std::atomic<bool> SettingsKnown{false};
  std::atomic<bool> SynchronousMode{false};
  std::atomic<bool> ReportNoPaths{false};
  std::atomic<bool> CopySearchCells{false};
  std::mutex CellsLock;
};

extern CPathCalculator gPathCalculator;
