// The delayed object events: script texts and notifications due at a game time. So far what
// objects and the object manager need; the event records, their timing and saving come with the
// timed events.
#pragma once

#include <cstdint>

class CBaseObject;

class CTimedEventManager {
 public:
  virtual ~CTimedEventManager() = default;
  virtual void RemoveAllEvents() {}
  // Drops the pending events of the object.
  virtual void RemoveObjectEvents(const CBaseObject* object) {}
  // Replaces an object id in the pending events' targets and object-like value cells.
  virtual void ReplaceReference(uint32_t oldID, uint32_t newID) {}
};

extern CTimedEventManager gTimedEventManager;
