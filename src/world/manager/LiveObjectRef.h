// A reference to a world object kept beyond the moment it was handed over: the object with its
// life stamp in the current manager's registry, so that a deleted object (or a new one built at
// its address) reads as none.
#pragma once

#include <cstdint>

class CBaseObject;

class CLiveObjectRef {
 public:
  CLiveObjectRef() = default;
  explicit CLiveObjectRef(CBaseObject* object) { Set(object); }

  // Keeps the object with its stamp. An object the registry does not know (no manager, or one
  // never registered) is kept as given: there is nothing to check it against.
  void Set(CBaseObject* object);
  void Clear() {
    Object = nullptr;
    Stamp = 0;
  }
  // The object while it lives, else none.
  CBaseObject* Get() const;
  // The pointer kept, alive or not: only for comparing with an object that is going away.
  const CBaseObject* Kept() const { return Object; }
  bool Is(const CBaseObject* object) const { return object && Object == object; }

 private:
  CBaseObject* Object = nullptr;
  uint64_t Stamp = 0;
};
