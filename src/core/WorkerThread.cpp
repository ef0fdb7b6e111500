#include "core/WorkerThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "core/Console.h"
#include "platform/Platform.h"

namespace {

// Windows never lets a timer run faster than this; an interval of 0 would spin the thread.
const uint32_t kMinimumTimerInterval = 10;

}  // namespace

void CReplyEvent::Set() {
  // Notified under the lock: the sender may destroy the event as soon as it sees the flag.
  std::lock_guard<std::mutex> guard(Lock);
  Signalled = true;
  Condition.notify_all();
}

void CReplyEvent::Wait() {
  std::unique_lock<std::mutex> guard(Lock);
  Condition.wait(guard, [this] { return Signalled; });
}

CWorkerThread::CWorkerThread(uint32_t waitTimeOut, bool ownThread)
    : OwnThread(ownThread), WaitTimeOut(waitTimeOut), Ring(kRingSize) {
  Name[0] = '\0';
}

CWorkerThread::~CWorkerThread() {
  if (Thread.joinable()) Stop();
}

bool CWorkerThread::IsConsumerThread() const {
  return ThreadId.load() == std::this_thread::get_id();
}

bool CWorkerThread::PutMessage(sThreadMessage& message, CReplyEvent* reply,
                               const sPutMode& mode) {
  std::unique_lock<std::mutex> guard(RingLock);
  auto refuse = [&] {
    if (mode.counted) ++Dropped;
    return false;
  };
  if (!Running.load()) return refuse();
  while (UsedSlots() + (mode.wait ? 0 : mode.reserve) >= kMaxUsedSlots) {
    if (!mode.wait) return false;
    if (IsConsumerThread()) {
      // Only this thread could make room: waiting would never end. The console's own lines are
      // not reported, since the report would go to the same full ring.
      guard.unlock();
      if (this != gConsole)
        CConsole::print(1, "Message queue on %s thread is full: its own message was dropped.",
                        Name);
      return false;
    }
    guard.unlock();
    if (mode.reportDelay) CConsole::print(1, "Message queue on %s thread causes delay.", Name);
    if (mode.poster && mode.poster->IsStopRequested()) {
      CConsole::print(1, "Message to the %s thread dropped: the %s thread is stopping", Name,
                      mode.poster->Name);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    guard.lock();
    // A loop that ended will never make room: drop the message rather than wait for ever.
    if (!Running.load()) return refuse();
  }
  message.ReplyEvent = reply;
  sThreadMessage& slot = Ring[size_t(WriteIndex)];
  uint32_t length = std::min<uint32_t>(message.Length, sThreadMessage::kPayloadSize);
  std::memcpy(slot.Payload, message.Payload, length);
  slot.Length = length;
  slot.ReadPosition = 0;
  slot.ReplyEvent = reply;
  slot.Reserved = message.Reserved;
  WriteIndex = (WriteIndex + 1) % kRingSize;
  Signalled = true;
  Signal.notify_one();
  return true;
}

void CWorkerThread::Post(sThreadMessage& message) {
  message.ReplyEvent = nullptr;
  if (message.IsRefused()) {
    uint32_t code = 0;
    if (message.Length >= 4) std::memcpy(&code, message.Payload, 4);
    CConsole::print(1, "Message %u to the %s thread dropped: its arguments exceed %u bytes", code,
                    Name, unsigned(sThreadMessage::kPayloadSize));
    return;
  }
  PutMessage(message, nullptr, sPutMode());
}

bool CWorkerThread::TryPost(sThreadMessage& message, int reserve) {
  message.ReplyEvent = nullptr;
  if (message.IsRefused()) {
    Post(message);  // reports and drops it
    return false;
  }
  sPutMode mode;
  mode.wait = false;
  mode.reserve = reserve;
  return PutMessage(message, nullptr, mode);
}

bool CWorkerThread::PostFrom(const CWorkerThread& poster, sThreadMessage& message) {
  message.ReplyEvent = nullptr;
  if (message.IsRefused()) {
    Post(message);
    return false;
  }
  sPutMode mode;
  mode.poster = &poster;
  return PutMessage(message, nullptr, mode);
}

void CWorkerThread::PostCode(uint32_t code) {
  sThreadMessage message(code);
  Post(message);
}

void CWorkerThread::Send(sThreadMessage& message) {
  if (message.IsRefused()) {
    message.ReplyEvent = nullptr;
    Post(message);  // reports and drops it
    return;
  }
  if (Running.load() && IsConsumerThread()) {
    // Nobody else consumes this ring: waiting for the reply would wait for ever.
    CConsole::print(1, "Message to the %s thread not sent: the thread cannot wait for itself",
                    Name);
    message.ReplyEvent = nullptr;
    return;
  }
  CReplyEvent reply;
  sPutMode mode;
  mode.reportDelay = true;
  if (PutMessage(message, &reply, mode)) reply.Wait();
  message.ReplyEvent = nullptr;  // the event lived on this stack only
}

void CWorkerThread::SendCode(uint32_t code) {
  sThreadMessage message(code);
  Send(message);
}

void CWorkerThread::AttachInputTo(uint32_t threadId) {
  sThreadMessage message(TM_ATTACH_INPUT);
  message.PutUInt(threadId);
  Send(message);
}

void CWorkerThread::PostCreateTimer(uint32_t timerId, uint32_t intervalMs,
                                    ThreadTimerProc callback) {
  sThreadMessage message(TM_CREATE_TIMER);
  message.PutUInt(timerId);
  message.PutUInt(intervalMs);
  message.PutPointer(reinterpret_cast<const void*>(callback));
  Post(message);
}

void CWorkerThread::PostDeleteTimer(uint32_t timerId) {
  sThreadMessage message(TM_DELETE_TIMER);
  message.PutUInt(timerId);
  Post(message);
}

void CWorkerThread::PostSetPriority(int32_t priority) {
  sThreadMessage message(TM_SET_PRIORITY);
  message.PutInt(priority);
  Post(message);
}

void CWorkerThread::PostSetPriorityBoost(bool disable) {
  sThreadMessage message(TM_SET_PRIORITY_BOOST);
  message.PutBool(disable);
  Post(message);
}

bool CWorkerThread::HasMessages() {
  if (!Running.load()) return false;
  std::lock_guard<std::mutex> guard(RingLock);
  return UsedSlots() > 0;
}

sThreadMessage* CWorkerThread::PopMessage() {
  std::lock_guard<std::mutex> guard(RingLock);
  sThreadMessage* slot = &Ring[size_t(ReadIndex)];
  ReadIndex = (ReadIndex + 1) % kRingSize;
  return slot;
}

void CWorkerThread::EndRingLocked() {
  Running.store(false);
  while (ReadIndex != WriteIndex) {
    if (CReplyEvent* reply = Ring[size_t(ReadIndex)].ReplyEvent) reply->Set();
    ReadIndex = (ReadIndex + 1) % kRingSize;
    ++Dropped;
  }
}

void CWorkerThread::ReportDropped() {
  const int dropped = Dropped.exchange(0);
  if (dropped > 0)
    CConsole::print(1, "The %s thread stopped with %d messages unhandled: they were dropped", Name,
                    dropped);
}

void CWorkerThread::Start(void* argument) {
  if (Running.load()) return;
  if (OwnThread) {
    // A thread whose loop ended by itself is gone already; collect it before starting anew.
    if (Thread.joinable()) Thread.join();
    Timers.clear();
    Done.store(false);
    StopRequested.store(false);
    Dropped.store(0);
    StartArgument = argument;
    Running.store(true);
    sThreadMessage start(TM_START);
    PutMessage(start, nullptr, sPutMode());
    try {
      Thread = std::thread(ThreadStartRoutine, this);
    } catch (const std::system_error& error) {
      CConsole::print(1, "Cannot create the %s thread: %s", Name, error.what());
      std::lock_guard<std::mutex> guard(RingLock);
      EndRingLocked();
      return;
    }
    ThreadId.store(Thread.get_id());
  } else {
    Timers.clear();
    Done.store(false);
    StopRequested.store(false);
    Dropped.store(0);
    StartArgument = argument;
    ThreadId.store(std::this_thread::get_id());
    Running.store(true);
  }
}

void CWorkerThread::Stop() {
  if (!OwnThread) {
    if (!Running.load()) return;
    Done.store(true);
    {
      std::lock_guard<std::mutex> guard(RingLock);
      EndRingLocked();
    }
    ReportDropped();
    return;
  }
  if (!Thread.joinable()) return;
  if (Thread.get_id() == std::this_thread::get_id()) {
    CConsole::print(1, "The %s thread cannot stop itself and wait for its own end", Name);
    return;
  }
  StopRequested.store(true);
  // Refused when the loop has ended already; the join below then returns at once.
  sThreadMessage stop(TM_STOP);
  sPutMode mode;
  mode.counted = false;
  PutMessage(stop, nullptr, mode);
  Thread.join();
  ThreadId.store(std::thread::id());
  ReportDropped();
}

void CWorkerThread::ThreadStartRoutine(CWorkerThread* object) {
  object->ThreadId.store(std::this_thread::get_id());
  Sys_SetCurrentThreadName(object->Name);
  object->Run();
  {
    // However the loop ended, nothing will consume the ring any more.
    std::lock_guard<std::mutex> guard(object->RingLock);
    object->EndRingLocked();
  }
  object->Done.store(true);
}

void CWorkerThread::WaitForMessages() {
  int64_t waitNs = WaitTimeOut == INFINITE ? -1 : int64_t(WaitTimeOut) * 1000000;
  if (!Timers.empty()) {
    int64_t now = TimerClock ? TimerClock() : Sys_QueryPerformanceCounter();
    for (const ThreadTimer& timer : Timers) {
      int64_t untilDue = timer.Due > now ? timer.Due - now : 0;
      if (waitNs < 0 || untilDue < waitNs) waitNs = untilDue;
    }
  }
  std::unique_lock<std::mutex> guard(RingLock);
  if (waitNs < 0)
    Signal.wait(guard, [this] { return Signalled; });
  else
    Signal.wait_for(guard, std::chrono::nanoseconds(waitNs), [this] { return Signalled; });
  Signalled = false;
}

void CWorkerThread::RunDueTimers() {
  if (Timers.empty()) return;
  int64_t now = TimerClock ? TimerClock() : Sys_QueryPerformanceCounter();
  // Callbacks reach the list only through posted codes 21 and 22, handled after this pass.
  for (size_t i = 0; i < Timers.size(); i++) {
    if (Timers[i].Due > now) continue;
    // Intervals that passed unobserved fold into one call, as with window timers.
    Timers[i].Due = now + int64_t(Timers[i].IntervalMs) * 1000000;
    Timers[i].Callback(Timers[i].Id, uint32_t(now / 1000000));
  }
}

void CWorkerThread::CreateTimer(uint32_t id, uint32_t intervalMs, ThreadTimerProc callback) {
  if (intervalMs < kMinimumTimerInterval) intervalMs = kMinimumTimerInterval;
  int64_t now = TimerClock ? TimerClock() : Sys_QueryPerformanceCounter();
  ThreadTimer timer = {id, intervalMs, callback, now + int64_t(intervalMs) * 1000000};
  for (ThreadTimer& existing : Timers) {
    if (existing.Id == id) {
      existing = timer;  // the same id again restarts the timer with the new values
      return;
    }
  }
  Timers.push_back(timer);
}

void CWorkerThread::DeleteTimer(uint32_t id) {
  for (size_t i = 0; i < Timers.size(); i++) {
    if (Timers[i].Id == id) {
      Timers.erase(Timers.begin() + long(i));
      return;
    }
  }
}

bool CWorkerThread::Run() {
  do {
    if (WaitForSignal.load()) WaitForMessages();
    RunDueTimers();
    ProcessMessages();
    OnIdle();
    if (OwnThread) std::this_thread::yield();
  } while (Running.load() && OwnThread);
  return false;
}

bool CWorkerThread::Pump() {
  if (OwnThread) return true;
  return Run();
}

void CWorkerThread::ProcessMessages() {
  while (Running.load()) {
    sThreadMessage* message;
    {
      std::lock_guard<std::mutex> guard(RingLock);
      if (UsedSlots() == 0) return;
      message = &Ring[size_t(ReadIndex)];
      ReadIndex = (ReadIndex + 1) % kRingSize;
    }
    // Handled in place: senders stop three slots short of the read index, so this slot is not
    // written again before the next one is taken.
    uint32_t code = message->GetUInt();
    switch (code) {
      case TM_ATTACH_INPUT:
        message->GetUInt();  // threads share one input state here: nothing to attach
        break;
      case TM_CREATE_TIMER: {
        uint32_t id = message->GetUInt();
        uint32_t interval = message->GetUInt();
        ThreadTimerProc callback = reinterpret_cast<ThreadTimerProc>(message->GetPointer());
        if (callback) CreateTimer(id, interval, callback);
        CConsole::print(2, "Creating timer %d", int(id));
        break;
      }
      case TM_DELETE_TIMER: {
        uint32_t id = message->GetUInt();
        DeleteTimer(id);
        CConsole::print(2, "Deleting timer %d", int(id));
        break;
      }
      case TM_SET_PRIORITY: {
        const int32_t priority = message->GetInt();
        // An adopted loop runs on its caller's thread, whose priority is the caller's own.
        if (OwnThread) Sys_SetCurrentThreadPriority(priority);
        break;
      }
      case TM_SET_PRIORITY_BOOST:
        message->GetByte();
        break;
      default:
        OnMessage(code, *message);
        break;
    }
    if (message->ReplyEvent) message->ReplyEvent->Set();
    if (code == TM_STOP) {
      std::lock_guard<std::mutex> guard(RingLock);
      EndRingLocked();
      return;
    }
  }
}
