/*
 * Makes a script event; null or empty text gives the none code.
 */
#include "world/TimedScriptEvent.h"

sTimedScriptEvent::sTimedScriptEvent(const char* scriptText) {
  if (scriptText) script = scriptText;
  event.code = script.empty() ? gEventNone : gEventLuaCall;
}
