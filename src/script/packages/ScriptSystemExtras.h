// The script-system step that opens the console and math packages, with the functions that
// belong to no package: gcprint in the console's class, getregistry and deleteclone.
#pragma once

struct lua_State;

// In order: the console package, gcprint, the two globals, the math package (its result).
int RegisterConsoleAndMathBindings(lua_State* L);
