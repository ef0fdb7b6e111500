// One waiting piece of timed script work: a delayed script call on an object, or a named event
// with two argument cells, due at a game time. The timed-event manager keeps, fires and deletes
// these records.
#pragma once

#include <cstdint>
#include <string>

#include "core/GlobalTimer.h"
#include "mesh/animation/EventNames.h"
#include "world/objects/EValue.h"

class CBaseObject;
class CChunkFile;

struct sTimedScriptEvent {
  // No target, due at 0, the event "NONE", both cells unset, no repetition, no script.
  sTimedScriptEvent() { event.code = gEventNone; }
  // As above with a copy of the text and the event "LUA-CALL"; without a text the event stays
  // "NONE".
  explicit sTimedScriptEvent(const char* scriptText);

  // Writes or reads, as the file's mode is, the record's items inside the "elem" chunk the
  // manager opens for it. The event travels as its name, so codes need not match between runs;
  // the target and the cells' objects travel as ids, fixed up once the whole game is read.
  void Serialize(CChunkFile& file);

  CBaseObject* target = nullptr;
  int32_t targetWord = 0;  // travels with the target; 0 in every record the engine makes
  CGameTime due;
  eventtype event;
  sEValue source;
  sEValue object;
  int32_t repeat = 0;  // 1: renewed after firing, `period` seconds after its due time
  float period = 0;
  std::string script;  // the text of a delayed call; empty for none
};
