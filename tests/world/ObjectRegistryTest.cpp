// The registry's liveness check by (object, stamp), which takes no lock: a stamp stays dead when
// its slot and its address are taken again, and a thread that checks while the main thread
// registers and unregisters sees consistent answers (TSan runs this).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "world/manager/ObjectRegistry.h"

namespace {

// Addresses that stand for objects: the registry keys by pointer and never reads the object.
char gPlaces[10000];
const CBaseObject* Place(int i) { return reinterpret_cast<const CBaseObject*>(&gPlaces[i]); }

TEST(ObjectRegistryTest, AStampIsDeadOnceItsSlotAndAddressAreTakenAgain) {
  CObjectRegistry registry;
  const uint64_t first = registry.Register(Place(0), 7);
  EXPECT_TRUE(registry.IsAlive(Place(0), first));
  EXPECT_FALSE(registry.IsAlive(Place(1), first));  // the right stamp on another object
  EXPECT_FALSE(registry.IsAlive(Place(0), 0));
  registry.Unregister(Place(0));
  EXPECT_FALSE(registry.IsAlive(Place(0), first));
  // Same address, same freed slot: a new life.
  const uint64_t second = registry.Register(Place(0), 7);
  EXPECT_GT(second, first);
  EXPECT_FALSE(registry.IsAlive(Place(0), first));
  EXPECT_TRUE(registry.IsAlive(Place(0), second));
  EXPECT_EQ(registry.GetStamp(Place(0)), second);
}

TEST(ObjectRegistryTest, ManyLivesAcrossSlotChunksKeepTheirOrder) {
  CObjectRegistry registry;
  const int kObjects = 9000;  // more than two chunks of slots
  std::vector<uint64_t> old(kObjects);
  for (int i = 0; i < kObjects; ++i) old[i] = registry.Register(Place(i), 3);
  for (int i = 0; i < kObjects; i += 2) registry.Unregister(Place(i));
  std::vector<uint64_t> renewed(kObjects);
  for (int i = 0; i < kObjects; i += 2) renewed[i] = registry.Register(Place(i), 3);
  for (int i = 0; i < kObjects; ++i) {
    const bool even = i % 2 == 0;
    ASSERT_EQ(registry.IsAlive(Place(i), old[i]), !even) << i;
    if (even) {
      ASSERT_TRUE(registry.IsAlive(Place(i), renewed[i])) << i;
    }
  }
  // The first registered of an id is the live one with the smallest stamp.
  uint64_t stamp = 0;
  EXPECT_EQ(registry.FindByID(3, &stamp), Place(1));
  EXPECT_EQ(stamp, old[1]);
  EXPECT_EQ(registry.Count(), size_t(kObjects));
}

TEST(ObjectRegistryTest, AnotherThreadChecksLivesWhileTheyComeAndGo) {
  CObjectRegistry registry;
  const int kObjects = 64;
  std::vector<std::atomic<uint64_t>> stamps(kObjects);
  for (int i = 0; i < kObjects; ++i) stamps[i] = registry.Register(Place(i), i);
  std::atomic<bool> done{false};
  std::atomic<int> checks{0};
  std::thread checker([&] {
    while (!done.load()) {
      for (int i = 0; i < kObjects; ++i) registry.IsAlive(Place(i), stamps[i].load());
      checks.fetch_add(1);
    }
  });
  for (int round = 0; round < 2000; ++round) {
    const int i = round % kObjects;
    registry.Unregister(Place(i));
    stamps[i] = registry.Register(Place(i), i);
  }
  while (checks.load() < 2) std::this_thread::yield();
  done = true;
  checker.join();
  for (int i = 0; i < kObjects; ++i) EXPECT_TRUE(registry.IsAlive(Place(i), stamps[i].load()));
}

}  // namespace
