#include "script/packages/BitLibrary.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>

namespace {

// The argument as a 32-bit integer: truncated toward zero to 64 bits, then its low 32 bits. A
// magnitude of 2^63 or more, an infinity and NaN become 0.
int32_t Argument(lua_State* L, int index) {
  const double value = luaL_checknumber(L, index);
  if (!(std::fabs(value) < 9223372036854775808.0)) return 0;
  return int32_t(uint32_t(uint64_t(int64_t(value))));
}

int PushSigned(lua_State* L, int32_t value) {
  lua_pushnumber(L, value);
  return 1;
}

int PushUnsigned(lua_State* L, uint32_t value) {
  lua_pushnumber(L, value);
  return 1;
}

int Bnot(lua_State* L) { return PushSigned(L, ~Argument(L, 1)); }

// The remainder has the sign of the dividend. Zero and the one quotient a 32-bit integer cannot
// hold have no remainder to give: they are script errors, never a trap.
int Imod(lua_State* L) {
  const int32_t b = Argument(L, 2);
  const int32_t a = Argument(L, 1);
  if (b == 0) return luaL_error(L, "imod: division by zero");
  if (b == -1 && a == INT32_MIN) return luaL_error(L, "imod: quotient out of range");
  return PushSigned(L, a % b);
}

template <typename Op>
int Fold(lua_State* L, Op op) {
  uint32_t result = uint32_t(Argument(L, 1));
  const int count = lua_gettop(L);
  for (int i = 2; i <= count; i++) result = op(result, uint32_t(Argument(L, i)));
  return PushSigned(L, int32_t(result));
}

int Band(lua_State* L) { return Fold(L, [](uint32_t a, uint32_t b) { return a & b; }); }
int Bor(lua_State* L) { return Fold(L, [](uint32_t a, uint32_t b) { return a | b; }); }
int Bxor(lua_State* L) { return Fold(L, [](uint32_t a, uint32_t b) { return a ^ b; }); }

int Lshift(lua_State* L) {
  const unsigned n = unsigned(Argument(L, 2)) & 31;
  const uint32_t a = uint32_t(Argument(L, 1));
  return PushSigned(L, int32_t(a << n));
}

int Rshift(lua_State* L) {
  const unsigned n = unsigned(Argument(L, 2)) & 31;
  const uint32_t a = uint32_t(Argument(L, 1));
  return PushUnsigned(L, a >> n);
}

int Arshift(lua_State* L) {
  const unsigned n = unsigned(Argument(L, 2)) & 31;
  const int32_t a = Argument(L, 1);
  return PushSigned(L, a >> n);
}

int Bchg(lua_State* L) {
  const uint32_t a = uint32_t(Argument(L, 1));
  const uint32_t b = uint32_t(Argument(L, 2));
  const uint32_t mask = uint32_t(Argument(L, 3));
  return PushUnsigned(L, (a & ~mask) | b);
}

const luaL_Reg kBitFunctions[] = {
    {"bnot", Bnot},     {"imod", Imod},     {"band", Band},
    {"bor", Bor},       {"bxor", Bxor},     {"lshift", Lshift},
    {"rshift", Rshift}, {"arshift", Arshift}, {"bchg", Bchg},
    {nullptr, nullptr},
};

}  // namespace

void OpenBitLibrary(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  luaL_register(L, nullptr, kBitFunctions);
  lua_pop(L, 1);
}
