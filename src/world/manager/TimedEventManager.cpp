/*
 * Holds delayed script calls and events until their time comes. Insert files waiting ticks in
 * Ticks by due time, so TakeDueTicks can cut the due ones off the front into Due; the object
 * manager fires them from there and ends with DeleteDueTicks. Both arrays own their ticks through
 * plain pointers, and a move from one to the other moves the duty to delete. Scripts may add or
 * remove ticks while Due is being fired.
 */
#include "world/manager/TimedEventManager.h"

#include <cstring>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"

CTimedEventManager gTimedEventManager;

namespace {

// Whether the tick targets the object or carries it in one of its cells.
bool RefersTo(const sTimedScriptEvent& tick, const CBaseObject* object) {
  return tick.target == object || tick.object.GetObject() == object ||
         tick.source.GetObject() == object;
}

// A null script matches every delayed call of the object; otherwise the texts must be equal.
bool IsDelayedCallOf(const sTimedScriptEvent& tick, const CBaseObject* object,
                     const char* script) {
  if (tick.target != object || tick.event.code != gEventLuaCall || tick.event.word != 0)
    return false;
  return !script || tick.script == script;
}

// Deletes the waiting ticks that match and neutralises the due ticks that do.
template <class Match>
void DropTicks(Dynarray<sTimedScriptEvent*>& ticks, Dynarray<sTimedScriptEvent*>& due,
               Match matches) {
  // Closes the gaps in place and keeps the order: of A, B, C with B matching, C moves to index 1
  // and the count becomes 2.
  int kept = 0;
  for (int i = 0; i < ticks.count; ++i) {
    if (matches(*ticks[i])) {
      delete ticks[i];
    } else {
      ticks[kept++] = ticks[i];
    }
  }
  ticks.count = kept;
  // The firing loop may be inside one of these ticks right now, so they are only blanked; the loop
  // skips them and DeleteDueTicks frees them.
  for (sTimedScriptEvent* tick : due) {
    if (matches(*tick)) tick->event = eventtype{gEventNone, 0};
  }
}

const char* CellObjectName(const sEValue& cell) {
  const CBaseObject* object = cell.GetObject();
  return object ? object->Name : "(-)";
}

}  // namespace

CTimedEventManager::~CTimedEventManager() {
  RemoveFirst(Ticks.count);
  DeleteDueTicks();
}

void CTimedEventManager::Insert(sTimedScriptEvent* tick) {
  // After every tick due at the same time or earlier: equal times fire in the order added.
  int low = 0, high = Ticks.count;
  // With ticks due at 1, 3, 3, 5 and a new one at 3, the search ends at index 3, between the
  // second 3 and the 5.
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (Ticks[middle]->due <= tick->due) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // Added only to make room at the end; the shift below then moves the later ticks up and frees
  // index low.
  Ticks.Add(tick);
  for (int i = Ticks.count - 1; i > low; --i) Ticks[i] = Ticks[i - 1];
  Ticks[low] = tick;
}

void CTimedEventManager::AddDelayedCall(CBaseObject* object, const CGameTime& due,
                                        const char* script, int32_t repeat, float period) {
  if (!script) return;
  auto* tick = new sTimedScriptEvent(script);
  tick->target = object;
  tick->due = due;
  tick->repeat = repeat;
  // A period of 0 means the call's own delay: one due 2.5 after FrameTime repeats every 2.5. The
  // firing loop adds the period to the old due time, not to the current time, so late frames do
  // not make repeats drift.
  tick->period = period != 0 ? period : float(due.TimeDifference(FrameTime));
  if (object) {
    tick->source = sEValue::FromObject(object, nullptr);
    tick->object = sEValue::FromObject(object, nullptr);
  }
  Insert(tick);
}

void CTimedEventManager::AddEvent(CBaseObject* target, const CGameTime& due,
                                  const eventtype& event, const sEValue& source,
                                  const sEValue& objectValue, int32_t repeat, float period) {
  // The firing loop would skip such a tick anyway.
  if (IsNoEvent(event)) return;
  auto* tick = new sTimedScriptEvent;
  tick->target = target;
  tick->due = due;
  tick->event = event;
  tick->source = source;
  tick->object = objectValue;
  tick->repeat = repeat;
  tick->period = period;
  Insert(tick);
}

// Leaves Due alone, so a script may ask for it while ticks are being fired.
void CTimedEventManager::Clear() { RemoveFirst(Ticks.count); }

bool CTimedEventManager::ClearUnlessKept(bool keep) {
  if (!keep) Clear();
  return true;
}

void CTimedEventManager::RemoveFirst(int n) {
  if (n <= 0) return;
  if (n > Ticks.count) n = Ticks.count;
  for (int i = 0; i < n; ++i) delete Ticks[i];
  for (int i = n; i < Ticks.count; ++i) Ticks[i - n] = Ticks[i];
  Ticks.count -= n;
}

// A "none" event stands for all events. Ticks that merely carry the object as source or object go
// too, even when their target is another one.
void CTimedEventManager::RemoveObjectTicks(const CBaseObject* object, const eventtype& event) {
  if (!object) return;
  const bool allEvents = IsNoEvent(event);
  DropTicks(Ticks, Due, [&](const sTimedScriptEvent& tick) {
    return RefersTo(tick, object) && (allEvents || tick.event == event);
  });
}

