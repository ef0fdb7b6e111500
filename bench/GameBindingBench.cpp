// 100,000 reads of the game's paused flag from a script: the method on the game kept in a local
// (found through the class, its argument tested) and the whole gGame:IsGamePaused() (the global
// read through its access table each time), against a raw C function that reads the same flag
// through the same script value, in one run. The goal for the method is at most 1.5 times the
// raw call.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "app/Game.h"
#include "script/BindingRuntime.h"
#include "script/LuaSystem.h"
#include "script/game/GamePackage.h"
#include "script/packages/ScriptHostHooks.h"

namespace {

const int kCalls = 100000;

int RawIsGamePaused(lua_State* L) {
  const sScriptValue* value = ToScriptValue(L, 1);
  if (value && static_cast<const CGame*>(value->Pointer)->Paused) {
    lua_pushnumber(L, 1);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

struct sGameBed {
  int loop = -1;
  explicit sGameBed(const char* body) {
    gGamePackageHooks.Game = &gGame;
    gGamePackageHooks.OpenApplicationBindings = OpenApplicationBindings;
    InstallScriptHostHooks();
    gLua.Start(1);
    lua_register(gLua.State, "rawpaused", RawIsGamePaused);
    const std::string code = "return function() local g = gGame for i = 1, " +
                             std::to_string(kCalls) + " do local paused = " + body + " end end";
    luaL_loadstring(gLua.State, code.c_str());
    lua_call(gLua.State, 0, 1);
    loop = luaL_ref(gLua.State, LUA_REGISTRYINDEX);
  }
  ~sGameBed() {
    gLua.Unref(loop);
    gLua.Close();
    gGamePackageHooks = sGamePackageHooks();
  }
  void Run() {
    lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(gLua.State, 0, 0, 0) != 0) lua_pop(gLua.State, 1);
  }
};

void RunCalls(benchmark::State& state, const char* body) {
  sGameBed bed(body);
  for (auto _ : state) bed.Run();
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_ScriptIsGamePaused(benchmark::State& state) { RunCalls(state, "g:IsGamePaused()"); }
BENCHMARK(BM_ScriptIsGamePaused)->Unit(benchmark::kMillisecond);

void BM_ScriptGlobalIsGamePaused(benchmark::State& state) {
  RunCalls(state, "gGame:IsGamePaused()");
}
BENCHMARK(BM_ScriptGlobalIsGamePaused)->Unit(benchmark::kMillisecond);

void BM_RawIsGamePaused(benchmark::State& state) { RunCalls(state, "rawpaused(g)"); }
BENCHMARK(BM_RawIsGamePaused)->Unit(benchmark::kMillisecond);

}  // namespace
