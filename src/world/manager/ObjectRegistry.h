// The live objects of the object manager, for code that holds an object beyond the moment it
// got it (script wrappers, object references, timed events) and must learn that it died.
//
// Entries are keyed by the object, not by its id: ids repeat until the scene reader renumbers
// duplicates, and renumbering changes them. Each registration also gets a life stamp that is
// never handed out again, so a holder that kept (object, stamp) is not fooled by a new object
// built at a dead one's address.
//
// Every call by object or id takes the registry's lock: the main thread registers and renumbers,
// message readers on other threads look ids up. A check of a kept (object, stamp) takes no lock:
// the stamp names the registration's slot in a table of atomics, which any thread may read, so
// the script wrappers and path queries that check liveness on every use pay one compare.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CBaseObject;

class CObjectRegistry {
 public:
  CObjectRegistry();
  ~CObjectRegistry();
  CObjectRegistry(const CObjectRegistry&) = delete;
  CObjectRegistry& operator=(const CObjectRegistry&) = delete;

  // Answers the object's life stamp (never 0). Stamps grow with every registration, so the smaller
  // of two was handed out first.
  uint64_t Register(const CBaseObject* object, uint32_t id);
  void Unregister(const CBaseObject* object);
  void UpdateID(const CBaseObject* object, uint32_t id);

  bool IsAlive(const CBaseObject* object) const;
  // Lock-free: safe on any thread. Inline, as the script wrappers ask it on every call.
  bool IsAlive(const CBaseObject* object, uint64_t stamp) const;
  // 0 when the object is not alive.
  uint64_t GetStamp(const CBaseObject* object) const;
  // The live object of that id registered first, or null; its stamp goes to *stamp when given.
  const CBaseObject* FindByID(uint32_t id, uint64_t* stamp = nullptr) const;
  size_t Count() const;
  // The id the registry knows for a live object; false when it is not alive.
  bool GetID(const CBaseObject* object, uint32_t& id) const;

  // The registry that thread messages resolve object ids through: the current object manager's.
  // Installed by the manager that becomes current; Release forgets it only while it is the
  // current one, so a manager that outlives its successor does not unhook the successor's.
  static void MakeCurrent(CObjectRegistry* registry);
  static void Release(CObjectRegistry* registry);

 private:
  struct sEntry {
    uint32_t id;
    uint64_t stamp;
  };
  // A registration's slot: its stamp (0 when free) and object, written by the registering thread
  // under the lock and read by any thread without it.
  struct sSlot {
    std::atomic<uint64_t> Stamp{0};
    std::atomic<const CBaseObject*> Object{nullptr};
  };
  // A stamp is the registration's sequence number above the slot's index. Slots come in chunks
  // that stay where they are until the registry goes, so a reader never sees one move.
  static constexpr int kSlotBits = 24;
  static constexpr uint64_t kSlotMask = (uint64_t(1) << kSlotBits) - 1;
  static constexpr uint64_t kNoSlot = kSlotMask;  // all slots taken: checked under the lock
  static constexpr int kChunkBits = 12;
  static constexpr size_t kChunkSize = size_t(1) << kChunkBits;
  static constexpr size_t kChunkCount = size_t(kNoSlot >> kChunkBits) + 1;

  void UnindexID(const CBaseObject* object, uint32_t id);
  uint64_t TakeSlot();
  sSlot* FindSlot(uint64_t slot) const;
  uint64_t GetStampLocked(const CBaseObject* object) const;
  bool IsAliveLocked(const CBaseObject* object, uint64_t stamp) const;

  mutable std::mutex Lock;
  std::unordered_map<const CBaseObject*, sEntry> Objects;
  std::unordered_multimap<uint32_t, const CBaseObject*> ByID;
  uint64_t NextStamp = 1;
  std::unique_ptr<std::atomic<sSlot*>[]> Chunks;
  uint64_t SlotsMade = 0;
  std::vector<uint64_t> FreeSlots;
};

inline bool CObjectRegistry::IsAlive(const CBaseObject* object, uint64_t stamp) const {
  const uint64_t slot = stamp & kSlotMask;
  if (stamp == 0 || slot == kNoSlot) return IsAliveLocked(object, stamp);
  // A stamp is never handed out twice, so a slot showing it holds that registration still.
  const sSlot* chunk = Chunks[slot >> kChunkBits].load(std::memory_order_acquire);
  if (!chunk) return false;
  const sSlot& entry = chunk[slot & (kChunkSize - 1)];
  return entry.Stamp.load(std::memory_order_acquire) == stamp &&
         entry.Object.load(std::memory_order_relaxed) == object;
}
