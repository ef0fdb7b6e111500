/*
 * Builds, compares and scales game times for scripts, with range checks on the tick count. Results
 * computed as doubles pass through ToTicks, integer sums and differences through CheckRange. Both
 * fail through luaL_error, which does not return, so callers use the result unchecked. The script
 * constructors share NewTime and differ in ownership and error text.
 */
#include "script/game/GameTimeBindings.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>

#include "script/BindingRuntime.h"

namespace {

const double kTickLimit = 9223372036854775808.0;  // 2^63: the first value outside int64_t

int64_t ToTicks(lua_State* L, double ticks) {
  // The limits are uneven because -2^63 fits in int64_t and 2^63 does not. NaN needs its own test:
  // it fails both comparisons, and converting it would be undefined.
  if (std::isnan(ticks) || ticks >= kTickLimit || ticks < -kTickLimit)
    luaL_error(L, "game time out of range");
  return int64_t(ticks);
}

void CheckRange(lua_State* L, bool overflowed) {
  if (overflowed) luaL_error(L, "game time out of range");
}

double Frequency() { return CGlobalTimer::GetFrequency(); }

int64_t Sum(lua_State* L, int64_t a, int64_t b) {
  int64_t r;
  CheckRange(L, __builtin_add_overflow(a, b, &r));
  return r;
}

int64_t Difference(lua_State* L, int64_t a, int64_t b) {
  int64_t r;
  CheckRange(L, __builtin_sub_overflow(a, b, &r));
  return r;
}

// Pushes a new time the script owns or not.
int PushNewTime(lua_State* L, const CGameTime& value, bool owned) {
  ScriptPushUserType(L, new CGameTime(value), "CGameTime");
  if (owned) ScriptRegisterGc(L, lua_gettop(L));
  return 1;
}

int NewTime(lua_State* L, bool owned, const char* error) {
  tolua_Error err;
  // Argument 1 is the class table; the last form takes nothing or seconds, the first a time.
  if (tolua_isnoobj(L, 2, &err)) return PushNewTime(L, CGameTime(0), owned);
  if (tolua_isnumber(L, 2, 0, &err) && lua_type(L, 2) != LUA_TNIL && tolua_isnoobj(L, 3, &err))
    return PushNewTime(L, ScriptSecondsToTicks(L, lua_tonumber(L, 2)), owned);
  if (!tolua_isusertype(L, 2, "const CGameTime", 0, &err) || !tolua_isnoobj(L, 3, &err)) {
    ScriptError(L, error, &err);
    return 0;
  }
  const auto* u = static_cast<const CGameTime*>(ScriptToUserType(L, 2, nullptr));
  if (!u) {
    // err may still hold an earlier check's failure, so it is refilled for argument 2.
    err.index = 2;
    err.array = 0;
    err.type = "value";
    ScriptError(L, error, &err);
    return 0;
  }
  return PushNewTime(L, *u, owned);
}

}  // namespace

int64_t ScriptSecondsToTicks(lua_State* L, double seconds) {
  return ToTicks(L, seconds * Frequency());
}

int64_t ScriptFloatSecondsToTicks(lua_State* L, float seconds) {
  // A float holds every whole number only up to 2^24, so 16777217 seconds count as 16777216 here
  // but stay exact in ScriptSecondsToTicks.
  return ToTicks(L, double(seconds) * Frequency());
}

CGameTime ScriptTimeSub(const CGameTime* t, lua_State* L, const CGameTime& u) {
  return Difference(L, t->Value, u.Value);
}

CGameTime ScriptTimeSubSeconds(const CGameTime* t, lua_State* L, float s) {
  return Difference(L, t->Value, ScriptFloatSecondsToTicks(L, s));
}

CGameTime ScriptTimeAdd(const CGameTime* t, lua_State* L, const CGameTime& u) {
  return Sum(L, t->Value, u.Value);
}

CGameTime ScriptTimeAddSeconds(const CGameTime* t, lua_State* L, float s) {
  return Sum(L, t->Value, ScriptFloatSecondsToTicks(L, s));
}

CGameTime ScriptTimeMul(const CGameTime* t, lua_State* L, float k) {
  return ToTicks(L, double(t->Value) * double(k));
}

CGameTime ScriptTimeDiv(const CGameTime* t, lua_State* L, float k) {
  // Also catches -0.0. A NaN divisor gets past this test and is refused by ToTicks.
  if (k == 0.0f) luaL_error(L, "game time divided by zero");
  return ToTicks(L, double(t->Value) / double(k));
}

bool ScriptTimeLess(const CGameTime* t, const CGameTime& u) { return t->Value < u.Value; }

bool ScriptTimeLessSeconds(const CGameTime* t, lua_State* L, float s) {
  // Compares whole ticks: half a tick's worth of seconds truncates to 0, so a time of 0 is not
  // less than it.
  return t->Value < ScriptFloatSecondsToTicks(L, s);
}

void ScriptTimeAdvance(CGameTime* t, lua_State* L, float s) {
  // An overflow raises the error before the store, so t keeps its old value.
  t->Value = ScriptTimeAddSeconds(t, L, s).Value;
}

double ScriptTimeToNumber(const CGameTime* t) { return double(t->Value) / Frequency(); }

void ScriptTimeSet(CGameTime* t, const CGameTime& u) { t->Set(u); }

void ScriptTimeSetSeconds(CGameTime* t, lua_State* L, double s) {
  t->Value = ScriptSecondsToTicks(L, s);
}

void ScriptTimeSetAdd(CGameTime* t, lua_State* L, const CGameTime& u, float s) {
  t->Value = ScriptTimeAddSeconds(&u, L, s).Value;
}

double ScriptTimeDifference(const CGameTime* t, const CGameTime& u) {
  return -ScriptTimeTimeDifference(t, u);
}

double ScriptTimeTimeDifference(const CGameTime* t, const CGameTime& u) {
  int64_t r;
  // Subtracting as integers first keeps small gaps between large times: 2^60 + 1 less 2^60 gives 1
  // tick, where doubles would give 0. Only a difference that overflows int64_t falls back to
  // doubles, so no script error is raised.
  if (!__builtin_sub_overflow(t->Value, u.Value, &r)) return double(r) / Frequency();
  return (double(t->Value) - double(u.Value)) / Frequency();
}

int ScriptTimeNew(lua_State* L) { return NewTime(L, false, "#ferror in function 'new'."); }

int ScriptTimeInstance(lua_State* L) {
  return NewTime(L, true, "#ferror in function 'instance'.");
}
