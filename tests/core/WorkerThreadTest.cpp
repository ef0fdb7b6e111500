/*
 * Drives a worker thread's message ring through a recording subclass and checks which messages are
 * handled, in what order, and who is kept waiting. Gates hold the consumer inside a handler, so a
 * test can fill the ring to an exact count before anything is taken out. Calls that may block run
 * in std::async with a time limit, so a wrong wait shows up as a failed check. The recorded
 * vectors have no lock: a test reads them only once Stop or a Send has put the consumer's work
 * behind it. Adopted threads, pumped by the test itself, allow timers to be checked against a fake
 * clock.
 */
#include "core/WorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Holds the consumer inside a handler until the test lets it go.
class Gate {
 public:
  // Waiting on the condition gives up Lock, which lets WaitEntered and Release take it meanwhile.
  // Neither flag is ever reset, so a Pass after Release goes straight through and a gate holds
  // only until its first release.
  void Pass() {
    std::unique_lock<std::mutex> guard(Lock);
    Entered = true;
    Condition.notify_all();
    Condition.wait(guard, [this] { return Open; });
  }
  // Entered stays set, so this also returns at once when the consumer reached the gate before the
  // test asked.
  void WaitEntered() {
    std::unique_lock<std::mutex> guard(Lock);
    Condition.wait(guard, [this] { return Entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> guard(Lock);
    Open = true;
    Condition.notify_all();
  }

 private:
  std::mutex Lock;
  std::condition_variable Condition;
  bool Entered = false;
  bool Open = false;
};

enum : uint32_t {
  kRecord = 25,    // int value: appended to Values
  kHold = 26,      // waits at the gate, then records its int value
  kReply = 27,     // int* destination: written after a pause
  kTagged = 28,    // int poster, int sequence
  kFlood = 29,     // posts 600 kRecord messages to its own ring
  kEnd = 30,       // ends the loop, as a quit message does
  kPostFrom = 31,  // CWorkerThread* target: posts kRecord 0 to it, waiting while it is full
};

class CTestThread : public CWorkerThread {
 public:
  explicit CTestThread(bool ownThread = true, uint32_t waitTimeOut = INFINITE)
      : CWorkerThread(waitTimeOut, ownThread) {
    // The log lines the tests search for contain this name, as in "Message queue on Tester thread
    // causes delay."
    std::snprintf(Name, sizeof Name, "%s", "Tester");
  }
  // Stops here and not only in the base class: by the time a base destructor runs, the vectors and
  // gates that OnMessage uses are already destroyed.
  ~CTestThread() override { Stop(); }

  void OnMessage(uint32_t code, sThreadMessage& message) override {
    // Recorded before the switch, so a code without a case of its own shows up too, as TM_STOP
    // does.
    Codes.push_back(code);
    switch (code) {
      case TM_START:
        if (HoldStart) StartGate.Pass();
        break;
      case kHold:
        // The value is recorded only after the gate opens, so messages posted meanwhile queue up
        // behind this one.
        HoldGate.Pass();
        Values.push_back(message.GetInt());
        break;
      case kRecord: Values.push_back(message.GetInt()); break;
      case kReply: {
        int* destination = static_cast<int*>(message.GetPointer());
        // The pause exposes a Send that returns too early: its caller would still read 0 and not
        // 42.
        std::this_thread::sleep_for(20ms);
        *destination = 42;
        break;
      }
      case kFlood:
        // Runs on the consumer itself, so nobody can take a message out while the loop posts; 600
        // is more than the ring holds.
        for (int i = 0; i < 600; i++) PostValue(kRecord, i);
        break;
      case kEnd: Running.store(false); break;
      case kPostFrom: {
        auto* target = static_cast<CWorkerThread*>(message.GetPointer());
        sThreadMessage record(kRecord);
        record.PutInt(0);
        // Passing *this names the posting thread, which lets the wait for room end when that
        // thread is asked to stop.
        PostFromResult = target->PostFrom(*this, record);
        break;
      }
      case kTagged: {
        // Reads must follow the order of the puts: poster first, then sequence.
        int poster = message.GetInt();
        Tagged.push_back({poster, message.GetInt()});
        break;
      }
    }
  }

  // Starts the thread held in its start code, with records 0 to count - 1 waiting in the ring.
  void StartHeld(int count) {
    // Must be set before Start, because the new thread reads it in its TM_START handler. Waiting
    // for the gate then ensures that no record is handled until the test releases it, so the ring
    // holds exactly count records.
    HoldStart = true;
    Start(nullptr);
    StartGate.WaitEntered();
    for (int i = 0; i < count; i++) PostValue(kRecord, i);
  }

  void PostValue(uint32_t code, int value) {
    sThreadMessage message(code);
    message.PutInt(value);
    Post(message);
  }

  // Consumer's records: read them only after a Send returned or the thread was stopped.
  std::vector<uint32_t> Codes;
  std::vector<int> Values;
  std::vector<std::pair<int, int>> Tagged;
  bool HoldStart = false;
  // Starts as true, so the check for false passes only if PostFrom really returned false.
  bool PostFromResult = true;
  Gate StartGate;
  Gate HoldGate;
};

// A time-out leaves the call running, so the same future can be asked again. The future of
// std::async waits in its destructor, so a test has to release whatever blocks the call before it
// ends.
template <class T>
bool Finishes(std::future<T>& future, std::chrono::milliseconds within) {
  return future.wait_for(within) == std::future_status::ready;
}

TEST(ThreadMessage, PacksWithoutGapsAndReadsBackInOrder) {
  sThreadMessage codeOnly(7);
  EXPECT_EQ(codeOnly.Length, 4u);
  sThreadMessage withText(7);
  withText.PutText("abc");
  // 4 bytes of code, 3 letters and the closing zero.
  EXPECT_EQ(withText.Length, 8u);

  int local = 0;
  sThreadMessage message(30);
  message.PutInt(-5);
  message.PutByte(200);
  message.PutInt64(int64_t(1) << 40);
  message.PutPointer(&local);
  message.PutFloat(2.5f);
  message.PutText(nullptr);
  message.PutText("tail");
  // 35 bytes in all; the null text takes one byte, just its closing zero, and reads back as the
  // empty text.
  EXPECT_EQ(message.Length, 4u + 4 + 1 + 8 + 8 + 4 + 1 + 5);
  // The code is the first value in the payload, so it has to be read before the rest.
  EXPECT_EQ(message.GetUInt(), 30u);
  EXPECT_EQ(message.GetInt(), -5);
  EXPECT_EQ(message.GetByte(), 200);
  EXPECT_EQ(message.GetInt64(), int64_t(1) << 40);
  EXPECT_EQ(message.GetPointer(), &local);
  EXPECT_EQ(message.GetFloat(), 2.5f);
  EXPECT_STREQ(message.GetText(), "");
  EXPECT_STREQ(message.GetText(), "tail");
  // Past the end: zeros and the empty text, never bytes beyond what was written.
  EXPECT_EQ(message.GetInt(), 0);
  EXPECT_STREQ(message.GetText(), "");
  EXPECT_EQ(message.ReadPosition, message.Length);
}

TEST(ThreadMessage, NeverWritesPastThePayload) {
  std::string longText(1000, 'x');
  sThreadMessage message(25);
  EXPECT_FALSE(message.PutText(longText.c_str()));  // cut, still delivered
  // 4 bytes of code, 507 letters and the closing zero fill the 512 bytes exactly.
  EXPECT_EQ(message.Length, 512u);
  EXPECT_FALSE(message.IsRefused());
  message.GetUInt();
  EXPECT_EQ(std::strlen(message.GetText()), 507u);

  EXPECT_FALSE(message.PutInt(1));  // no room at all: the message is refused
  EXPECT_FALSE(message.PutText("y"));
  EXPECT_EQ(message.Length, 512u);
  EXPECT_TRUE(message.IsRefused());

  sThreadMessage nearlyFull(25);
  nearlyFull.PutText(std::string(505, 'z').c_str());  // 510 bytes used
  // Only 2 of the 512 bytes are left and an int needs 4: nothing is written, not even a part, and
  // Length stays.
  EXPECT_FALSE(nearlyFull.PutInt(1));
  EXPECT_EQ(nearlyFull.Length, 510u);
}

TEST(WorkerThread, StartAndStopCodesReachTheSubclassAndPostsAfterStopAreDropped) {
  CTestThread thread;
  thread.PostValue(kRecord, 1);  // not running yet: dropped
  thread.Start(nullptr);
  EXPECT_TRUE(thread.IsRunning());
  thread.PostValue(kRecord, 2);

  // A refused message is not delivered at all.
  sThreadMessage refused(kRecord);
  // The text alone would only be cut; it fills the payload, so the PutInt after it finds no room
  // and makes the message refused.
  refused.PutText(std::string(600, 'r').c_str());
  refused.PutInt(3);
  thread.Post(refused);

  // Post clears the caller's reply event, whatever was there.
  CReplyEvent unrelated;
  sThreadMessage message(kRecord);
  message.PutInt(4);
  message.ReplyEvent = &unrelated;
  thread.Post(message);
  EXPECT_EQ(message.ReplyEvent, nullptr);

  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.IsDone());
  thread.PostValue(kRecord, 5);
  // Two kRecord codes for the values 2 and 4: the posts before Start and after Stop and the
  // refused message left no trace.
  EXPECT_EQ(thread.Codes, (std::vector<uint32_t>{TM_START, kRecord, kRecord, TM_STOP}));
  EXPECT_EQ(thread.Values, (std::vector<int>{2, 4}));

  // It can be started again.
  thread.Start(nullptr);
  thread.PostValue(kRecord, 6);
  thread.Stop();
  // The vector is not cleared by a restart, so the 6 follows the values of the first run.
  EXPECT_EQ(thread.Values, (std::vector<int>{2, 4, 6}));
}

TEST(WorkerThread, FullRingHoldsPostersBackUntilAMessageIsTaken) {
  CTestThread thread;
  thread.StartHeld(508);
  // With 508 records waiting, this one fills the last free place; the next post has to wait until
  // the consumer takes a message.
  auto fits = std::async(std::launch::async, [&] { thread.PostValue(kRecord, 508); });
  EXPECT_TRUE(Finishes(fits, 2000ms));  // the 509th waiting message still goes in at once
  auto blocked = std::async(std::launch::async, [&] { thread.PostValue(kRecord, 509); });
  EXPECT_FALSE(Finishes(blocked, 60ms));

  thread.StartGate.Release();
  EXPECT_TRUE(Finishes(blocked, 2000ms));
  thread.Stop();
  ASSERT_EQ(thread.Values.size(), 510u);
  // The record that had to wait, 509, comes last: being held back does not change the order.
  for (int i = 0; i < 510; i++) EXPECT_EQ(thread.Values[size_t(i)], i);
}

TEST(WorkerThread, SendOnAFullRingReportsTheDelayAndWaitsForItsReply) {
  CTestThread thread;
  // The ring is full, so Send first has to wait for room and then for the handler's reply.
  thread.StartHeld(509);

  testing::internal::CaptureStderr();
  int reply = 0;
  auto sent = std::async(std::launch::async, [&] {
    sThreadMessage message(kReply);
    message.PutPointer(&reply);
    thread.Send(message);
    return reply;  // read on the sender's side, right after Send
  });
  EXPECT_FALSE(Finishes(sent, 40ms));
  thread.StartGate.Release();
  ASSERT_TRUE(Finishes(sent, 2000ms));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sent.get(), 42);  // the handler had written it when Send returned
  EXPECT_NE(log.find("Message queue on Tester thread causes delay."), std::string::npos) << log;
}

