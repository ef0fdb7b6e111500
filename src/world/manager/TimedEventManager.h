// The delayed object events: script calls and named events due at a later game time, kept as
// ticks in one list sorted by due time. Each frame the object manager moves the due ticks to the
// due list and fires them (CObjectManager::ProcessTimedEvents); ticks renew themselves by a
// repeat flag and a period. Ticks of a deleted object go with it; at a level change only the
// ticks of objects that travel to the next level stay.
//
// Ticks hold their objects by pointer: an object's deletion removes every tick that refers to it
// (and neutralises those being fired), so no tick outlives its object. Main thread only.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "world/manager/TimedScriptEvent.h"

class CBaseObject;
class CChunkFile;

class CTimedEventManager {
 public:
  CTimedEventManager() = default;
  virtual ~CTimedEventManager();
  CTimedEventManager(const CTimedEventManager&) = delete;
  CTimedEventManager& operator=(const CTimedEventManager&) = delete;

  // A delayed script call of the object. Nothing without a text; an empty text is kept as none
  // with the event "NONE". A period of 0 becomes the time from the current frame to the due time.
  void AddDelayedCall(CBaseObject* object, const CGameTime& due, const char* script,
                      int32_t repeat, float period);
  // A named event; nothing for the event "NONE".
  void AddEvent(CBaseObject* target, const CGameTime& due, const eventtype& event,
                const sEValue& source, const sEValue& objectValue, int32_t repeat, float period);
  // Deletes every waiting tick; the due list is left alone.
  void Clear();
  bool ClearUnlessKept(bool keep);
  void RemoveFirst(int n);
  // The object is being deleted: waiting ticks that target it or carry it in a cell are deleted
  // (only those of the event, unless the event is "NONE"); such ticks being fired are
  // neutralised.
  virtual void RemoveObjectTicks(const CBaseObject* object, const eventtype& event);
  // Cancels the object's delayed calls: all of them for a null text, else those with exactly
  // that text. Named events stay.
  void RemoveObjectCalls(const CBaseObject* object, const char* script);
  // Keeps only the ticks whose target and carried objects all go to the next level (the object
  // manager's transfer list and their descendants), and lists them on the console.
  void PurgeForLevelChange();
  // The saved game's "SCRT" content, written or read as the file's mode is: "Slep" and the
  // counted chunk "Tick" of one "elem" per tick, in list order. Reading expects an empty list
  // and puts the saved ticks at its front, in their saved order; a count larger than the
  // "elem" chunks the payload could hold is refused.
  void SaveLoad(CChunkFile& file);
  // Ticks hold their objects, not ids: an id change reaches them through the object.
  void ReplaceReference(uint32_t oldID, uint32_t newID) {}

  // The current frame's game time, from which delayed calls without a period take theirs.
  void SetFrameTime(const CGameTime& t) { FrameTime = t; }
  const CGameTime& GetFrameTime() const { return FrameTime; }

  // The frame's firing: the leading ticks due strictly before the time move, in order, to the end
  // of the due list. Answers how many moved.
  int TakeDueTicks(const CGameTime& time);
  // Deletes the fired ticks and empties the due list (its capacity stays).
  void DeleteDueTicks();

  Dynarray<sTimedScriptEvent*> Ticks;  // owned, sorted by due time, equal times in order added
  Dynarray<sTimedScriptEvent*> Due;    // owned while being fired; empty between frames
  int32_t SavedWord = 0;  // kept with saved games; nothing else reads it

 private:
  void Insert(sTimedScriptEvent* tick);

  CGameTime FrameTime;
};

extern CTimedEventManager gTimedEventManager;

// Delivers a named event to the object at once: its OnNotify with the two cells. Nothing for the
// code of "NONE" or no object.
void NotifyObject(const eventtype& event, CBaseObject* object, const sEValue& source,
                  const sEValue& objectValue);
