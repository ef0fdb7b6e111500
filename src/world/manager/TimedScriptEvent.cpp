/*
 * Builds a delayed-call record from its text and carries a record through a chunk file, with one
 * item order for writing and reading.
 */
#include "world/manager/TimedScriptEvent.h"

#include "core/ChunkFile.h"

sTimedScriptEvent::sTimedScriptEvent(const char* scriptText) {
  if (scriptText) script = scriptText;
  event.code = script.empty() ? gEventNone : gEventLuaCall;
}

void sTimedScriptEvent::Serialize(CChunkFile& file) {
  file.ItemObjectRefPair("SObj", &target, &targetWord);
  file.ItemI64("Time", &due.Value);
  file.ItemDictString("Evnt", &event.code);
  file.ItemI32("Evn2", &event.word);
  if (file.GetMode() == CChunkFile::MODE_WRITE) {
    char* text = script.empty() ? nullptr : const_cast<char*>(script.c_str());
    file.ItemOwnedString("Scri", &text);
  } else {
    char* text = nullptr;
    file.ItemOwnedString("Scri", &text);
    // A missing item leaves the script as it was, while an item found without text empties it; the
    // temporary buffer belongs to this function.
    if (file.ItemFound()) script = text ? text : "";
    delete[] text;
  }
  file.ItemEValue("Sour", &source);
  file.ItemEValue("Obje", &object);
  // Both items are "Para": read in file order, as the one at the current position comes first.
  file.ItemI32("Para", &repeat);
  file.ItemFloat("Para", &period);
}
