/*
 * Keeps three views of the live objects in step under the registry's lock: a map from object to id
 * and stamp, an index from id to objects, and the table of atomic slots that the inline liveness
 * check reads without the lock. Register and Unregister change all three, UpdateID only the two
 * that know ids. The message resolver has a second lock and calls into the registry while holding
 * it, so the lock order is resolver first, registry second.
 */
#include "world/manager/ObjectRegistry.h"

#include "core/ThreadMessage.h"
#include "world/objects/BaseObject.h"

namespace {

// Message readers run on threads of their own while the main thread replaces the object manager:
// the current registry is read and swapped under one lock, and a lookup holds it to the end, so
// a registry is never released while a reader is inside it.
class CMessageObjectResolver : public IMessageObjectResolver {
 public:
  uint32_t GetMessageObjectID(const CBaseObject* object) override {
    std::lock_guard<std::mutex> hold(Lock);
    uint32_t id = kNoObjectID;
    if (!Current || !object || !Current->GetID(object, id)) return kNoObjectID;
    return id;
  }
  CBaseObject* FindMessageObject(uint32_t id) override {
    std::lock_guard<std::mutex> hold(Lock);
    return Current ? const_cast<CBaseObject*>(Current->FindByID(id)) : nullptr;
  }
  void Install(CObjectRegistry* registry) {
    std::lock_guard<std::mutex> hold(Lock);
    Current = registry;
  }
  void Release(CObjectRegistry* registry) {
    std::lock_guard<std::mutex> hold(Lock);
    if (Current == registry) Current = nullptr;
  }

 private:
  std::mutex Lock;
  CObjectRegistry* Current = nullptr;
};

// Never destroyed: a reader thread may still ask it while static objects go away at exit.
CMessageObjectResolver& Resolver() {
  static CMessageObjectResolver* resolver = new CMessageObjectResolver;
  return *resolver;
}

}  // namespace

void CObjectRegistry::MakeCurrent(CObjectRegistry* registry) {
  Resolver().Install(registry);
  // Installed first, so a message that resolves through the resolver finds the new registry behind
  // it.
  sThreadMessage::SetObjectResolver(&Resolver());
}

void CObjectRegistry::Release(CObjectRegistry* registry) { Resolver().Release(registry); }

bool CObjectRegistry::GetID(const CBaseObject* object, uint32_t& id) const {
  std::lock_guard<std::mutex> hold(Lock);
  auto found = Objects.find(object);
  if (found == Objects.end()) return false;
  id = found->second.id;
  return true;
}

// Null marks a chunk not made yet, which FindSlot and IsAlive test for. The table has 4096 entries
// for chunks of 4096 slots each.
CObjectRegistry::CObjectRegistry() : Chunks(new std::atomic<sSlot*>[kChunkCount]) {
  for (size_t i = 0; i < kChunkCount; i++) Chunks[i].store(nullptr, std::memory_order_relaxed);
}

CObjectRegistry::~CObjectRegistry() {
  for (size_t i = 0; i < kChunkCount; i++) delete[] Chunks[i].load(std::memory_order_relaxed);
}

// The caller holds Lock. A freed slot is reused before a new one is made; old stamps naming it
// still fail, since the next registration has a higher sequence number.
uint64_t CObjectRegistry::TakeSlot() {
  if (!FreeSlots.empty()) {
    const uint64_t slot = FreeSlots.back();
    FreeSlots.pop_back();
    return slot;
  }
  if (SlotsMade >= kNoSlot) return kNoSlot;
  const uint64_t slot = SlotsMade++;
  std::atomic<sSlot*>& chunk = Chunks[slot >> kChunkBits];
  // The release pairs with the readers' acquire: whoever sees the chunk's pointer also sees its
  // slots with their stamps at 0.
  if (!chunk.load(std::memory_order_relaxed)) chunk.store(new sSlot[kChunkSize], std::memory_order_release);
  return slot;
}

// Slot 5000 is entry 904 of chunk 1. Register and Unregister use the answer unchecked, as they ask
// only for slots that TakeSlot gave out and so has a chunk for.
CObjectRegistry::sSlot* CObjectRegistry::FindSlot(uint64_t slot) const {
  sSlot* chunk = Chunks[slot >> kChunkBits].load(std::memory_order_acquire);
  return chunk ? &chunk[slot & (kChunkSize - 1)] : nullptr;
}

