// The clone registry: which engine values the scripts own, and under which tag each was handed
// out. It lives in a second script state so that collecting the main state runs no code in it:
// a collected value's object is deleted there by its class's deleter.
#pragma once

struct lua_State;

extern lua_State* gCloneState;

// Records the object under the tag (opening the clone state on first use) and returns it. An
// address has one entry: registering it again replaces the tag.
void* RegisterClone(lua_State* L, void* object, int tag);
// The collection event of every user value of a bound class: deletes the object when the
// registry holds it under exactly the value's tag (script/BindingRuntime.cpp).
int CollectClone(lua_State* L);
// Drops the object's entry whatever its tag, so nothing deletes it later; false when it had none.
bool ForgetClone(const void* object);
// The tag the object is registered under, 0 when none.
int FindClone(const void* object);
void CloseCloneRegistry();