void CTimedEventManager::RemoveObjectCalls(const CBaseObject* object, const char* script) {
  if (!object) return;
  DropTicks(Ticks, Due, [&](const sTimedScriptEvent& tick) {
    return IsDelayedCallOf(tick, object, script);
  });
}

// Keeps only ticks whose objects all move to the next level. Without a manager or a transfer list
// nothing travels, and every waiting tick is deleted.
void CTimedEventManager::PurgeForLevelChange() {
  Dynarray<CBaseObject*> travelling;
  CObjectManager* manager = gObjectManager;
  if (manager && manager->TransferList) {
    for (CBaseObject* object : *manager->TransferList)
      if (object) object->ListMeAndChildren(travelling, true);
  }
  auto travels = [&travelling](const CBaseObject* object) {
    for (CBaseObject* o : travelling)
      if (o == object) return true;
    return false;
  };
  // One object left behind is enough to drop a tick: a travelling target with a source that stays
  // would carry a pointer into the old level.
  auto stays = [&travels](const sTimedScriptEvent& tick) {
    if (!tick.target || !travels(tick.target)) return false;
    if (tick.object.HoldsObject() && !travels(tick.object.object)) return false;
    return !tick.source.HoldsObject() || travels(tick.source.object);
  };
  int kept = 0;
  for (int i = 0; i < Ticks.count; ++i) {
    if (stays(*Ticks[i])) {
      Ticks[kept++] = Ticks[i];
    } else {
      delete Ticks[i];
    }
  }
  Ticks.count = kept;
  CConsole::print(0, "Removing non-switching ticks - %d left", kept);
  // The target needs no null test here, as a tick without one was dropped above.
  for (const sTimedScriptEvent* tick : Ticks) {
    CConsole::print(0, "Tick left: %s:%d (%s, %s, %s)", gEventNames.GetName(tick->event.code),
                    tick->event.word, tick->target->Name, CellObjectName(tick->object),
                    CellObjectName(tick->source));
  }
}

void NotifyObject(const eventtype& event, CBaseObject* object, const sEValue& source,
                  const sEValue& objectValue) {
  if (event.code == gEventNone || !object) return;
  object->OnNotify(event, source, objectValue);
}

// Stops at the first tick not yet due, which relies on the order Insert keeps. The comparison is
// strict: of ticks due at 1, 2 and 4, time 2 takes only the first.
int CTimedEventManager::TakeDueTicks(const CGameTime& time) {
  int n = 0;
  while (n < Ticks.count && Ticks[n]->due < time) ++n;
  for (int i = 0; i < n; ++i) Due.Add(Ticks[i], true);
  // Closes the gap without deleting, unlike RemoveFirst, since Due owns the ticks taken.
  for (int i = n; i < Ticks.count; ++i) Ticks[i - n] = Ticks[i];
  Ticks.count -= n;
  return n;
}

void CTimedEventManager::DeleteDueTicks() {
  for (sTimedScriptEvent* tick : Due) delete tick;
  // ProcessTimedEvents refuses to start while Due has ticks, so a count left standing would stop
  // all further firing.
  Due.count = 0;
}

void CTimedEventManager::SaveLoad(CChunkFile& file) {
  // The smallest "elem" chunk is its 8-byte header.
  constexpr long kSmallestElement = 8;
  file.ItemI32("Slep", &SavedWord);
  if (file.GetMode() == CChunkFile::MODE_WRITE) {
    uint32_t count = uint32_t(Ticks.count);
    file.BeginCountedChunk("Tick", &count);
    for (sTimedScriptEvent* tick : Ticks) {
      file.BeginChunk("elem");
      tick->Serialize(file);
      file.EndChunk("elem");
    }
    file.EndChunk("Tick");
    return;
  }
  uint32_t count = 0;
  file.BeginCountedChunk("Tick", &count);
  // With 80 bytes left at most 10 ticks can follow, so a count of 11 is refused before any memory
  // is taken for it.
  if (count > uint64_t(file.BytesLeft() / kSmallestElement)) {
    CConsole::print(1, "Timed events: a count of %u ticks does not fit the saved chunk; none read",
                    count);
    count = 0;
  }
  const int added = int(count);
  if (added > 0 && Ticks.Grow(added, false, true) >= 0) {
    // Runs from the end so that no pointer is overwritten before it is copied: with 2 ticks
    // waiting and 3 loaded, index 4 takes tick 1, then index 3 takes tick 0.
    for (int i = Ticks.count - 1; i >= added; --i) Ticks[i] = Ticks[i - added];
    // All ticks are made before any is read: an early break then leaves empty ticks, not stale
    // copies of the shifted pointers that would be deleted twice.
    for (int i = 0; i < added; ++i) Ticks[i] = new sTimedScriptEvent;
    for (int i = 0; i < added; ++i) {
      // Past the last chunk a search would find the first "elem" again: the rest stay empty.
      if (file.BytesLeft() < kSmallestElement) break;
      file.BeginChunk("elem");
      if (!file.IsMissing()) Ticks[i]->Serialize(file);
      file.EndChunk("elem");
    }
  }
  file.EndChunk("Tick");
}
