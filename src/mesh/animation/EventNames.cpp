/*
 * Turns event names into small integer codes by a linear search through one character pool,
 * appending a name the first time it is seen. A code is the index into both Offsets and UseCounts,
 * so the two arrays must grow together. The global dictionary fills the reserved-name globals
 * while it is constructed, and GetEventCode goes through that same object.
 */
#include "mesh/animation/EventNames.h"

#include <cstring>

// Zero-initialised before any constructor runs; the dictionary's constructor fills them.
int32_t gEventNone;
int32_t gEventDeath;
int32_t gEventPickup;
int32_t gEventAction;
int32_t gEventAttack;
int32_t gEventSfxWeaponShow;
int32_t gEventSfxWeaponHide;
int32_t gEventSfxPhase[4];
int32_t gEventDialogAnimEnd;
int32_t gEventLuaCall;

CEventNames gEventNames;

namespace {

bool IsBlank(const char* name) {
  for (; *name; ++name)
    if (*name != ' ') return false;
  return true;
}

}  // namespace

CEventNames::CEventNames() {
  struct sReserved {
    const char* name;
    int32_t* code;
  };
  // Table order decides the codes. "NONE" has to come first, because GetCode answers a literal 0
  // for blank names.
  const sReserved reserved[] = {
      {"NONE", &gEventNone},
      {"DEATH", &gEventDeath},
      {"!PICKUP", &gEventPickup},
      {"!ACTION", &gEventAction},
      {"!ATTACK", &gEventAttack},
      {"!SFX-WEAPON-SHOW", &gEventSfxWeaponShow},
      {"!SFX-WEAPON-HIDE", &gEventSfxWeaponHide},
      {"SFX-PHASE-0", &gEventSfxPhase[0]},
      {"SFX-PHASE-1", &gEventSfxPhase[1]},
      {"SFX-PHASE-2", &gEventSfxPhase[2]},
      {"SFX-PHASE-3", &gEventSfxPhase[3]},
      {"!DLGANIMEND", &gEventDialogAnimEnd},
      {"LUA-CALL", &gEventLuaCall},
  };
  for (const sReserved& entry : reserved) *entry.code = GetCode(entry.name);
}

int32_t CEventNames::GetCode(const char* name) {
  if (!name || IsBlank(name)) return 0;
  int32_t code = -1;
  for (int32_t i = 0; i < Offsets.count; ++i) {
    if (std::strcmp(Pool.data + Offsets[i], name) == 0) {
      code = i;
      break;
    }
  }
  if (code < 0) {
    const int length = int(std::strlen(name)) + 1;
    // The new text starts at the old count: "NONE" takes bytes 0 to 4, so "DEATH" starts at 5.
    // Offsets, unlike pointers, stay right if the pool's storage moves.
    const int offset = Pool.count;
    Pool.Grow(length, false, true);
    std::memcpy(Pool.data + offset, name, size_t(length));
    code = Offsets.count;
    Offsets.Add(offset, true);
    UseCounts.Add(1, true);
  }
  // A new name already holds 1 from the Add above, hence its 2 after this; code 0 keeps its 1.
  if (code != 0 && UseCounts[code] >= 0) UseCounts[code]++;
  return code;
}

void CEventNames::AddRef(int32_t code) {
  if (code > 0 && code < UseCounts.count && UseCounts[code] >= 0) UseCounts[code]++;
}

const char* CEventNames::GetName(int32_t code) const {
  if (code < 0 || code >= Offsets.count) return "";
  return Pool.data + Offsets[code];
}

int32_t CEventNames::GetUseCount(int32_t code) const {
  if (code < 0 || code >= UseCounts.count) return -1;
  return UseCounts[code];
}

int32_t GetEventCode(const char* name) { return gEventNames.GetCode(name); }
