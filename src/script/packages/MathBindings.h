// The math package: CVector2, CVector3 and Vector for scripts, with the other value types
// (Matrix, CBoundingBox, COctElement, COctBox) registered beside them.
#pragma once

#include <cstdint>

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

// A script number truncated toward zero into an int; what lies outside the int's range (or is no
// number) saturates, so no conversion is undefined.
int ScriptTruncate(double value);
// A script number truncated toward zero and kept in 16 bits, wrapping (70000 is 4464).
int16_t ScriptWrap16(double value);
