#include "script/LuaSystem.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "core/Stopwatch.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "script/BindingRuntime.h"
#include "script/CloneRegistry.h"
#include "script/ScriptWorld.h"

CLuaSystem gLua;

namespace {

const int kPathSize = 260;               // composed script paths hold at most 259 characters
const long kMaxScriptSize = 16L << 20;   // a script file larger than this is refused

// An error outside every protected call ends the program; say why before Lua exits.
int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  CConsole::print(1, "LUA: unprotected error (%s)", message ? message : "?");
  return 0;
}

// The base library's print writes to the engine's log: a game's standard output is nowhere a
// player or tester looks.
int PrintToConsole(lua_State* L) {
  const int count = lua_gettop(L);
  luaL_Buffer line;
  luaL_buffinit(L, &line);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= count; i++) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    const char* text = lua_tostring(L, -1);
    if (!text) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) luaL_addchar(&line, '\t');
    lua_pop(L, 1);
    luaL_addstring(&line, text);
  }
  lua_pop(L, 1);
  luaL_pushresult(&line);
  CConsole::print(0, "%s", lua_tostring(L, -1));
  return 0;
}

// A compiled chunk runs only when the host loads it from the program's own data: a script's own
// loaders take text, and refuse bytecode with a script error, since hand-made bytecode reaches
// past every check of the virtual machine.
bool IsCompiledChunk(const char* text, size_t size) { return size > 0 && text[0] == '\033'; }

int RefuseCompiledChunk(lua_State* L, const char* function, const char* chunkName) {
  return luaL_error(L, "%s: '%s' is a compiled chunk; scripts load only text", function,
                    chunkName);
}

// Loads text already checked as such; nil and the message on a syntax error, as Lua's loaders.
int LoadCheckedText(lua_State* L, const char* text, size_t size, const char* chunkName) {
  if (luaL_loadbuffer(L, text, size, chunkName) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int LoadStringAsText(lua_State* L) {
  size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const char* chunkName = luaL_optstring(L, 2, text);
  if (IsCompiledChunk(text, size)) return RefuseCompiledChunk(L, "loadstring", "=(string)");
  return LoadCheckedText(L, text, size, chunkName);
}

// load(reader [, name]): the reader's pieces are gathered first, so the whole chunk is seen
// before any of it is loaded, and bounded like a script file. A string stands for itself, as
// loadstring takes it.
int LoadPiecesAsText(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) return LoadStringAsText(L);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const char* chunkName = luaL_optstring(L, 2, "=(load)");
  lua_settop(L, 2);
  luaL_Buffer chunk;
  luaL_buffinit(L, &chunk);
  size_t total = 0;
  for (;;) {
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    if (!lua_isstring(L, -1)) return luaL_error(L, "load: the reader function must return a string");
    const size_t size = lua_objlen(L, -1);
    if (size == 0) {
      lua_pop(L, 1);
      break;
    }
    total += size;
    if (total > size_t(kMaxScriptSize)) return luaL_error(L, "load: the chunk is too large");
    luaL_addvalue(&chunk);
  }
  luaL_pushresult(&chunk);
  size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  if (IsCompiledChunk(text, size)) return RefuseCompiledChunk(L, "load", chunkName);
  return LoadCheckedText(L, text, size, chunkName);
}

// A script names a file by its path below the data folder: no absolute path, no drive, no step
// up, so the name cannot leave the data the game was given.
bool IsDataRelativeName(const char* name, size_t size) {
  if (size == 0 || std::strlen(name) != size) return false;
  std::string component;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || name[i] == '/' || name[i] == '\\') {
      if (!Sys_IsPlainName(component)) return false;
      component.clear();
    } else {
      component += name[i];
    }
  }
  return true;
}

enum class DataScript { Loaded, Missing, Compiled };

