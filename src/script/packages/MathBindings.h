// The math package: CVector2, CVector3 and Vector for scripts, with the other value types
// (Matrix, CBoundingBox, COctElement, COctBox) registered beside them.
#pragma once

struct lua_State;

// Opens the package; returns 1.
int OpenMathBindings(lua_State* L);
// Sets the package's class globals to nil; nothing calls it, the host closes the whole state
// instead.
void CloseMathBindings(lua_State* L);

// Pushes a view of `count` consecutive values beginning at `first` (an engine-side triangle or
// vertex array) under the type, so that members reading several values from one argument may
// read that many. Any other user value holds one.
void PushScriptValues(lua_State* L, const void* first, int count, const char* type);
// How many consecutive values the user value at the index holds: 1 unless pushed as above.
int ScriptHeldValues(lua_State* L, int index);
