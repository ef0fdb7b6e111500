// The script host: the one Lua state every game script runs in, the loading of script files,
// and the engine's calls of script methods by event name.
//
// Every run and call is protected: a broken script is reported on the console ("LUA: error in
// '%s'" and one text per result code) and the engine goes on. Result codes are those of the
// original numbering: 1 run, 2 file, 3 syntax, 4 memory, 5 error handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Dynarray.h"
#include "core/Stopwatch.h"

struct lua_State;
class CBaseObject;
class CLuaElement;

// What the host needs from the floors above it, handed down before it starts: the binding
// packages sit above every class they bind, the settings above the host. Unset entries open no
// package and read as no settings: no globals folder, no scene folder, no validation report.
struct sScriptHostHooks {
  // Opens the bit library and the binding packages in a new state, each finding the types of
  // those before it.
  void (*OpenPackages)(lua_State* L) = nullptr;
  const char* (*GlobalsDirectory)() = nullptr;  // null while no settings are loaded
  const char* (*SceneFolder)() = nullptr;
  bool (*ReportValidation)() = nullptr;  // the validation walk names each reference it clears
};

class CLuaSystem {
 public:
  CLuaSystem();
  // The state is closed by Close, never at program exit.
  virtual ~CLuaSystem() = default;

  // Kept across Close and Start.
  void SetHooks(const sScriptHostHooks& hooks) { Hooks = hooks; }
  const sScriptHostHooks& GetHooks() const { return Hooks; }

  void Start(int mode);
  void Close();
  void DoString(const char* text);
  // Writes the script globals beside a saved game ("<path>.lb", chunk "LuaE").
  void SaveScriptState(const char* path);
  // where: 0 the current scene folder, 1 the globals folder's "scripts", 2 name is a path
  // without its extension.
  void PlayFile(const char* name, int where = 1);
  void RegisterClass(const char* name, const char* base);
  int CallGC();  // kilobytes freed
  void ReportMemory();
  static void ReportLuaError(const char* chunkName, int code);
  void ListCompiledScripts();
  // A level change: script references (in the globals and the travellers' mates) to objects that
  // do not travel are set to nil, through the tables themselves.
  void ValidateScriptReferences();
  // Logs the object's mate table: its keys, one line each.
  void DumpMate(CBaseObject* object);
  // Reads a "LuaE" payload into the globals under a protected call; a damaged stream is reported
  // and the rest skipped. Objects in the list keep their own mates.
  bool ReadScriptState(const uint8_t* data, size_t size, const Dynarray<CBaseObject*>* transferred);
  // The statistics row's stopwatch that measures time in scripts; the application hands it down.
  void SetStopwatch(CStopwatch* watch) { Watch = watch; }
  CStopwatch* GetStopwatch() const { return Watch; }

  // Script events on game objects: object:name(...). Failures are reported, never returned.
  void CallMethod(CBaseObject* object, const char* name);
  void CallMethodNumber(CBaseObject* object, const char* name, float number);
  void CallMethodBool(CBaseObject* object, const char* name, bool flag);
  void CallMethodObject(CBaseObject* object, const char* name, CBaseObject* other);
  void CallMethodString(CBaseObject* object, const char* name, const char* text);
  // The caller pushed `count` values first; the result code comes back unreported.
  int CallMethodWithArgs(CBaseObject* object, const char* name, int count);
  // Script events on elements, pushed under their tags: element:name(...). An element without a
  // tag has no script class, and its events are skipped.
  void CallElementMethod(CLuaElement* element, const char* name);
  void CallElementMethodElement(CLuaElement* element, const char* name, CLuaElement* other);
  void CallElementMethodObject(CLuaElement* element, const char* name, CBaseObject* object);
  int CallElementMethodWithArgs(CLuaElement* element, const char* name, int count);
  int CallGlobal(const char* name, int count);
  // object:ApplyDamageWrp(amount, a, b, attacker, text, value of the reference); true only when
  // the script returns the number 1.
  bool CallApplyDamage(CBaseObject* object, uint32_t amount, float a, float b,
                       CBaseObject* attacker, const char* text, int reference);
  // Runs the script text as a chunk whose local `self` is the object, handed over as a value:
  // nothing of the object (its name least of all) becomes code. Failures are reported.
  void DoStringWithSelf(CBaseObject* object, const char* text);

  // Arguments for the calls above. A clone is owned by the script from now on: a heap object
  // its class's raw delete frees when the script value is collected.
  void PushObject(void* object, const char* className, bool clone);
  void PushNumber(double number);
  void PushString(const char* text);