// Reads the script named below the data folder and, when it is text, loads it (pushing the chunk,
// or nil and the message on a syntax error). Raises no script error itself: an error unwinds
// past C++ frames without running their destructors.
DataScript LoadDataScript(lua_State* L, const char* name, int* pushed) {
  // Written as the engine names data paths: the data root, then the name with backslashes.
  std::string below = name;
  for (char& c : below) c = c == '/' ? '\\' : c;
  const std::string path = gFileSystem.GetDataRoot() + "\\" + below;
  std::string text;
  if (!gFileSystem.ReadWhole(IsPakGameMode() ? &gGlobalsPak : nullptr, path.c_str(),
                             kMaxScriptSize, text, DATA_QUIET))
    return DataScript::Missing;
  if (IsCompiledChunk(text.data(), text.size())) return DataScript::Compiled;
  // A first line starting with '#' is skipped, as the stand-alone loader does.
  if (!text.empty() && text[0] == '#') text.replace(0, text.find('\n'), "--");
  const std::string chunkName = std::string("@") + name;
  *pushed = LoadCheckedText(L, text.data(), text.size(), chunkName.c_str());
  return DataScript::Loaded;
}

// loadfile and dofile: the file comes through the engine's file system from the data folders
// (or the archive in the game's start mode), is read as text and refused when it holds a
// compiled chunk. A name outside the data raises a script error. Pushes the loaded chunk, or nil
// and the message when the file is missing or does not compile.
int LoadDataFile(lua_State* L, const char* function) {
  size_t size = 0;
  const char* name = lua_isstring(L, 1) ? lua_tolstring(L, 1, &size) : "";
  if (!IsDataRelativeName(name, size)) {
    CConsole::print(1, "LUA: %s refused '%s': scripts read files only below the data folder",
                    function, name);
    return luaL_error(L, "%s: '%s' is not a path below the data folder", function, name);
  }
  int pushed = 0;
  switch (LoadDataScript(L, name, &pushed)) {
    case DataScript::Loaded:
      return pushed;
    case DataScript::Missing:
      lua_pushnil(L);
      lua_pushfstring(L, "cannot open %s", name);
      return 2;
    case DataScript::Compiled:
      break;
  }
  return RefuseCompiledChunk(L, function, name);
}

int LoadFileAsText(lua_State* L) { return LoadDataFile(L, "loadfile"); }

int DoFileAsText(lua_State* L) {
  lua_settop(L, 1);
  if (LoadDataFile(L, "dofile") != 1) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// The engine's error handler: the message with the stack it was raised on. The traceback
// function is its upvalue, kept from the debug library the scripts themselves never see.
int TraceError(lua_State* L) {
  if (!lua_isstring(L, 1)) return 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

// Takes the debug library's traceback for the error handler (left on the stack) and removes the
// library from the scripts' reach: its functions read and write any local, upvalue, metatable or
// environment, the registry's included.
void PushErrorHandlerWithoutDebugLibrary(lua_State* L) {
  lua_pushcfunction(L, luaopen_debug);
  lua_pushstring(L, LUA_DBLIBNAME);
  lua_call(L, 1, 1);
  lua_getfield(L, -1, "traceback");
  lua_pushcclosure(L, TraceError, 1);
  lua_replace(L, -2);
  lua_pushnil(L);
  lua_setglobal(L, LUA_DBLIBNAME);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    lua_setfield(L, -2, LUA_DBLIBNAME);
  }
  lua_pop(L, 1);
}

void OpenLibrary(lua_State* L, lua_CFunction opener, const char* name) {
  lua_pushcfunction(L, opener);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction function) {
  lua_pushcfunction(L, function);
  lua_setglobal(L, name);
}

// Data paths are compared and shown lower-case with forward slashes, as the original's loader
// named its chunks; the file itself is still opened through the resolver.
std::string ChunkPathOf(const char* path) {
  std::string shown = path;
  for (char& c : shown) c = c == '\\' ? '/' : AsciiLower(c);
  return shown;
}

// A compiled script found on disk runs only when it lies inside the data folder tree.
bool LiesInDataTree(const char* path) {
  const std::string root = Sys_ResolvePath(gFileSystem.GetDataRoot());
  const std::string real = Sys_ResolvePath(path);
  if (root.empty() || real.size() <= root.size() || real.compare(0, root.size(), root) != 0)
    return false;
  return real[root.size()] == '/' && real.find("/../") == std::string::npos;
}

// Adds "<folder><below>\<name>" for every compiled script in that folder.
void ListCompiledIn(const char* folder, const char* below) {
  if (!folder || !folder[0]) return;
  const std::string listed = std::string(folder) + below;
  std::vector<std::string> names;
  if (!Sys_ListFolder(Sys_ResolvePath(listed), &names)) return;
  for (const std::string& name : names) {
    if (name.size() < 4 || ChunkPathOf(name.c_str()).compare(name.size() - 4, 4, ".luc") != 0)
      continue;
    char path[2 * kPathSize];
    std::snprintf(path, sizeof path, "%s\\%s", listed.c_str(), name.c_str());
    DistReportAddFile(path);
  }
}

}  // namespace

