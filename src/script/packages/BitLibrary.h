// The bit library: nine global functions that treat numbers as 32-bit integers, for the flag
// words scripts keep (object kinds, draw filters, input masks).
#pragma once

struct lua_State;

void OpenBitLibrary(lua_State* L);