TEST(WorkerThread, KeepsEachPostersOrderAcrossFourThreads) {
  CTestThread thread;
  thread.Start(nullptr);
  const int perPoster = 1500;
  std::vector<std::thread> posters;
  for (int poster = 0; poster < 4; poster++) {
    posters.emplace_back([&thread, poster] {
      for (int sequence = 0; sequence < perPoster; sequence++) {
        sThreadMessage message(kTagged);
        message.PutInt(poster);
        message.PutInt(sequence);
        thread.Post(message);
      }
    });
  }
  // The posters must be done before Stop, since posts after it are dropped and the total would
  // fall short of 6000.
  for (std::thread& poster : posters) poster.join();
  thread.Stop();

  ASSERT_EQ(thread.Tagged.size(), size_t(4 * perPoster));
  // One counter per poster: how the four threads interleave is left open, but each poster's own
  // numbers must come without a gap or a swap.
  int next[4] = {0, 0, 0, 0};
  for (const auto& [poster, sequence] : thread.Tagged) {
    ASSERT_EQ(sequence, next[poster]) << "poster " << poster;
    next[poster]++;
  }
}

TEST(WorkerThread, MessagesBehindTheStopCodeAreNeverHandledAndTheirSendersAreReleased) {
  CTestThread thread;
  thread.Start(nullptr);
  // Keeps the consumer busy so that the stop code, the record and the sent message line up behind
  // it in that order.
  thread.PostValue(kHold, 1);
  thread.HoldGate.WaitEntered();
  thread.PostCode(TM_STOP);
  thread.PostValue(kRecord, 2);
  int reply = 0;
  auto sent = std::async(std::launch::async, [&] {
    sThreadMessage message(kReply);
    message.PutPointer(&reply);
    thread.Send(message);
  });
  EXPECT_FALSE(Finishes(sent, 20ms));

  thread.HoldGate.Release();
  EXPECT_TRUE(Finishes(sent, 2000ms));  // the ring ended: its sender does not wait for ever
  thread.Stop();
  thread.PostValue(kRecord, 3);
  // Still 0 and not 42: the sender was released without its message being handled.
  EXPECT_EQ(reply, 0);
  EXPECT_EQ(thread.Values, (std::vector<int>{1}));
  EXPECT_EQ(thread.Codes.back(), TM_STOP);
}

