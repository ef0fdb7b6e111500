// Objects in thread messages: they travel as 4-byte ids through the lookups the world hands
// down, and a reading thread resolves them while the building thread changes what is alive.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "core/ThreadMessage.h"
#include "core/WorkerThread.h"

namespace {

// The world's side, with a lock of its own as the real registry has: objects are stand-in
// addresses the test never dereferences.
class CFakeResolver : public IMessageObjectResolver {
 public:
  uint32_t GetMessageObjectID(const CBaseObject* object) override {
    std::lock_guard<std::mutex> hold(Lock);
    for (const auto& entry : Objects)
      if (entry.second == object) return entry.first;
    return 0xFFFFFFFFu;
  }
  CBaseObject* FindMessageObject(uint32_t id) override {
    std::lock_guard<std::mutex> hold(Lock);
    auto found = Objects.find(id);
    return found == Objects.end() ? nullptr : found->second;
  }
  void Set(uint32_t id, CBaseObject* object) {
    std::lock_guard<std::mutex> hold(Lock);
    if (object) {
      Objects[id] = object;
    } else {
      Objects.erase(id);
    }
  }

 private:
  std::mutex Lock;
  std::map<uint32_t, CBaseObject*> Objects;
};

class ThreadMessageObjectsTest : public testing::Test {
 protected:
  void SetUp() override {
    Saved = sThreadMessage::GetObjectResolver();
    sThreadMessage::SetObjectResolver(&Resolver);
    // Id 0 is taken, as the scene root takes it: a read that finds nothing must not give it.
    for (uint32_t i = 0; i < 3; ++i) Resolver.Set(i, Object(i));
  }
  void TearDown() override { sThreadMessage::SetObjectResolver(Saved); }

  CBaseObject* Object(int i) { return reinterpret_cast<CBaseObject*>(&Cells[i]); }

  CFakeResolver Resolver;
  uint64_t Cells[8] = {};
  IMessageObjectResolver* Saved = nullptr;
};

TEST_F(ThreadMessageObjectsTest, ObjectsAndNoneTravelAsFourByteIds) {
  sThreadMessage message(30);
  message.PutObject(Object(2));
  message.PutObject2(Object(1));
  message.PutObject(nullptr);
  ASSERT_EQ(message.Length, 16u);
  uint32_t ids[3];
  std::memcpy(ids, message.Payload + 4, sizeof ids);
  EXPECT_EQ(ids[0], 2u);
  EXPECT_EQ(ids[1], 1u);
  EXPECT_EQ(ids[2], 0xFFFFFFFFu);

  EXPECT_EQ(message.GetUInt(), 30u);
  CBaseObject* read[4] = {Object(7), Object(7), Object(7), Object(7)};
  message.GetObject(read[0]);
  message.GetObject2(read[1]);
  message.GetObject(read[2]);
  message.GetObject(read[3]);  // past the end
  EXPECT_EQ(read[0], Object(2));
  EXPECT_EQ(read[1], Object(1));
  EXPECT_EQ(read[2], nullptr);
  EXPECT_EQ(read[3], nullptr);
}

TEST_F(ThreadMessageObjectsTest, ObjectsThatAreGoneReadAsNone) {
  sThreadMessage message(30);
  message.PutObject(Object(5));  // never alive
  message.PutObject(Object(1));
  Resolver.Set(1, nullptr);  // dies before the message is read
  message.GetUInt();
  CBaseObject* read = Object(7);
  message.GetObject(read);
  EXPECT_EQ(read, nullptr);
  read = Object(7);
  message.GetObject(read);
  EXPECT_EQ(read, nullptr);

  sThreadMessage::SetObjectResolver(nullptr);
  sThreadMessage alone(30);
  alone.PutObject(Object(2));
  uint32_t id = 0;
  std::memcpy(&id, alone.Payload + 4, 4);
  EXPECT_EQ(id, 0xFFFFFFFFu);
}

enum : uint32_t { kTarget = 40 };

// Reads the objects of the messages it is sent, as the path finder reads its requests.
class CReader : public CWorkerThread {
 public:
  CReader() : CWorkerThread(INFINITE, true) {}
  ~CReader() override { Stop(); }
  void OnMessage(uint32_t code, sThreadMessage& message) override {
    if (code != kTarget) return;
    CBaseObject* object = nullptr;
    message.GetObject(object);
    (object ? Found : Missing)++;
  }
  int Found = 0;
  int Missing = 0;
};

TEST_F(ThreadMessageObjectsTest, AReaderThreadResolvesWhileObjectsComeAndGo) {
  CReader reader;
  reader.Start(nullptr);
  const int kMessages = 2000;
  for (int i = 0; i < kMessages; ++i) {
    const uint32_t id = 3 + uint32_t(i % 4);
    Resolver.Set(id, Object(int(id)));
    sThreadMessage message(kTarget);
    message.PutObject(Object(int(id)));
    reader.Post(message);
    Resolver.Set(id, nullptr);
  }
  reader.Stop();
  EXPECT_EQ(reader.Found + reader.Missing, kMessages);
}

}  // namespace
