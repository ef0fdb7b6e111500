// The user-interface package from a script, in one run with its baselines: 100,000 calls of a
// bound element member (a text's SetAlignment, and the element's SetPosition reached through the
// text's bases; each found through the class, its arguments tested) against a raw C function
// doing the same work through the same script value; and 10,000 elements
// made with "new" and freed with "delete" against the same elements allocated and freed in C++.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "script/BindingRuntime.h"
#include "script/LuaSystem.h"
#include "script/packages/ScriptHostHooks.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceText.h"

namespace {

const int kCalls = 100000;
const int kElements = 10000;

int RawSetAlignment(lua_State* L) {
  const sScriptValue* value = ToScriptValue(L, 1);
  if (value && value->Pointer) {
    static_cast<CLEUserInterfaceText*>(value->Pointer)
        ->SetAlignment(static_cast<int>(lua_tointeger(L, 2)), static_cast<int>(lua_tointeger(L, 3)));
  }
  return 0;
}

int RawSetPosition(lua_State* L) {
  const sScriptValue* value = ToScriptValue(L, 1);
  if (value && value->Pointer) {
    static_cast<CLEUserInterfaceText*>(value->Pointer)
        ->SetPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
  }
  return 0;
}

struct sInterfaceBed {
  int loop = -1;
  explicit sInterfaceBed(const std::string& body, int count) {
    InstallScriptHostHooks();
    gLua.Start(1);
    lua_register(gLua.State, "rawalign", RawSetAlignment);
    lua_register(gLua.State, "rawposition", RawSetPosition);
    const std::string code = "local t = CLEUserInterfaceText:new('bench')"
                             " return function() for i = 1, " +
                             std::to_string(count) + " do " + body + " end end";
    luaL_loadstring(gLua.State, code.c_str());
    lua_call(gLua.State, 0, 1);
    loop = luaL_ref(gLua.State, LUA_REGISTRYINDEX);
  }
  ~sInterfaceBed() {
    gLua.Unref(loop);
    gLua.Close();
  }
  void Run() {
    lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(gLua.State, 0, 0, 0) != 0) lua_pop(gLua.State, 1);
  }
};

void RunScript(benchmark::State& state, const char* body, int count) {
  sInterfaceBed bed(body, count);
  for (auto _ : state) bed.Run();
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_ScriptElementMember(benchmark::State& state) {
  RunScript(state, "t:SetAlignment(1, 2)", kCalls);
}
BENCHMARK(BM_ScriptElementMember)->Unit(benchmark::kMillisecond);

void BM_RawElementMember(benchmark::State& state) {
  RunScript(state, "rawalign(t, 1, 2)", kCalls);
}
BENCHMARK(BM_RawElementMember)->Unit(benchmark::kMillisecond);

void BM_ScriptElementSetPosition(benchmark::State& state) {
  RunScript(state, "t:SetPosition(i, 2)", kCalls);
}
BENCHMARK(BM_ScriptElementSetPosition)->Unit(benchmark::kMillisecond);

void BM_RawElementSetPosition(benchmark::State& state) {
  RunScript(state, "rawposition(t, i, 2)", kCalls);
}
BENCHMARK(BM_RawElementSetPosition)->Unit(benchmark::kMillisecond);

void BM_ScriptNewAndDeleteElement(benchmark::State& state) {
  RunScript(state, "local e = CLEUserInterfaceElement:new() e:delete()", kElements);
}
BENCHMARK(BM_ScriptNewAndDeleteElement)->Unit(benchmark::kMillisecond);

void BM_NativeNewAndDeleteElement(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kElements; ++i) {
      auto* element = new CLEUserInterfaceElement;
      benchmark::DoNotOptimize(element);
      delete element;
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_NativeNewAndDeleteElement)->Unit(benchmark::kMillisecond);

}  // namespace