// Registering a live object again changes nothing, its id included, and answers the first stamp.
uint64_t CObjectRegistry::Register(const CBaseObject* object, uint32_t id) {
  std::lock_guard<std::mutex> hold(Lock);
  auto found = Objects.find(object);
  if (found != Objects.end()) return found->second.stamp;
  const uint64_t slot = TakeSlot();
  // The sequence starts at 1, so even slot 0 gives a stamp other than 0: the first registration
  // gets (1 << 24) | 0 = 16777216.
  const uint64_t stamp = (NextStamp++ << kSlotBits) | slot;
  Objects.emplace(object, sEntry{id, stamp});
  ByID.emplace(id, object);
  // Without a slot the stamp lives in the map alone, and IsAlive takes the locked path for it.
  if (slot != kNoSlot) {
    sSlot* entry = FindSlot(slot);
    entry->Object.store(object, std::memory_order_relaxed);
    // Stored after the object and with release, so a reader that matches the stamp also sees the
    // object that belongs to it.
    entry->Stamp.store(stamp, std::memory_order_release);
  }
  return stamp;
}

// The caller holds Lock. Several objects may share the id, so only the pair of this object goes.
void CObjectRegistry::UnindexID(const CBaseObject* object, uint32_t id) {
  auto range = ByID.equal_range(id);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == object) {
      ByID.erase(it);
      return;
    }
  }
}

void CObjectRegistry::Unregister(const CBaseObject* object) {
  std::lock_guard<std::mutex> hold(Lock);
  auto found = Objects.find(object);
  if (found == Objects.end()) return;
  UnindexID(object, found->second.id);
  const uint64_t slot = found->second.stamp & kSlotMask;
  if (slot != kNoSlot) {
    // Clearing the stamp is enough to fail the lock-free check; the old object pointer may stay in
    // the slot until its next use.
    FindSlot(slot)->Stamp.store(0, std::memory_order_release);
    FreeSlots.push_back(slot);
  }
  Objects.erase(found);
}

// The stamp stays as it was, so holders of (object, stamp) do not notice a renumbering.
void CObjectRegistry::UpdateID(const CBaseObject* object, uint32_t id) {
  std::lock_guard<std::mutex> hold(Lock);
  auto found = Objects.find(object);
  if (found == Objects.end() || found->second.id == id) return;
  UnindexID(object, found->second.id);
  found->second.id = id;
  ByID.emplace(id, object);
}

bool CObjectRegistry::IsAlive(const CBaseObject* object) const { return GetStamp(object) != 0; }

bool CObjectRegistry::IsAliveLocked(const CBaseObject* object, uint64_t stamp) const {
  // Without this test a dead object, whose stamp reads as 0, would match a kept stamp of 0 and
  // pass for alive.
  if (stamp == 0) return false;
  std::lock_guard<std::mutex> hold(Lock);
  return GetStampLocked(object) == stamp;
}

// For callers that already hold Lock: the mutex is not recursive, so they cannot go through
// GetStamp.
uint64_t CObjectRegistry::GetStampLocked(const CBaseObject* object) const {
  auto found = Objects.find(object);
  return found == Objects.end() ? 0 : found->second.stamp;
}

uint64_t CObjectRegistry::GetStamp(const CBaseObject* object) const {
  std::lock_guard<std::mutex> hold(Lock);
  return GetStampLocked(object);
}

const CBaseObject* CObjectRegistry::FindByID(uint32_t id, uint64_t* stamp) const {
  std::lock_guard<std::mutex> hold(Lock);
  const CBaseObject* best = nullptr;
  uint64_t bestStamp = 0;
  auto range = ByID.equal_range(id);
  for (auto it = range.first; it != range.second; ++it) {
    // The entry is there for each indexed object, since both maps change together under the lock.
    // The sequence number sits in the high bits and decides: (2 << 24) | 7 beats (3 << 24) | 0
    // despite its higher slot.
    const uint64_t s = Objects.find(it->second)->second.stamp;
    if (!best || s < bestStamp) {
      best = it->second;
      bestStamp = s;
    }
  }
  if (stamp) *stamp = bestStamp;
  return best;
}

size_t CObjectRegistry::Count() const {
  std::lock_guard<std::mutex> hold(Lock);
  return Objects.size();
}