// A loop that ends without the stop code (as on a quit message): later posts and Stop must not
// wait for a consumer that is gone.
class CEndingThread : public CTestThread {
 public:
  // Returns without handling a message, so nothing ever makes room in the ring.
  bool Run() override { return true; }
};

TEST(WorkerThread, ALoopThatEndedByItselfStillStopsAndDropsPosts) {
  CEndingThread thread;
  thread.Start(nullptr);
  auto flood = std::async(std::launch::async, [&] {
    // More posts than the ring holds: if the ended loop went unnoticed, the flood would wait for
    // room that never comes.
    for (int i = 0; i < 600; i++) thread.PostValue(kRecord, i);
    thread.Stop();
  });
  EXPECT_TRUE(Finishes(flood, 3000ms));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.Values.empty());
}

TEST(WorkerThread, AThreadFillingItsOwnRingDropsTheRestInsteadOfWaitingForItself) {
  CTestThread thread;
  thread.Start(nullptr);
  testing::internal::CaptureStderr();
  // Sent from another thread, so a consumer waiting for itself shows as a time-out; the reply
  // comes once the flood handler is through.
  auto sent = std::async(std::launch::async, [&] { thread.SendCode(kFlood); });
  EXPECT_TRUE(Finishes(sent, 3000ms));
  thread.Stop();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(thread.Values.size(), size_t(CWorkerThread::kMaxUsedSlots));
  EXPECT_NE(log.find("Message queue on Tester thread is full"), std::string::npos);
}

