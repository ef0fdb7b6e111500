// An object's script event through the host (the object pushed under its script class, the
// method found in its own fields, a protected call) against a raw protected call of the same Lua
// function with the same self, in the same run. Both report the Lua state's allocations per call,
// which must be zero once warm.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "core/GlobalTimer.h"
#include "script/LuaSystem.h"
#include "script/packages/ScriptHostHooks.h"
#include "world/objects/BaseObject.h"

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
    InstallScriptHostHooks();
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

// A bound method of a generated package (CGameTime:tonumber, found through the class and checked
// like every wrapper) against a raw C function doing the same conversion, 1000 calls a loop from
// a script; and a value returned by value (a clone, registered and collected) against a bare
// userdata of the same size. The goal for the method is at most 1.5 times the raw call.
namespace {

int RawToNumber(lua_State* L) {
  const auto* value = static_cast<CGameTime**>(lua_touserdata(L, 1));
  lua_pushnumber(L, value ? double((*value)->Value) / CGlobalTimer::GetFrequency() : 0);
  return 1;
}

int RawNewValue(lua_State* L) {
  *static_cast<int64_t*>(lua_newuserdata(L, 24)) = 0;
  return 1;
}

struct sTimeBed {
  int loop = -1;
  sTimeBed(const char* prologue, const char* body) {
    InstallScriptHostHooks();
    gLua.Start(1);
    lua_register(gLua.State, "rawtonumber", RawToNumber);
    lua_register(gLua.State, "rawnew", RawNewValue);
    gLua.DoString("t = CGameTime:instance(1.5)");
    const std::string code = std::string("return function() local t = t ") + prologue +
                             " for i = 1, 1000 do " + body + " end end";
    luaL_loadstring(gLua.State, code.c_str());
    lua_call(gLua.State, 0, 1);
    loop = luaL_ref(gLua.State, LUA_REGISTRYINDEX);
  }
  ~sTimeBed() {
    gLua.Unref(loop);
    gLua.Close();
  }
  void Run() {
    lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(gLua.State, 0, 0, 0) != 0) lua_pop(gLua.State, 1);
  }
};

void RunLoop(benchmark::State& state, const char* body, const char* prologue = "") {
  sTimeBed bed(prologue, body);
  for (auto _ : state) bed.Run();
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_BoundMethodToNumber(benchmark::State& state) { RunLoop(state, "t:tonumber()"); }
BENCHMARK(BM_BoundMethodToNumber);

// The wrapper alone, fetched once: what the look-up through the class costs is the difference.
void BM_BoundWrapperToNumber(benchmark::State& state) {
  RunLoop(state, "f(t)", "local f = t.tonumber");
}
BENCHMARK(BM_BoundWrapperToNumber);

void BM_RawFunctionToNumber(benchmark::State& state) { RunLoop(state, "rawtonumber(t)"); }
BENCHMARK(BM_RawFunctionToNumber);

void BM_CloneAndCollect(benchmark::State& state) {
  RunLoop(state, "local x = t:operator_add(t)");
}
BENCHMARK(BM_CloneAndCollect);

void BM_BareUserdata(benchmark::State& state) { RunLoop(state, "local x = rawnew()"); }
BENCHMARK(BM_BareUserdata);

}  // namespace
