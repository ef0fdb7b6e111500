// The least of the binding runtime that the host needs to hand engine objects to scripts: user
// types with a class table and an optional base, user values that carry a pointer and a tag, and
// the mate tables where scripts keep fields of their own on engine objects.
//
// A class table is the global of the class's name and the metatable of its user values. Reading
// a field of a user value looks in the value's mate table first, then in the class table and its
// bases, so one object can be given methods of its own. Mate tables are held per pointer and tag
// until the engine object dies (RemoveMate), not per script value: a field stored on an object
// outlives every script value that showed it. The binding packages build on the same tables.
#pragma once

struct lua_State;

// What a user value carries. The pointer is cleared when the engine object dies.
struct sScriptValue {
  void* Pointer;
  int Tag;
};

// The runtime's registry tables; a repeated call changes nothing.
void OpenBindingRuntime(lua_State* L);
// Registers a user type and its class table (a global table of that name is adopted as it is)
// and returns its tag. A base (null or "" for none) is linked when the class has none yet, and is
// registered itself when unknown. Registering a known type again returns its tag.
int RegisterScriptType(lua_State* L, const char* name, const char* base);
// The tag of a registered type, 0 when none.
int FindScriptTag(lua_State* L, const char* name);
// Pushes the pointer as a user value of the named type (registered on first use); nil for a null
// pointer. The same pointer and tag give the same script value while scripts hold it.
void PushScriptObject(lua_State* L, void* object, const char* typeName);
void PushScriptObjectWithTag(lua_State* L, void* object, int tag);
// The user value at the index, or null for any other value.
sScriptValue* ToScriptValue(lua_State* L, int index);
// The engine object died: its mate table under the tag goes, and a script value still showing it
// under that tag no longer carries the pointer.
void ForgetScriptObject(lua_State* L, const void* object, int tag);