TEST(WorkerThread, AdoptedModeRunsOnePassOnTheCallersThread) {
  // No thread of its own and a time-out of 0: messages are handled only inside Pump, on the test's
  // thread.
  CTestThread thread(false, 0);
  thread.Start(nullptr);  // no code 18
  EXPECT_TRUE(thread.IsRunning());
  thread.PostValue(kRecord, 1);
  thread.PostValue(kRecord, 2);
  EXPECT_TRUE(thread.HasMessages());
  EXPECT_FALSE(thread.Pump());  // one pass, which drains the ring
  EXPECT_FALSE(thread.HasMessages());
  EXPECT_EQ(thread.Values, (std::vector<int>{1, 2}));
  thread.Stop();  // no code 19
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.IsDone());
  EXPECT_EQ(thread.Codes, (std::vector<uint32_t>{kRecord, kRecord}));
}

TEST(WorkerThread, PumpOfAnOwnThreadLeavesTheRingAlone) {
  CTestThread thread;
  thread.HoldStart = true;
  thread.Start(nullptr);
  thread.StartGate.WaitEntered();
  thread.PostValue(kRecord, 1);
  EXPECT_TRUE(thread.Pump());
  EXPECT_TRUE(thread.HasMessages());
  // Needed before the test ends, because the destructor's Stop would otherwise wait for a consumer
  // still held at the gate.
  thread.StartGate.Release();
}

