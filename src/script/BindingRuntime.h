// The binding runtime: the binding library's user types, class tables and argument checks, with a
// thin layer of our own where the engine's scripts expect other behaviour.
//
// What the layer changes:
// - A user value is one per pointer and tag (not one per pointer whose class changes as it is
//   pushed under other types), so an object pushed under two classes shows two sets of fields.
// - Fields a script stores on a user value go to the object's mate table, kept per pointer and
//   tag in "tolua_tbl_mate" until the engine object dies (RemoveMate), not with the script value:
//   a field outlives every script value that showed it, and is read before the class's members.
// - Booleans travel as numbers: a flag argument is false for nil and 0, a flag result is 1 or
//   nil.
// - Values handed to scripts by value are recorded in the clone registry, which deletes them
//   when the script value is collected; a class's "tolua_raw_delete" deletes only what the
//   registry holds under the class's tag.
// - A user value carrying a game object checks with the object manager's registry that the
//   object is alive before a wrapper gets its pointer: a kept reference to a dead object reads
//   as null, so the wrapper raises "invalid 'self'" instead of touching freed memory.
// - A "const" value refuses the setters it inherits from its writable type ("read-only variable
//   ... of a constant value"); the views into a value a script may delete go with it.
// - A wrapper's type literal is looked up by name once per state (kept by the wrapper's site), and
//   a type test is answered by the value's tag and the tested tag from a table the library fills
//   once per pair. A member found once through a class and its bases is kept in the class's
//   cache until a class table may have changed.
// - Operators answer to "operator_add" and its siblings; a nil passed for a reference argument
//   raises "#ferror (nil passed as reference)".
//
// The generated packages reach the layer through script/GeneratedBinding.h.
#pragma once

#include <cstdint>

struct lua_State;
struct tolua_Error;
class CBaseObject;

// What a user value carries. The pointer is cleared when the engine object dies; a game object's
// value also keeps the life stamp of the object it was made for (0 for other values). A view into
// a game object (its position, its matrices) keeps that object as its owner with the owner's
// stamp: once the owner dies the view reads as null, never as the freed fields.
struct sBindingState;
struct sScriptValue {
  void* Pointer;
  int Tag;
  // Whether the value's own table (its fields, the mate) may be set: false means it has none, and
  // a member is looked up in the class alone.
  bool OwnFields;
  uint64_t Stamp;
  const CBaseObject* Owner;
  sBindingState* Binding;  // the layer's record of the state that made the value
  // A game object's last views handed out by its members (its position, its rotation): the
  // registry keeps them while this value lives, so a member returning one pushes it again
  // without a look-up. Ref 0: none.
  struct sViewSlot {
    int Ref;
    const sScriptValue* View;
  };
  sViewSlot Views[2];
};

// The binding library's tables and the layer's own; a repeated call changes nothing.
void OpenBindingRuntime(lua_State* L);
// Registers a user type with its class table (the global of that name; a script table already
// there gives its fields to the class) and returns its tag. A base (null or "" for none) is
// registered first when unknown and becomes the class's base. A known type keeps its tag.
int RegisterScriptType(lua_State* L, const char* name, const char* base);
// A package's open registers between these two: the constants, classes, global variables and
// functions it puts among the globals are remembered in order, for its close, and its variables
// without a setter are sealed (below).
void BeginPackage(lua_State* L, const char* package);
void EndPackage(lua_State* L);
// A package's close: its constants, class tables and functions are set to nil, its global
// variables leave the globals' access tables. User types and values already handed out stay.
void ClosePackage(lua_State* L, const char* package);
// Gives every bound variable without a setter (in the class tables and the globals) one that
// keeps it from being shadowed: an object keeps the value among its own fields, a class or the
// globals raise "read-only variable". Called after a package is opened.
void SealReadOnlyVariables(lua_State* L);
// The tag of a registered type, 0 when none.
int FindScriptTag(lua_State* L, const char* name);
// Pushes the pointer as a user value of the named type (registered on first use); nil for a null
// pointer. The same pointer and tag give the same script value while scripts hold it.
void PushScriptObject(lua_State* L, void* object, const char* typeName);
void PushScriptObjectWithTag(lua_State* L, void* object, int tag);
// A game object under its script class: its value checks the object's life on every use.
void PushGameObject(lua_State* L, CBaseObject* object, const char* className);
// A view of a field inside a live game object: its value checks the owner's life on every use.
void PushObjectView(lua_State* L, void* field, const char* typeName, const CBaseObject* owner);
// The user value at the index is a view into the owner, a value the script may delete (a box's
// corner): deleting or collecting the owner invalidates the view, whose later use raises
// "invalid 'self'" instead of reaching freed memory.
void RecordScriptView(lua_State* L, int view, const void* owner);
// Whether the user value at the index was recorded as a view: it is never deleted by itself.
bool IsScriptView(lua_State* L, int index);
// Pushes the registry's table under the key, made with weak keys on first use.
void PushWeakRegistryTable(lua_State* L, const char* key);
// The user value at the index, or null for any other value.
sScriptValue* ToScriptValue(lua_State* L, int index);
// The engine object died: its mate tables under every tag go, and script values still showing it
// no longer carry the pointer. A new object at the same address starts with no fields.
void ForgetScriptObject(lua_State* L, const void* object);

