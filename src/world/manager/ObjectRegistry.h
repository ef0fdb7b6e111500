// The live objects of the object manager, for code that holds an object beyond the moment it
// got it (script wrappers, object references, timed events) and must learn that it died.
//
// Entries are keyed by the object, not by its id: ids repeat until the scene reader renumbers
// duplicates, and renumbering changes them. Each registration also gets a life stamp that is
// never handed out again, so a holder that kept (object, stamp) is not fooled by a new object
// built at a dead one's address.
//
// Every call takes the registry's lock: the main thread registers and renumbers, message readers
// on other threads look ids up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

class CBaseObject;

class CObjectRegistry {
 public:
  // Answers the object's life stamp (never 0).
  uint64_t Register(const CBaseObject* object, uint32_t id);
  void Unregister(const CBaseObject* object);
  void UpdateID(const CBaseObject* object, uint32_t id);

  bool IsAlive(const CBaseObject* object) const;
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
  void UnindexID(const CBaseObject* object, uint32_t id);

  mutable std::mutex Lock;
  std::unordered_map<const CBaseObject*, sEntry> Objects;
  std::unordered_multimap<uint32_t, const CBaseObject*> ByID;
  uint64_t NextStamp = 1;
};