CLuaSystem::CLuaSystem() : State(nullptr), Depth(0) {}

// Lua 5.1 has no _ERRORMESSAGE: the message itself goes where the original's handler sent it,
// to the error stream, and the console gets the host's two lines.
void CLuaSystem::ReportFailure(const char* chunkName, int luaCode) {
  const char* message = lua_tostring(State, -1);
  std::fprintf(stderr, "error: %s\n", message ? message : "(error object is not a string)");
  lua_pop(State, 1);
  ReportLuaError(chunkName, MapLuaResult(luaCode));
}

int MapLuaResult(int luaCode) {
  switch (luaCode) {
    case 0: return 0;
    case LUA_ERRRUN: return 1;
    case LUA_ERRFILE: return 2;
    case LUA_ERRSYNTAX: return 3;
    case LUA_ERRMEM: return 4;
    case LUA_ERRERR: return 5;
    default: return 100 + luaCode;
  }
}

void* CLuaSystem::Allocate(void* self, void* block, size_t oldSize, size_t newSize) {
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  static_cast<CLuaSystem*>(self)->Allocations++;
  return std::realloc(block, newSize);
}

void CLuaSystem::Start(int mode) {
  if (State) {
    CConsole::print(1, "LUA system already started: the open state is kept");
    return;
  }
  Mode = mode;
  Enabled = 1;
  CConsole::print(5, "LUA system starting...");
  CBracket bracket(*this);
  Allocations = 0;
  LastCollectedKB = 0;
  State = lua_newstate(Allocate, this);
  if (!State) {
    CConsole::print(1, "LUA: memory allocation error.");
    return;
  }
  lua_State* L = State;
  lua_atpanic(L, Panic);
  lua_checkstack(L, 4096 - LUA_MINSTACK);

  // Every script runs in one sandbox, the engine's own start-up scripts, the levels' and what a
  // saved game brings (its script file and the texts of its timed events) alike, since a shared
  // save is data from anyone: no os, package or io (the shell, native code, any file), no debug
  // library, and loaders that take only text and only from the data. Lua 5.1 moved the table
  // functions of the original's base library (insert, remove, sort, getn) into a library of
  // their own, which therefore opens with the base.
  OpenLibrary(L, luaopen_base, "");
  OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
  OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
  OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
  PushErrorHandlerWithoutDebugLibrary(L);
  ErrorHandlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
  SetGlobalFunction(L, "print", PrintToConsole);
  SetGlobalFunction(L, "load", LoadPiecesAsText);
  SetGlobalFunction(L, "loadstring", LoadStringAsText);
  SetGlobalFunction(L, "loadfile", LoadFileAsText);
  SetGlobalFunction(L, "dofile", DoFileAsText);

  // The binding runtime, then what the floors above open on it.
  OpenBindingRuntime(L);
  if (Hooks.OpenPackages) Hooks.OpenPackages(L);

  // The helpers that keep every engine call protected.
  PushMethodCaller();
  MethodCallerRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, [](lua_State* L) -> int {
    // (table or nil, key): table[key], or the global key for nil.
    lua_gettable(L, lua_isnil(L, 1) ? LUA_GLOBALSINDEX : 1);
    return 1;
  });
  FieldReaderRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, [](lua_State* L) -> int {
    // (name, values...): the global function called with the values.
    lua_pushvalue(L, 1);
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
  });
  GlobalCallerRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void CLuaSystem::Close() {
  if (!State) {
    CConsole::print(1, "LUA system closing without an open state");
    return;
  }
  CConsole::print(5, "LUA system closing...");
  if (void* manager = IScriptWorld::Get()->GetManager()) {
    CBracket bracket(*this);
    lua_rawgeti(State, LUA_REGISTRYINDEX, MethodCallerRef);
    PushScriptObject(State, manager, "CObjectManager");
    lua_pushliteral(State, "GameClose");
    const int code = ProtectedCall(2, 0);
    if (code != 0) ReportFailure("GameClose", code);
  }
  {
    CBracket bracket(*this);
    // Closing collects every script value, so the clones scripts still own are deleted through
    // the registry before it goes.
    lua_close(State);
    State = nullptr;
    CloseCloneRegistry();
  }
  MethodCallerRef = FieldReaderRef = GlobalCallerRef = ErrorHandlerRef = -1;
}

