// The objects package: the world's classes, the object and template managers, and the numeric
// constants of their members.
#pragma once

struct lua_State;

// Opens the package; returns 1.
int OpenObjectBindings(lua_State* L);
// Removes the package's names from the state's globals; nothing calls it, the host closes the
// whole state instead.
void CloseObjectBindings(lua_State* L);
// The script-system step: the package, then what joins the CBaseObject class afterwards.
int RegisterObjectBindings(lua_State* L);
