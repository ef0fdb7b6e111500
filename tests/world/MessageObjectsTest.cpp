// World objects in thread messages: ids resolved through the object manager's registry, on the
// reading thread while the main thread makes and deletes objects.
#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "core/WorkerThread.h"

namespace {

enum : uint32_t { kTarget = 40 };

// Reads the object of each message, as the path finder reads its requests; it never touches an
// object it found, which the main thread may already have deleted.
class CReader : public CWorkerThread {
 public:
  CReader() : CWorkerThread(INFINITE, true) {}
  ~CReader() override { Stop(); }
  void OnMessage(uint32_t code, sThreadMessage& message) override {
    if (code != kTarget) return;
    CBaseObject* object = nullptr;
    message.GetObject(object);
    ++Read;
  }
  int Read = 0;
};

class MessageObjectsTest : public test_support::WorldFixture {};

TEST_F(MessageObjectsTest, ObjectsAndNoneReadBack) {
  CBaseObject* a = Make(Box);
  CBaseObject* b = Make(Crate, a);
  sThreadMessage message(kTarget);
  message.PutObject(b);
  message.PutObject2(a);
  message.PutObject(nullptr);
  EXPECT_EQ(message.Length, 16u);
  message.GetUInt();
  CBaseObject* read[3] = {};
  message.GetObject(read[0]);
  message.GetObject2(read[1]);
  message.GetObject(read[2]);
  EXPECT_EQ(read[0], b);
  EXPECT_EQ(read[1], a);
  EXPECT_EQ(read[2], nullptr);

  // A deleted object, and one renumbered since, read back as none and as itself.
  sThreadMessage later(kTarget);
  later.PutObject(b);
  later.PutObject(a);
  a->SetID(500);
  sThreadMessage renumbered(kTarget);
  renumbered.PutObject(a);
  delete b;
  later.GetUInt();
  later.GetObject(read[0]);
  later.GetObject(read[1]);
  renumbered.GetUInt();
  renumbered.GetObject(read[2]);
  EXPECT_EQ(read[0], nullptr);
  EXPECT_EQ(read[1], nullptr);
  EXPECT_EQ(read[2], a);
}

TEST_F(MessageObjectsTest, AReaderThreadResolvesWhileTheMainThreadMakesAndDeletes) {
  CReader reader;
  reader.Start(nullptr);
  const int kMessages = 2000;
  for (int i = 0; i < kMessages; ++i) {
    CBaseObject* o = Make(Box);
    sThreadMessage message(kTarget);
    message.PutObject(o);
    reader.Post(message);
    if (i % 3 == 0) o->SetID(CObjectManager::TakeNextObjectID());
    o->DeleteChildrenAndDetach();
    delete o;
  }
  reader.Stop();
  EXPECT_EQ(reader.Read, kMessages);
}

TEST_F(MessageObjectsTest, ALaterManagerResolvesThroughItsOwnRegistry) {
  CBaseObject* o = Make(Box);
  sThreadMessage message(kTarget);
  message.PutObject(o);
  CObjectManager* next = new CObjectManager;  // a scene load replaces the manager
  message.GetUInt();
  CBaseObject* read = o;
  message.GetObject(read);
  EXPECT_EQ(read, nullptr);
  delete next;
  gObjectManager = Manager;
  CObjectRegistry::MakeCurrent(&Manager->Registry);
}

}  // namespace