void CLuaSystem::ReportLuaError(const char* chunkName, int code) {
  if (code == 0) return;
  CConsole::print(1, "LUA: error in '%s'", chunkName ? chunkName : "");
  const char* text;
  switch (code) {
    case 1: text = "LUA: error while running the chunk."; break;
    case 2: text = "LUA: error opening the file."; break;
    case 3: text = "LUA: syntax error during pre-compilation."; break;
    case 4: text = "LUA: memory allocation error."; break;
    case 5: text = "LUA: error while running _ERRORMESSAGE."; break;
    default: text = "LUA: unknown error."; break;
  }
  CConsole::print(1, "%s", text);
}

void CLuaSystem::RunChunk(const std::string& text, const char* chunkName,
                          const char* reportName) {
  int code = luaL_loadbuffer(State, text.data(), text.size(), chunkName);
  if (code == 0) code = ProtectedCall(0, 0);
  if (code != 0) ReportFailure(reportName, code);
}

int CLuaSystem::ProtectedCall(int count, int results) {
  const int function = lua_gettop(State) - count;
  lua_rawgeti(State, LUA_REGISTRYINDEX, ErrorHandlerRef);
  lua_insert(State, function);
  const int code = lua_pcall(State, count, results, function);
  lua_remove(State, function);
  return code;
}

std::string LuaStringLiteral(const char* text) {
  std::string literal = "\"";
  for (const char* c = text ? text : ""; *c; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      literal += '\\';
      literal += char(byte);
    } else if (byte < 0x20 || byte == 0x7F) {
      // Three digits always, so a digit that follows cannot join the escape.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", unsigned(byte));
      literal += escape;
    } else {
      literal += char(byte);
    }
  }
  return literal + "\"";
}

void CLuaSystem::DoString(const char* text) {
  if (!IsRunning() || !text) return;
  CBracket bracket(*this);
  RunChunk(text, text, text);
}

void CLuaSystem::PlayFile(const char* name, int where) {
  if (!IsRunning() || !name) return;
  CBracket bracket(*this);
  char sourcePath[kPathSize] = "";
  int length = 0;
  // Places 0 and 1 name a file inside their folder: a name that leaves it is not found there.
  const bool plain = where == 2 || Sys_IsPlainName(name);
  if (where == 0) {
    const char* scene = SceneFolder();
    if (scene[0]) length = std::snprintf(sourcePath, sizeof sourcePath, "%s\\%s.lua", scene, name);
  } else if (where == 1) {
    const char* globals = GlobalsDirectory();
    if (!globals) globals = ".";
    length = std::snprintf(sourcePath, sizeof sourcePath, "%s\\scripts\\%s.lua", globals, name);
  } else if (where == 2) {
    length = std::snprintf(sourcePath, sizeof sourcePath, "%s.lua", name);
  }
  if (length < 0 || length >= kPathSize) sourcePath[0] = '\0';
  char compiledPath[kPathSize];
  std::snprintf(compiledPath, sizeof compiledPath, "%s", sourcePath);
  if (compiledPath[0]) compiledPath[std::strlen(compiledPath) - 1] = 'c';

  if (!plain || !sourcePath[0]) {
    CConsole::print(5, "lua playfile: cannot find file %s", sourcePath);
  } else if (IsPakGameMode() && where != 2) {
    PlayFromArchive(name, sourcePath, compiledPath);
  } else {
    PlayFromDisk(name, sourcePath, compiledPath);
  }
}

