// The user-interface package: the interface's classes with their script bases, the Unicode
// helper's members and the key, blend, texture, alignment and easing constants.
#pragma once

struct lua_State;

// Opens the package; returns 1.
int OpenUserInterfaceBindings(lua_State* L);
// Sets the package's 158 constants and 21 class tables to nil, in the order they were
// registered; the user types stay. Nothing calls it: the host closes the whole state instead.
void CloseUserInterfaceBindings(lua_State* L);
