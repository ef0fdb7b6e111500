// A thread that is talked to only through a ring of messages.
//
// Any thread posts copies of messages into the ring; one thread consumes them: a thread of the
// object's own, or, in adopted mode, whichever thread calls Run / Pump. Codes 18 (start) and
// 19 (stop) reach the subclass's OnMessage like its own codes; 20 to 24 are handled here;
// subclasses number their codes from 25 upward.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ThreadMessage.h"

// What a sender waits on until its message has been handled.
class CReplyEvent {
 public:
  void Set();
  void Wait();

 private:
  std::mutex Lock;
  std::condition_variable Condition;
  bool Signalled = false;
};

// Called on the worker's thread when one of its timers is due; the time is the timer clock in
// milliseconds.
typedef void (*ThreadTimerProc)(uint32_t timerId, uint32_t milliseconds);

enum : uint32_t {
  TM_START = 18,
  TM_STOP = 19,
  TM_ATTACH_INPUT = 20,
  TM_CREATE_TIMER = 21,
  TM_DELETE_TIMER = 22,
  TM_SET_PRIORITY = 23,
  TM_SET_PRIORITY_BOOST = 24,
  TM_FIRST_USER_CODE = 25,
};

enum : uint32_t { INFINITE = 0xFFFFFFFFu };

class CWorkerThread {
 public:
  enum : int { kRingSize = 512, kMaxUsedSlots = 509 };

  CWorkerThread(uint32_t waitTimeOut, bool ownThread);
  // Owners call Stop first; an own thread still running here is stopped as a last resort, since
  // a thread left behind would outlive the object it reads.
  virtual ~CWorkerThread();

  void Start(void* argument);
  void Stop();

  void Post(sThreadMessage& message);
  void PostCode(uint32_t code);
  // Never waits: false, with the message not put, when fewer than `reserve` + 1 slots are free
  // or the loop does not run. The caller keeps what did not fit; the reserve leaves room for
  // posters that must get through.
  bool TryPost(sThreadMessage& message, int reserve = 0);
  // Waits for room like Post, but gives up (false, the message dropped and counted) as soon as
  // the posting thread `poster` is asked to stop: a thread waiting on a ring that only its
  // stopper empties would otherwise hold that stopper for ever.
  bool PostFrom(const CWorkerThread& poster, sThreadMessage& message);
  void Send(sThreadMessage& message);
  void SendCode(uint32_t code);
  void AttachInputTo(uint32_t threadId);
  void PostCreateTimer(uint32_t timerId, uint32_t intervalMs, ThreadTimerProc callback);
  void PostDeleteTimer(uint32_t timerId);
  void PostSetPriority(int32_t priority);
  void PostSetPriorityBoost(bool disable);

  bool HasMessages();
  void Lock() { RingLock.lock(); }
  void Unlock() { RingLock.unlock(); }
  // Takes the oldest slot; the caller must know that a message waits.
  sThreadMessage* PopMessage();

  bool IsRunning() const { return Running.load(); }
  bool IsDone() const { return Done.load(); }
  // Set by Stop before it posts the stop code: handlers of long work skip it from then on.
  bool IsStopRequested() const { return StopRequested.load(); }
  const char* GetName() const { return Name; }

  virtual bool Run();
  virtual void ProcessMessages();
  virtual void OnMessage(uint32_t code, sThreadMessage& message) {}
  virtual void OnIdle() {}
  virtual bool Pump();

  // The clock of the thread timers, in nanoseconds: the performance counter unless a test sets
  // another before Start.
  int64_t (*TimerClock)() = nullptr;

 protected:
  std::atomic<bool> Running{false};
  bool OwnThread;
  uint32_t WaitTimeOut;
  void* StartArgument = nullptr;
  char Name[260];
  std::atomic<bool> WaitForSignal{true};
  std::atomic<bool> Done{false};

  // One wait of the loop: until a message is put into the ring, the time-out passes or the next
  // thread timer is due.
  void WaitForMessages();
  // Calls the callbacks of the timers that are due, each at most once per pass.
  void RunDueTimers();

 private:
  struct ThreadTimer {
    uint32_t Id;
    uint32_t IntervalMs;
    ThreadTimerProc Callback;
    int64_t Due;  // timer clock, ns
  };

  static void ThreadStartRoutine(CWorkerThread* object);

  int UsedSlots() const { return (WriteIndex - ReadIndex + kRingSize) % kRingSize; }
  // How a message goes into the ring.
  struct sPutMode {
    bool reportDelay = false;
    bool wait = true;                      // false: a full ring refuses the message at once
    int reserve = 0;                       // slots left free for others (with wait false)
    const CWorkerThread* poster = nullptr;  // stop waiting once this thread is asked to stop
    bool counted = true;                   // a refusal is counted as a drop
  };
  // Copies a message into the ring, waiting while it is full. False when the object is not
  // running (or stops while the sender waits): the message is dropped.
  bool PutMessage(sThreadMessage& message, CReplyEvent* reply, const sPutMode& mode);
  // Under the ring lock: the loop has ended, so no message left in the ring will be handled.
  // Their senders are released rather than left waiting for ever; they are counted as dropped.
  void EndRingLocked();
  // One line for the messages dropped since the last Start, so that a stop that loses work says
  // how much.
  void ReportDropped();
  void CreateTimer(uint32_t id, uint32_t intervalMs, ThreadTimerProc callback);
  void DeleteTimer(uint32_t id);
  bool IsConsumerThread() const;

  int WriteIndex = 0;
  int ReadIndex = 0;
  std::thread Thread;
  std::atomic<std::thread::id> ThreadId{};
  std::atomic<bool> StopRequested{false};
  std::atomic<int> Dropped{0};  // refused for a loop that does not run, since the last Start
  std::vector<sThreadMessage> Ring;
  std::mutex RingLock;
  std::condition_variable Signal;  // waits on RingLock
  bool Signalled = false;          // guarded by RingLock; auto-reset by the wait
  std::vector<ThreadTimer> Timers;  // the consumer's own
};