// Whether values of the tag carry game objects (the type is, or derives from, CBaseObject).
bool IsScriptGameObjectTag(lua_State* L, int tag);
// Pushes the mate table of the pointer under the tag and answers true; pushes nothing and answers
// false when it has none.
bool PushMateTable(lua_State* L, const void* object, int tag);
// The pointer's mate table under the tag goes; script values showing it keep their pointer.
void DropMateTable(lua_State* L, const void* object, int tag);
// The layer under the generated wrappers (see script/GeneratedBinding.h).
// type must outlive the program (the generated wrappers pass literals): answers are kept by it.
int ScriptIsUserType(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
// A new number for a wrapper's site: its type literal's tag is then kept per state by the site.
int NewScriptSite();
int ScriptIsUserTypeAt(lua_State* L, int lo, const char* type, int def, tolua_Error* err,
                       int site);
void ScriptPushUserTypeAt(lua_State* L, void* value, const char* type, int site);
// A method's wrapper takes its self (argument 1) once: the type test keeps the script value it
// passed (none for a value the binding library made), the self is read from it, and results are
// pushed as that self's (a view of a game object is tied to it).
int ScriptIsSelf(lua_State* L, const char* type, tolua_Error* err, int site,
                 const sScriptValue** self);
void* ScriptSelfOfGameObject(lua_State* L, const sScriptValue* self);
inline void* ScriptSelf(lua_State* L, const sScriptValue* self) {
  return self && !self->Stamp ? self->Pointer : ScriptSelfOfGameObject(L, self);
}
void ScriptPushUserTypeOfSelf(lua_State* L, const sScriptValue* self, void* value,
                              const char* type, int site);
int ScriptIsBool(lua_State* L, int lo, int def, tolua_Error* err);
void ScriptConstant(lua_State* L, const char* name, double value);
void ScriptVariable(lua_State* L, const char* name, int (*get)(lua_State*),
                    int (*set)(lua_State*));
void ScriptFunction(lua_State* L, const char* name, int (*function)(lua_State*));
// Adds a function written by hand to a registered class's table, after its package opened.
void ScriptClassFunction(lua_State* L, const char* className, const char* name,
                         int (*function)(lua_State*));
int ScriptToBool(lua_State* L, int narg, int def);
void ScriptPushBool(lua_State* L, int value);
void ScriptPushUserType(lua_State* L, void* value, const char* type);
void* ScriptToUserType(lua_State* L, int narg, void* def);
int ScriptRegisterGc(lua_State* L, int lo);
void ScriptError(lua_State* L, const char* msg, tolua_Error* err);
void ScriptUserType(lua_State* L, const char* type);
void ScriptClass(lua_State* L, const char* lname, const char* name, const char* base,
                 int (*collector)(lua_State*));