TEST(WorkerThread, TheBaseHandlesAttachPriorityAndBoostItself) {
  CTestThread thread;
  thread.Start(nullptr);
  thread.PostSetPriority(-2);
  thread.PostSetPriorityBoost(true);
  thread.AttachInputTo(5);  // a Send: every earlier message was handled when it returns
  // Only the start code was recorded: the base took the other three messages itself and did not
  // pass them to OnMessage.
  EXPECT_EQ(thread.Codes, (std::vector<uint32_t>{TM_START}));
  thread.Stop();
}

// The search resumes one character after each match, so overlapping ones count too: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(WorkerThread, AStoppedThreadSaysInOneLineHowManyMessagesItDropped) {
  CTestThread thread;
  thread.Start(nullptr);
  testing::internal::CaptureStderr();
  const int perPoster = 4000;
  std::vector<std::thread> posters;
  for (int poster = 0; poster < 4; poster++) {
    posters.emplace_back([&thread, poster] {
      for (int i = 0; i < perPoster; i++) {
        thread.PostValue(kRecord, i);
        // Poster 0 ends the loop after its 1001st record and still has 2999 to post, while the
        // others keep posting too.
        if (poster == 0 && i == 1000) thread.PostCode(kEnd);  // the loop ends amid the flood
      }
    });
  }
  for (std::thread& poster : posters) poster.join();
  thread.Stop();
  const std::string log = testing::internal::GetCapturedStderr();
  // How many records are handled varies from run to run, so the expected number is worked out from
  // the 16000 posted.
  const int dropped = 4 * perPoster - int(thread.Values.size());
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(CountOf(log, "The Tester thread stopped with"), 1) << log;
  EXPECT_NE(log.find("The Tester thread stopped with " + std::to_string(dropped) +
                     " messages unhandled: they were dropped"),
            std::string::npos)
      << log;
}

