// 100,000 CVector3 additions from a script, each result a value the script owns that the
// collector frees within the same run of the loop, against a raw C function returning the three
// sums as numbers, in the same run.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "script/LuaSystem.h"
#include "script/packages/ScriptHostHooks.h"

namespace {

const int kAdditions = 100000;

int RawAdd3(lua_State* L) {
  for (int i = 1; i <= 3; i++) lua_pushnumber(L, lua_tonumber(L, i) + lua_tonumber(L, i + 3));
  return 3;
}

struct sMathBed {
  int loop = -1;
  explicit sMathBed(const char* body) {
    InstallScriptHostHooks();
    gLua.Start(1);
    lua_register(gLua.State, "rawadd3", RawAdd3);
    const std::string code =
        "return function()"
        " local a, b = CVector3:instance(1, 2, 3), CVector3:instance(4, 5, 6)"
        " local ax, ay, az, bx, by, bz = 1, 2, 3, 4, 5, 6"
        " for i = 1, " + std::to_string(kAdditions) + " do " + body + " end"
        " collectgarbage() end";
    luaL_loadstring(gLua.State, code.c_str());
    lua_call(gLua.State, 0, 1);
    loop = luaL_ref(gLua.State, LUA_REGISTRYINDEX);
  }
  ~sMathBed() {
    gLua.Unref(loop);
    gLua.Close();
  }
  void Run() {
    lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(gLua.State, 0, 0, 0) != 0) lua_pop(gLua.State, 1);
  }
};

void RunAdditions(benchmark::State& state, const char* body) {
  sMathBed bed(body);
  for (auto _ : state) bed.Run();
  state.SetItemsProcessed(state.iterations() * kAdditions);
}

void BM_Vector3AdditionsWithCollection(benchmark::State& state) {
  RunAdditions(state, "local c = a + b");
}
BENCHMARK(BM_Vector3AdditionsWithCollection)->Unit(benchmark::kMillisecond);

void BM_RawAdditionOfThreeNumbers(benchmark::State& state) {
  RunAdditions(state, "local x, y, z = rawadd3(ax, ay, az, bx, by, bz)");
}
BENCHMARK(BM_RawAdditionOfThreeNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