  // Reads of script values; texts and pointers stay valid while the script still holds them.
  float GetGlobalNumber(const char* name);
  const char* GetGlobalString(const char* name);
  void* GetGlobalUserdata(const char* name);
  int RefGlobal(const char* name);  // -1 for nil
  float GetObjectNumber(CBaseObject* object, const char* field);
  const char* GetObjectString(CBaseObject* object, const char* field);
  void* GetObjectUserdata(CBaseObject* object, const char* field);
  int RefObjectField(CBaseObject* object, const char* field);  // -1 for nil
  void Unref(int reference);
  // Appends every string key of the global table.
  void ListTableKeys(const char* name, std::vector<std::string>& keys);

  // The engine object is gone: the clone registry lets go of it and the script side forgets its
  // fields under every type it was shown as.
  virtual void RemoveMate(const void* object, const char* typeName);

  // Script state across saved games and level switches. Lists the objects outside the array that
  // still own a script table (it removes nothing); then restores the globals saved beside a saved
  // game (base path without ".lb"), false when nothing could be read.
  virtual void CheckNontransferableMates(const Dynarray<CBaseObject*>& transferred);
  virtual bool LoadLuaBinary(const char* basePath);

  // Blocks the state has asked its allocator for since it was opened.
  uint64_t GetAllocationCount() const { return Allocations; }

  int32_t Mode = 0;
  uint8_t Enabled = 0;  // the console's "+" and "-"
  lua_State* State = nullptr;
  int32_t Depth = 0;

 private:
  // The profiling bracket: nested entries count once.
  class CBracket {
   public:
    explicit CBracket(CLuaSystem& host) : Host(host) {
      if (Host.Depth++ == 0 && Host.Watch) Host.Watch->Start();
    }
    ~CBracket() {
      if (--Host.Depth == 0 && Host.Watch) Host.Watch->Stop();
    }
    CBracket(const CBracket&) = delete;
    CBracket& operator=(const CBracket&) = delete;

   private:
    CLuaSystem& Host;
  };
  bool IsRunning() const { return State && Enabled; }
  // What an event is raised on: a game object or an element.
  struct sCallTarget {
    CBaseObject* Object;
    CLuaElement* Element;
  };
  void PushTarget(const sCallTarget& target);
  int CallTarget(const sCallTarget& target, const char* name, int count);
  // Calls target:name with `count` argument values already on the stack and reports a failure.
  void CallPushed(const sCallTarget& target, const char* name, int count);
  // Pushes the trampoline that looks a method up inside the protected call.
  void PushMethodCaller();
  // Pushes object[field] (a global for a null object), read inside a protected call; false and
  // nothing pushed when the read failed.
  bool PushField(CBaseObject* object, const char* field);
  int PopReference();
  // The failed run's message (on the stack) goes to the error stream, then the two lines.
  void ReportFailure(const char* chunkName, int luaCode);
  void RunChunk(const std::string& text, const char* chunkName, const char* reportName);
  // lua_pcall of the function below the `count` arguments on top, under the error handler that
  // adds the stack to the message.
  int ProtectedCall(int count, int results);
  void PlayFromArchive(const char* name, const char* sourcePath, const char* compiledPath);
  void PlayFromDisk(const char* name, const char* sourcePath, const char* compiledPath);
  static void* Allocate(void* self, void* block, size_t oldSize, size_t newSize);
  bool HasMate(const CBaseObject* object);
  static bool WriteScriptStateFile(const char* path, const std::vector<uint8_t>& bytes);
  // Clears the references in the table on top of the stack (and below it) to objects outside
  // the list; a table already being walked is not walked again.
  void ValidateTable(int depth, std::string& path, const Dynarray<CBaseObject*>& transferred,
                     std::vector<const void*>& visiting);

  // The settings' answers through the hooks.
  const char* GlobalsDirectory() const;
  const char* SceneFolder() const;

  sScriptHostHooks Hooks;
  CStopwatch* Watch = nullptr;
  uint64_t Allocations = 0;
  int MethodCallerRef = -1;  // registry references of the protected helpers
  int FieldReaderRef = -1;
  int GlobalCallerRef = -1;
  int ErrorHandlerRef = -1;  // the traceback kept from the scripts' reach
  int LastCollectedKB = 0;
};

// The text as a quoted Lua string literal, every quote, backslash and control character escaped,
// so data put into script text is always just a string.
std::string LuaStringLiteral(const char* text);

// The numbering of the original's result codes for a Lua 5.1 result code.
int MapLuaResult(int luaCode);

extern CLuaSystem gLua;
