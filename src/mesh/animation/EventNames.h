// The event-name dictionary: animation events, object notifications and effect triggers are named
// by short texts in data and scripts but compared as small integer codes at run time. Each
// distinct name gets the next code and keeps it for the whole run; names are never removed.
//
// The reserved names are registered first, in a fixed order, so their codes are fixed too and
// each sits in a global that notification handlers compare with. Saved games store names, not
// codes, and intern them again on load. Main thread only.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"

// An event as the engine passes it: a code of the dictionary and a second word (0 in every event
// the engine makes itself).
struct eventtype {
  int32_t code = 0;
  int32_t word = 0;

  friend bool operator==(const eventtype& a, const eventtype& b) {
    return a.code == b.code && a.word == b.word;
  }
  friend bool operator!=(const eventtype& a, const eventtype& b) { return !(a == b); }
};

class CEventNames {
 public:
  // Registers the reserved names and stores their codes in their globals.
  CEventNames();
  CEventNames(const CEventNames&) = delete;
  CEventNames& operator=(const CEventNames&) = delete;

  // The code of the name, added when new. An empty name, or one of blanks only, is 0 and is not
  // counted; the comparison is exact, case and leading blanks included.
  int32_t GetCode(const char* name);
  // Counts one more use of the code's name; code 0 and names with a negative count keep theirs.
  void AddRef(int32_t code);
  // The name of a code; "" for a code the dictionary never gave.
  const char* GetName(int32_t code) const;
  // How often the name of the code was asked for (a new name starts at 2); -1 for an unknown code.
  int32_t GetUseCount(int32_t code) const;
  int32_t GetCount() const { return Offsets.count; }

 private:
  Dynarray<char> Pool;  // every name with its terminating zero, one after the other
  Dynarray<int32_t> Offsets;  // pool offset per code
  Dynarray<int32_t> UseCounts;  // per code
};

extern CEventNames gEventNames;

// The code of a name in the global dictionary.
int32_t GetEventCode(const char* name);

// The codes of the reserved names, in their order of registration (0 to 12).
extern int32_t gEventNone;              // "NONE", also the empty name
extern int32_t gEventDeath;             // "DEATH"
extern int32_t gEventPickup;            // "!PICKUP"
extern int32_t gEventAction;            // "!ACTION"
extern int32_t gEventAttack;            // "!ATTACK"
extern int32_t gEventSfxWeaponShow;     // "!SFX-WEAPON-SHOW"
extern int32_t gEventSfxWeaponHide;     // "!SFX-WEAPON-HIDE"
extern int32_t gEventSfxPhase[4];       // "SFX-PHASE-0" to "SFX-PHASE-3"
extern int32_t gEventDialogAnimEnd;     // "!DLGANIMEND"
extern int32_t gEventLuaCall;           // "LUA-CALL": a delayed script call

// The event with the code of "NONE" and a second word of 0: no event at all.
inline bool IsNoEvent(const eventtype& event) {
  return event.code == gEventNone && event.word == 0;
}