TEST(WorkerThread, TryPostNeverWaitsAndLeavesTheReserveFree) {
  CTestThread thread;
  thread.StartHeld(500);
  sThreadMessage message(kRecord);
  message.PutInt(500);
  EXPECT_FALSE(thread.TryPost(message, 9));  // 500 + 9 reaches the 509 a ring holds
  // 500 + 8 stays below 509, so this one goes in as the 501st; the eight posts after it fill the
  // ring.
  EXPECT_TRUE(thread.TryPost(message, 8));
  for (int i = 501; i < 509; i++) thread.PostValue(kRecord, i);
  // Even with no reserve given, a full ring makes it return false instead of waiting.
  auto full = std::async(std::launch::async, [&] { return thread.TryPost(message); });
  ASSERT_TRUE(Finishes(full, 2000ms));
  EXPECT_FALSE(full.get());
  thread.StartGate.Release();
  thread.Stop();
  EXPECT_EQ(thread.Values.size(), 509u);
}

// A thread waiting for room in a ring that nobody empties still stops when asked.
TEST(WorkerThread, PostFromGivesUpWhenThePostingThreadIsAskedToStop) {
  CTestThread target;
  target.StartHeld(509);

  // Declared after the target and so destroyed before it: the poster's handler uses a pointer to
  // the target.
  CTestThread poster;
  poster.Start(nullptr);
  sThreadMessage message(kPostFrom);
  message.PutPointer(&target);
  poster.Post(message);
  testing::internal::CaptureStderr();
  // Stop has to wait for the poster's handler, which is itself waiting for room in the target's
  // full ring; it can return only if that wait is given up.
  auto stopped = std::async(std::launch::async, [&] { poster.Stop(); });
  const bool ended = Finishes(stopped, 5000ms);
  target.StartGate.Release();  // lets a poster that did not give up finish, so the test ends
  stopped.wait();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(poster.PostFromResult);
  EXPECT_NE(log.find("Message to the Tester thread dropped: the Tester thread is stopping"),
            std::string::npos)
      << log;
  target.Stop();
}

// Nanoseconds, starting at one second; the timer test moves it forward by hand.
std::atomic<int64_t> FakeNow{1000000000};
std::atomic<int> TimerCalls{0};
std::atomic<uint32_t> LastTimerId{0};

int64_t FakeClock() { return FakeNow.load(); }

void CountTimerCall(uint32_t timerId, uint32_t milliseconds) {
  LastTimerId = timerId;
  TimerCalls++;
}

TEST(WorkerThread, ThreadTimersFireAtTheirInterval) {
  TimerCalls = 0;
  CTestThread thread(false, 0);
  thread.TimerClock = FakeClock;
  thread.Start(nullptr);
  thread.PostCreateTimer(7, 100, CountTimerCall);
  // Handles the create message, so the timer's 100 ms count from the present fake time.
  thread.Pump();

  const struct {
    int advanceMs;
    int calls;
  } steps[] = {{99, 0}, {1, 1}, {100, 2}, {350, 3}, {99, 3}, {1, 4}};
  for (const auto& step : steps) {
    FakeNow += int64_t(step.advanceMs) * 1000000;
    thread.Pump();
    EXPECT_EQ(TimerCalls.load(), step.calls) << "after +" << step.advanceMs << " ms";
  }
  EXPECT_EQ(LastTimerId.load(), 7u);

  thread.PostDeleteTimer(7);
  thread.Pump();
  // Ten intervals pass after the delete message was handled, and the count must stay at 4.
  FakeNow += 1000000000;
  thread.Pump();
  EXPECT_EQ(TimerCalls.load(), 4);
  thread.Stop();
}

TEST(WorkerThread, AnOwnThreadWakesForItsTimerWithoutATimeOut) {
  // The counter is shared between the tests, so each timer test sets it back first.
  TimerCalls = 0;
  CTestThread thread;  // waits without limit for messages
  thread.Start(nullptr);
  thread.PostCreateTimer(3, 10, CountTimerCall);
  auto end = std::chrono::steady_clock::now() + 2s;
  while (TimerCalls.load() < 3 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(5ms);
  // At least 3, since the timer keeps running until Stop and may fire again before this check.
  EXPECT_GE(TimerCalls.load(), 3);
  thread.Stop();
}

}  // namespace
