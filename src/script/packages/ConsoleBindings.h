// The console package: the console's colours as constants, the class CConsole and the global
// gConsole.
#pragma once

struct lua_State;

// Opens the package; returns 1.
int OpenConsoleBindings(lua_State* L);
// Sets the package's globals to nil; nothing calls it, the host closes the whole state instead.
void CloseConsoleBindings(lua_State* L);
