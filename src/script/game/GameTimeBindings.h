// Game time as scripts use it: seconds become ticks through the global timer's frequency, and a
// result a game time cannot hold (a division by zero, seconds beyond the 64-bit tick range)
// raises a script error instead of an undefined conversion.
#pragma once

#include "core/GlobalTimer.h"

struct lua_State;

// Seconds to ticks, truncated toward zero: in double precision, or (the operators, Advance,
// SetAdd and the comparison with seconds) through a single-precision float first.
int64_t ScriptSecondsToTicks(lua_State* L, double seconds);
int64_t ScriptFloatSecondsToTicks(lua_State* L, float seconds);

CGameTime ScriptTimeSub(const CGameTime* t, lua_State* L, const CGameTime& u);
CGameTime ScriptTimeSubSeconds(const CGameTime* t, lua_State* L, float s);
CGameTime ScriptTimeAdd(const CGameTime* t, lua_State* L, const CGameTime& u);
CGameTime ScriptTimeAddSeconds(const CGameTime* t, lua_State* L, float s);
CGameTime ScriptTimeMul(const CGameTime* t, lua_State* L, float k);
CGameTime ScriptTimeDiv(const CGameTime* t, lua_State* L, float k);
bool ScriptTimeLess(const CGameTime* t, const CGameTime& u);
bool ScriptTimeLessSeconds(const CGameTime* t, lua_State* L, float s);
void ScriptTimeAdvance(CGameTime* t, lua_State* L, float s);
double ScriptTimeToNumber(const CGameTime* t);
void ScriptTimeSet(CGameTime* t, const CGameTime& u);
void ScriptTimeSetSeconds(CGameTime* t, lua_State* L, double s);
void ScriptTimeSetAdd(CGameTime* t, lua_State* L, const CGameTime& u, float s);
double ScriptTimeDifference(const CGameTime* t, const CGameTime& u);  // (u - t) in seconds
double ScriptTimeTimeDifference(const CGameTime* t, const CGameTime& u);  // (t - u) in seconds

// "new" and "instance" of CGameTime: no argument or seconds, else a copy of a time.
int ScriptTimeNew(lua_State* L);
int ScriptTimeInstance(lua_State* L);