void CLuaSystem::PlayFromArchive(const char* name, const char* sourcePath,
                                 const char* compiledPath) {
  if (Mode == 0) CConsole::print(5, "Loading compiled file: %s", name);
  std::string chunk;
  if (!gFileSystem.ReadWhole(&gGlobalsPak, compiledPath, kMaxScriptSize, chunk, DATA_QUIET))
    return;
  const std::string chunkName = std::string("@") + sourcePath;
  RunChunk(chunk, chunkName.c_str(), sourcePath);
}

void CLuaSystem::PlayFromDisk(const char* name, const char* sourcePath,
                              const char* compiledPath) {
  // Equal times choose the source; a twin alone, or strictly newer, is taken.
  const bool compiled = FileExists(compiledPath) && IsFileOlder(sourcePath, compiledPath) &&
                        LiesInDataTree(compiledPath);
  const char* path = compiled ? compiledPath : sourcePath;
  if (compiled) {
    if (Mode == 0) CConsole::print(5, "Loading compiled file: %s", name);
  } else if (!FileExists(sourcePath)) {
    CConsole::print(5, "lua playfile: cannot find file %s", sourcePath);
    return;
  } else if (Mode == 0) {
    CConsole::print(5, "Loading file: %s", name);
  }
  const std::string shown = ChunkPathOf(path);
  std::string chunk;
  if (!gFileSystem.ReadWhole(nullptr, path, kMaxScriptSize, chunk)) {
    ReportLuaError(shown.c_str(), 2);
    return;
  }
  if (!compiled && IsCompiledChunk(chunk.data(), chunk.size())) {
    // A ".lua" holding compiled code is refused like a file that cannot be opened.
    ReportLuaError(shown.c_str(), 2);
    return;
  }
  const std::string chunkName = "@" + shown;
  RunChunk(chunk, chunkName.c_str(), shown.c_str());
}

void CLuaSystem::RegisterClass(const char* name, const char* base) {
  if (!State || !name || !base || std::strcmp(name, base) == 0) return;
  RegisterScriptType(State, name, base);
}

int CLuaSystem::CallGC() {
  if (!IsRunning()) return 0;
  const int before = lua_gc(State, LUA_GCCOUNT, 0);
  // A collection runs the collection events of script values: protect it like any call.
  lua_pushcfunction(State, [](lua_State* L) -> int {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
  });
  const int code = ProtectedCall(0, 0);
  if (code != 0) ReportFailure("garbage collection", code);
  LastCollectedKB = lua_gc(State, LUA_GCCOUNT, 0);
  return before - LastCollectedKB;
}

void CLuaSystem::ReportMemory() {
  if (!IsRunning()) return;
  // Lua 5.1 keeps its threshold to itself: after a full collection the next cycle starts when
  // the heap has grown by the collector's pause (a percentage) over what survived.
  const int pause = lua_gc(State, LUA_GCSETPAUSE, 200);
  lua_gc(State, LUA_GCSETPAUSE, pause);
  const int inUse = lua_gc(State, LUA_GCCOUNT, 0);
  const int base = LastCollectedKB ? LastCollectedKB : inUse;
  CConsole::print(4, "%d / %d", inUse, base * pause / 100);
}

void CLuaSystem::ListCompiledScripts() {
  ListCompiledIn(SceneFolder(), "");
  if (const char* globals = GlobalsDirectory()) ListCompiledIn(globals, "\\scripts");
}

const char* CLuaSystem::GlobalsDirectory() const {
  return Hooks.GlobalsDirectory ? Hooks.GlobalsDirectory() : nullptr;
}

const char* CLuaSystem::SceneFolder() const {
  return Hooks.SceneFolder ? Hooks.SceneFolder() : "";
}
