// The script-system step that opens the console and math packages, with the functions that
// belong to no package: getregistry and deleteclone.
#pragma once

struct lua_State;

int RegisterConsoleAndMathBindings(lua_State* L);
