// An object's script event through the host (the object pushed under its script class, the
// method found in its own fields, a protected call) against a raw protected call of the same Lua
// function with the same self, in the same run. Both report the Lua state's allocations per call,
// which must be zero once warm.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "script/LuaSystem.h"
#include "world/BaseObject.h"

namespace {

class CBenchScriptObject : public CBaseObject {
 public:
  void Draw(int) override {}
};

// The host started with one object held by a script, whose own method counts the calls.
struct sScriptBed {
  CBenchScriptObject object;
  int method = -1;
  int self = -1;

  sScriptBed() {
    object.LUA_class = "Ferry";
    gLua.Start(1);
    gLua.DoString("Ferry = {}");
    gLua.PushObject(&object, "Ferry", false);
    lua_setglobal(gLua.State, "ferry");
    gLua.DoString("ferry.Tick = function(self) self.ticks = (self.ticks or 0) + 1 end");
    method = gLua.RefGlobal("ferry");
    lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, method);
    lua_pushvalue(gLua.State, -1);
    self = luaL_ref(gLua.State, LUA_REGISTRYINDEX);
    lua_getfield(gLua.State, -1, "Tick");
    gLua.Unref(method);
    method = luaL_ref(gLua.State, LUA_REGISTRYINDEX);
    lua_pop(gLua.State, 1);
  }
  ~sScriptBed() {
    gLua.Unref(method);
    gLua.Unref(self);
    gLua.Close();
  }
};

void ReportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["lua_allocs_per_call"] =
      double(gLua.GetAllocationCount() - before) / double(state.iterations());
}

void BM_HostCallMethod(benchmark::State& state) {
  sScriptBed bed;
  for (int i = 0; i < 100; i++) gLua.CallMethod(&bed.object, "Tick");
  const uint64_t before = gLua.GetAllocationCount();
  for (auto _ : state) gLua.CallMethod(&bed.object, "Tick");
  ReportAllocations(state, before);
}
BENCHMARK(BM_HostCallMethod);

void BM_RawProtectedCall(benchmark::State& state) {
  sScriptBed bed;
  lua_State* L = gLua.State;
  const uint64_t before = gLua.GetAllocationCount();
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, bed.method);
    lua_rawgeti(L, LUA_REGISTRYINDEX, bed.self);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_RawProtectedCall);

}  // namespace
