// 100,000 calls of an object's GetPosition (a view, no copy) and of its TeleportV from a script,
// each against a raw C function doing the same engine call with no argument tests, in one run.
// TeleportV logs a line per call: the console stays quiet meanwhile, so the calls are measured and
// not the log.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "QuietConsole.h"
#include "script/BindingRuntime.h"
#include "script/LuaSystem.h"
#include "script/packages/ScriptHostHooks.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

const int kCalls = 100000;

class CBenchObject : public CBaseObject {
 public:
  void Draw(int) override {}
};

CBaseObject* gBenchObject = nullptr;

int RawGetPosition(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<Vector*>(&gBenchObject->GetPosition()));
  return 1;
}

int RawTeleport(lua_State* L) {
  const Vector position(float(lua_tonumber(L, 1)), float(lua_tonumber(L, 2)),
                        float(lua_tonumber(L, 3)), 1);
  gBenchObject->TeleportV(position, Vector(0, 0, 0, 1), 0);
  return 0;
}

struct sObjectBed {
  CObjectManager* saved = gObjectManager;
  CObjectManager manager;
  int loop = -1;
  explicit sObjectBed(const char* body, const char* prologue = "") {
    manager.Init();
    gObjectManager = &manager;
    gBenchObject = new CBenchObject;
    manager.GetScene()->AddChild(gBenchObject);
    InstallScriptHostHooks();
    gLua.Start(1);
    lua_register(gLua.State, "rawposition", RawGetPosition);
    lua_register(gLua.State, "rawteleport", RawTeleport);
    PushScriptObject(gLua.State, gBenchObject, "CBaseObject");
    lua_setglobal(gLua.State, "o");
    const std::string code =
        "return function()"
        " local p, r = Vector:instance(1, 2, 3, 1), Vector:instance(0, 0, 0, 1) " +
        std::string(prologue) + " for i = 1, " + std::to_string(kCalls) + " do " + body + " end end";
    luaL_loadstring(gLua.State, code.c_str());
    lua_call(gLua.State, 0, 1);
    loop = luaL_ref(gLua.State, LUA_REGISTRYINDEX);
  }
  ~sObjectBed() {
    gLua.Unref(loop);
    gLua.Close();
    gObjectManager = saved;
  }
  void Run() {
    lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(gLua.State, 0, 0, 0) != 0) lua_pop(gLua.State, 1);
  }
};

void RunCalls(benchmark::State& state, const char* body, const char* prologue = "") {
  sObjectBed bed(body, prologue);
  CQuietConsole quiet;
  for (auto _ : state) bed.Run();
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_ScriptGetPosition(benchmark::State& state) { RunCalls(state, "local v = o:GetPosition()"); }
BENCHMARK(BM_ScriptGetPosition)->Unit(benchmark::kMillisecond);

// The wrapper alone, fetched once: what finding the method costs is the difference.
void BM_ScriptGetPositionWrapper(benchmark::State& state) {
  RunCalls(state, "local v = f(o)", "local f = o.GetPosition");
}
BENCHMARK(BM_ScriptGetPositionWrapper)->Unit(benchmark::kMillisecond);

void BM_RawGetPosition(benchmark::State& state) { RunCalls(state, "local v = rawposition()"); }
BENCHMARK(BM_RawGetPosition)->Unit(benchmark::kMillisecond);

void BM_ScriptTeleportV(benchmark::State& state) { RunCalls(state, "o:TeleportV(p, r)"); }
BENCHMARK(BM_ScriptTeleportV)->Unit(benchmark::kMillisecond);

void BM_RawTeleport(benchmark::State& state) { RunCalls(state, "rawteleport(1, 2, 3)"); }
BENCHMARK(BM_RawTeleport)->Unit(benchmark::kMillisecond);

}  // namespace
