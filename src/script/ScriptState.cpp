// The scripts' own state beside a saved game: the globals whose names begin with "g" (and the
// fields of the objects they reach) written as a byte stream in the chunk "LuaE" of "<save>.lb",
// and read back into the running state, objects re-linked by name.
//
// The reader is a data reader: it only pushes values and assigns them, under a protected call,
// with nesting and every length bounded by what the chunk holds. No text read from the file is
// ever run.
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/LittleEndian.h"
#include "script/BindingRuntime.h"
#include "script/LuaSystem.h"
#include "script/ScriptWorld.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

namespace {

// Turns Lua globals into a flat byte stream and back, and clears script references to objects that
// do not travel. An entry is a key kind and key, then a value kind and value, and LB_END closes a
// table. CStateWriter and CStateReader recurse through the same grammar, so a kind, size or order
// changed in one must change in the other, and in existing saves. An object is stored by name; its
// fields may follow as LB_MATE, which the reader ties to the last object read. Loading first
// collects the transferred objects, then lists leftover mates, then reads.
enum eStreamKind : uint8_t {
  LB_VECTOR = 1,
  LB_VECTOR3 = 2,
  LB_VECTOR2 = 3,
  LB_MATRIX = 4,
  LB_GAME_TIME = 5,
  LB_BOUNDING_BOX = 6,
  LB_OCT_ELEMENT = 7,
  LB_OCT_BOX = 8,
  LB_OBJECT = 9,
  LB_STRING = 10,
  LB_NUMBER = 11,
  LB_TABLE = 12,
  LB_STRING_KEY = 13,
  LB_NUMBER_KEY = 14,
  LB_MATE = 15,
  LB_NONE = 16,
  LB_END = 17,
};

// The deepest table nesting a file may hold: far beyond what scripts build, far below what the
// reader's stack could take.
constexpr int kMaxNesting = 100;

// Skipped at every depth, in plain tables and mates as well as among the globals, which is how a
// name without a leading "g" can matter here.
const char* const kExcluded[] = {"gSave", "true", "gInterfaceScreens", "gKeyboard", "gComLink"};
// Tables read into the live global of the same name instead of a fresh table, so fields the save
// does not hold keep their present values.
const char* const kMerged[] = {"gAttackManager"};

bool InList(const char* key, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::strcmp(key, list[i]) == 0) return true;
  return false;
}
bool IsExcluded(const char* key) { return InList(key, kExcluded, std::size(kExcluded)); }
bool IsMerged(const char* key) { return InList(key, kMerged, std::size(kMerged)); }

// Looks at ASCII letters only. A key such as "MAX_HP" has none and is treated as a constant by the
// name filter; an empty key also gives false.
bool HasLowerCase(const char* key) {
  for (; *key; ++key)
    if (*key >= 'a' && *key <= 'z') return true;
  return false;
}

// The script value types saved by value, with their stream kinds and byte counts.
struct sValueType {
  uint8_t kind;
  const char* name;
  // The number of bytes in the stream, which may be less than sizeof; anything beyond it keeps
  // what the constructor set.
  size_t size;
  void* (*make)();
};
template <class T>
void* MakeValue() {
  return new T();
}
// The bytes are copied as they lie in memory, so a CVector3 takes 13 bytes in the stream: the kind
// 2 and 12 bytes of value. Reordering the members of one of these classes changes the meaning of
// existing saves.
const sValueType kValueTypes[] = {
    {LB_VECTOR, "Vector", 16, MakeValue<Vector>},
    {LB_VECTOR3, "CVector3", 12, MakeValue<CVector3>},
    {LB_VECTOR2, "CVector2", 8, MakeValue<CVector2>},
    {LB_MATRIX, "Matrix", 64, MakeValue<Matrix>},
    {LB_GAME_TIME, "CGameTime", 8, MakeValue<CGameTime>},
    {LB_BOUNDING_BOX, "CBoundingBox", 32, MakeValue<CBoundingBox>},
    {LB_OCT_ELEMENT, "COctElement", 6, MakeValue<COctElement>},
    {LB_OCT_BOX, "COctBox", 12, MakeValue<COctBox>},
};
// UserValue and the reader's Value both copy type->size bytes with no check of their own against
// the object; this assertion keeps those copies in bounds.
static_assert(sizeof(Vector) >= 16 && sizeof(CVector3) >= 12 && sizeof(CVector2) >= 8 &&
                  sizeof(Matrix) >= 64 && sizeof(CGameTime) >= 8 && sizeof(CBoundingBox) >= 32 &&
                  sizeof(COctElement) >= 6 && sizeof(COctBox) >= 12,
              "the saved bytes lie inside each value");

const sValueType* ValueTypeOfTag(lua_State* L, int tag) {
  for (const sValueType& type : kValueTypes) {
    if (tag == FindScriptTag(L, type.name)) return &type;
    // A const value is saved under the same kind as a plain one, so it comes back under the type's
    // plain name.
    if (tag == FindScriptTag(L, (std::string("const ") + type.name).c_str())) return &type;
  }
  return nullptr;
}

const sValueType* ValueTypeOfKind(uint8_t kind) {
  for (const sValueType& type : kValueTypes)
    if (type.kind == kind) return &type;
  return nullptr;
}

// The live game object a script value shows, or null.
CBaseObject* GameObjectOf(lua_State* L, int index) {
  const sScriptValue* value = ToScriptValue(L, index);
  // A value with Owner set is never taken for a game object, even when its pointer is live.
  if (!value || !value->Pointer || value->Owner) return nullptr;
  // A script class of the game's own (a table the scripts made) carries a game object's life
  // stamp where the bound classes carry their mark.
  if (!value->Stamp && !IsScriptGameObjectTag(L, value->Tag)) return nullptr;
  // A script can keep a value after its object died, so the world is asked about the pointer
  // before anything reads through it.
  if (!IScriptWorld::Get()->IsObjectPointerValid(value->Pointer)) return nullptr;
  return static_cast<CBaseObject*>(value->Pointer);
}

std::string NameOf(const CBaseObject* object) {
  return std::string(IScriptWorld::Get()->GetObjectName(object));
}

// Pushes one table on true. Callers pop only after true, so nothing may be left on the stack on
// false, including when the class has no tag.
bool PushMate(lua_State* L, const CBaseObject* object) {
  const int tag = FindScriptTag(L, IScriptWorld::ClassOf(object));
  return tag && PushMateTable(L, object, tag);
}

// ---- Writing ----

class CStateWriter {
 public:
  explicit CStateWriter(lua_State* L) : L(L) {}
  std::vector<uint8_t> Out;

  void Byte(uint8_t b) { Out.push_back(b); }
  // Stores the exact bits of the number, so no precision is lost through text.
  void Double(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    uint8_t b[8];
    StoreU64(b, bits);
    Out.insert(Out.end(), b, b + 8);
  }
  // The stored length counts the closing zero: "abc" becomes the kind byte, four bytes holding 4,
  // the three letters and a zero, 9 bytes in all.
  void Text(uint8_t kind, const char* text, size_t length) {
    Byte(kind);
    uint8_t b[4];
    StoreU32(b, uint32_t(length + 1));
    Out.insert(Out.end(), b, b + 4);
    Out.insert(Out.end(), text, text + length);
    Byte(0);
  }

  // The globals' entries (the table on top of the stack), then the end.
  void Globals() { Entries(0, false, ENTRIES_GLOBALS); }

 private:
  // Selects the name filters in Entries: only ENTRIES_GLOBALS demands the leading "g", and only
  // the other two drop category names.
  enum eEntries { ENTRIES_TABLE, ENTRIES_MATE, ENTRIES_GLOBALS };

  // The entries of the table on top of the stack, then the end. Globals are saved when their
  // name begins with "g"; mates always apply the name filters and write their values outside
  // gObjects.
  void Entries(int depth, bool inObjects, eEntries what) {
    const bool mate = what == ENTRIES_MATE;
    // An absolute index, because the key and value pushed by the walk move the table away from the
    // top.
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table)) {
      const int type = lua_type(L, -1);
      // The value's type is tested before the key is written, since the reader demands a value
      // after each key. Booleans and functions are therefore left out together with their keys.
      if (type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TTABLE || type == LUA_TUSERDATA) {
        if (lua_type(L, -2) == LUA_TNUMBER) {
          Byte(LB_NUMBER_KEY);
          Double(lua_tonumber(L, -2));
          // Number keys pass no name filter. Inside a mate the objects flag is dropped, so an
          // object held by another object's fields is saved by name alone and mates do not spread
          // from one to the next.
          Value(depth + 1, inObjects && !mate);
        } else if (lua_type(L, -2) == LUA_TSTRING) {
          const char* key = lua_tostring(L, -2);
          // Tables under gObjects keep their upper-case and category names; everywhere else, and
          // in mates, those are dropped.
          const bool filtered = !inObjects || mate;
          // Matches one character, "Categ", one more character and an underscore, with at least 8
          // characters in all: "gCategA_" matches, "gCategory" does not, as its key[7] is "r".
          const bool category = what != ENTRIES_GLOBALS && std::strlen(key) > 7 &&
                                std::strncmp(key + 1, "Categ", 5) == 0 && key[7] == '_';
          const bool named = what != ENTRIES_GLOBALS || key[0] == 'g';
          // Names with a leading dot, such as the ".tag" IsPlainTable looks for, are not saved.
          // For globals the lower-case test always passes, because the required "g" is itself
          // lower case.
          if (named && key[0] != '.' && !IsExcluded(key) &&
              !(filtered && (!HasLowerCase(key) || category))) {
            Text(LB_STRING_KEY, key, lua_objlen(L, -2));
            // The flag starts only at the global gObjects and is then handed down through the
            // tables inside it.
            const bool objects = what == ENTRIES_GLOBALS ? std::strcmp(key, "gObjects") == 0
                                                         : inObjects && !mate;
            Value(depth + 1, objects);
          }
        }
      }
      // Drops the value but keeps the key, which lua_next needs to find the next entry. Value must
      // therefore leave the stack as it found it.
      lua_pop(L, 1);
    }
    Byte(LB_END);
  }

  // A table with a metatable but no ".tag" still counts as plain: its entries are written and the
  // metatable is not. lua_getfield follows __index, so an inherited ".tag" rules a table out too.
  bool IsPlainTable() {
    if (!lua_getmetatable(L, -1)) return true;
    lua_pop(L, 1);
    // A class table or a script instance carries the binding's metatable.
    lua_getfield(L, -1, ".tag");
    const bool plain = lua_isnil(L, -1);
    lua_pop(L, 1);
    return plain;
  }

  // The value on top of the stack.
  void Value(int depth, bool inObjects) {
    switch (lua_type(L, -1)) {
      case LUA_TNUMBER:
        Byte(LB_NUMBER);
        Double(lua_tonumber(L, -1));
        return;
      case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        Text(LB_STRING, text, length);
        return;
      }
      case LUA_TTABLE: {
        const void* self = lua_topointer(L, -1);
        // A table already on the way here would be written without end: it stands as no value.
        if (!IsPlainTable() || depth > kMaxNesting ||
            std::find(Path.begin(), Path.end(), self) != Path.end() || !lua_checkstack(L, 4)) {
          Byte(LB_NONE);
          return;
        }
        // Path holds only the tables now open, so it stops cycles but not sharing: a table reached
        // by two routes is written twice and loads as two separate tables.
        Path.push_back(self);
        Byte(LB_TABLE);
        Entries(depth, inObjects, ENTRIES_TABLE);
        Path.pop_back();
        return;
      }
      case LUA_TUSERDATA:
        UserValue(depth, inObjects);
        return;
      // Not reached from Entries, which lets through only the four types handled above.
      default:
        return;
    }
  }

  void UserValue(int depth, bool inObjects) {
    const sScriptValue* value = ToScriptValue(L, -1);
    if (value && value->Pointer) {
      if (const sValueType* type = ValueTypeOfTag(L, value->Tag)) {
        Byte(type->kind);
        const auto* bytes = static_cast<const uint8_t*>(value->Pointer);
        Out.insert(Out.end(), bytes, bytes + type->size);
        return;
      }
    }
    CBaseObject* object = GameObjectOf(L, -1);
    if (!object) {
      Byte(LB_NONE);
      return;
    }
    const std::string_view name = IScriptWorld::Get()->GetObjectName(object);
    Text(LB_OBJECT, name.data(), name.size());
    // Outside gObjects the name is all that is stored. With the flag set, the fields follow right
    // after the name, where the reader would otherwise find the next key.
    if (!inObjects || !PushMate(L, object)) return;
    const void* self = lua_topointer(L, -1);
    if (std::find(Path.begin(), Path.end(), self) != Path.end()) {
      lua_pop(L, 1);
      return;
    }
    Path.push_back(self);
    Byte(LB_MATE);
    Entries(depth, inObjects, ENTRIES_MATE);
    Path.pop_back();
    lua_pop(L, 1);
  }

  lua_State* L;
  std::vector<const void*> Path;  // the tables being written, outermost first
};

// ---- Reading ----

class CStateReader {
 public:
  CStateReader(lua_State* L, const uint8_t* data, size_t size, CLuaSystem& host)
      : L(L), Data(data), Size(size), Host(host) {}

  // Reads the entries into the table on top of the stack; raises a script error on a bad byte.
  void Entries(int depth) {
    // Tables are counted as in the writer: one at depth 100 is still written and still accepted
    // here, while a damaged file that goes deeper stops with an error instead of exhausting the C
    // stack.
    if (depth > kMaxNesting) luaL_error(L, "saved script state nested too deep");
    luaL_checkstack(L, 8, "saved script state");
    for (;;) {
      const uint8_t kind = Byte();
      if (kind == LB_END) return;
      if (kind == LB_STRING_KEY) {
        PushText();
      } else if (kind == LB_NUMBER_KEY) {
        lua_pushnumber(L, Double());
      } else if (kind == LB_MATE) {
        // LB_MATE stands where a key would, but has no key or value of its own; it fills the
        // object read just before and leaves the current table on top.
        Mate(depth);
        continue;
      } else {
        // Reports a bad kind where a key was due; the 0x1 text in Value reports one where a value
        // was due.
        luaL_error(L, "invalid file format 0x2");
      }
      Value(depth);
    }
  }

  // Set by each LB_OBJECT value and used by the LB_MATE that may follow; null when no object of
  // that name was found.
  CBaseObject* LastObject = nullptr;
  // Kept in the reader, which lives outside the protected call, so the string is still released
  // normally when a script error leaves the read early.
  std::string LastName;
  const Dynarray<CBaseObject*>* Transferred = nullptr;

 private:
  const uint8_t* Take(size_t n) {
    // Position never passes Size, so the subtraction cannot wrap, as Position + n could with a
    // huge stored length. With Size 30 and Position 10, a request for 21 bytes fails because 21 >
    // 20.
    if (n > Size - Position) luaL_error(L, "saved script state cut short");
    Position += n;
    return Data + Position - n;
  }
  uint8_t Byte() { return *Take(1); }
  double Double() {
    const uint64_t bits = LoadU64(Take(8));
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  // A text of its stored length, no longer than what the chunk still holds.
  void PushText() {
    const uint32_t n = LoadU32(Take(4));
    const char* text = reinterpret_cast<const char*>(Take(n));
    // Stops at the first zero, so the 4 stored bytes of "abc" give a string of 3. A length of 0
    // gives an empty string, and a text without its zero ends at the stored length.
    lua_pushlstring(L, text, n ? strnlen(text, n) : 0);
  }

  bool IsTransferred(const CBaseObject* object) const {
    // Without a list no object counts as transferred, so every mate whose object is found is
    // restored.
    if (!Transferred) return false;
    for (const CBaseObject* o : *Transferred)
      if (o == object) return true;
    return false;
  }

  void Mate(int depth) {
    CBaseObject* object = LastObject;
    if (!object || IsTransferred(object)) {
      if (!object) {
        CConsole::print(3, "info: omitting mate for unknown transferable (%s)", LastName.c_str());
      } else {
        CConsole::print(3, "info: omitting mate for transferable %s", NameOf(object).c_str());
      }
      // The skipped fields are still read, into a table thrown away afterwards, because only
      // reading them finds the LB_END after which the outer entries go on.
      lua_newtable(L);
      Entries(depth + 1);
      lua_pop(L, 1);
      return;
    }
    const int tag = FindScriptTag(L, IScriptWorld::ClassOf(object));
    if (tag && PushMate(L, object)) {
      lua_pop(L, 1);
      CConsole::print(1, "warning: found mate in non-transferable %s", NameOf(object).c_str());
      // Removes the old fields first, so the object ends up with the saved ones alone and not a
      // mixture.
      DropMateTable(L, object, tag);
    }
    // The object itself stands where Entries expects a table, so each field is assigned through
    // the object's script value.
    PushGameObject(L, object, IScriptWorld::ClassOf(object));
    Entries(depth + 1);
    lua_pop(L, 1);
  }

  // The value for the key on top of the stack, assigned into the table below it.
  void Value(int depth) {
    const uint8_t kind = Byte();
    if (const sValueType* type = ValueTypeOfKind(kind)) {
      // Taken before the value is allocated: a stream cut short raises its error here, when there
      // is no heap object to leak.
      const uint8_t* bytes = Take(type->size);
      void* value = type->make();
      std::memcpy(value, bytes, type->size);
      // Pushed as a clone, so the script owns the new value. The host must use the same state as
      // L, or the value would land on another stack.
      Host.PushObject(value, type->name, true);
    } else if (kind == LB_OBJECT) {
      const uint32_t n = LoadU32(Take(4));
      const char* text = reinterpret_cast<const char*>(Take(n));
      LastName.assign(text, n ? strnlen(text, n) : 0);
      LastObject = IScriptWorld::Get()->FindObjectByName(LastName.c_str());
      if (LastObject) {
        PushGameObject(L, LastObject, IScriptWorld::ClassOf(LastObject));
      } else {
        // The key is then assigned nil, so a reference to an object that no longer exists reads as
        // absent.
        lua_pushnil(L);
      }
    } else if (kind == LB_STRING) {
      PushText();
    } else if (kind == LB_NUMBER) {
      lua_pushnumber(L, Double());
    } else if (kind == LB_TABLE) {
      bool merged = false;
      // The type is tested first because lua_tostring would change a number key in place. The
      // match is by key name at any depth, not only among the globals.
      if (lua_type(L, -1) == LUA_TSTRING && IsMerged(lua_tostring(L, -1))) {
        lua_getglobal(L, lua_tostring(L, -1));
        merged = lua_istable(L, -1);
        if (!merged) lua_pop(L, 1);
      }
      if (!merged) lua_newtable(L);
      Entries(depth + 1);
    } else if (kind == LB_NONE) {
      // Drops the key unassigned, leaving the table on top for the next entry; a value already
      // there stays.
      lua_pop(L, 1);
      return;
    } else {
      luaL_error(L, "invalid file format 0x1");
    }
    // Not a raw assignment, because the target may be an object's script value when a mate is
    // read. It pops key and value and leaves the target on top.
    lua_settable(L, -3);
  }

  lua_State* L;
  const uint8_t* Data;
  size_t Size;
  size_t Position = 0;
  CLuaSystem& Host;
};

// Runs under lua_cpcall, which passes the reader as a light userdata; that argument is cleared so
// the globals table is alone on the stack.
int ReadGlobals(lua_State* L) {
  auto* reader = static_cast<CStateReader*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  reader->Entries(0);
  return 0;
}

bool Contains(const Dynarray<CBaseObject*>& list, const CBaseObject* object) {
  for (const CBaseObject* o : list)
    if (o == object) return true;
  return false;
}

// The scene loader's transfer list with every descendant.
Dynarray<CBaseObject*> CollectTransferred() {
  Dynarray<CBaseObject*> all;
  IScriptWorld::Get()->ListTransferred(all);
  return all;
}

}  // namespace

void CLuaSystem::SaveScriptState(const char* path) {
  if (!IsRunning() || !path) return;
  CBracket bracket(*this);
  CStateWriter writer(State);
  const int top = lua_gettop(State);
  lua_pushvalue(State, LUA_GLOBALSINDEX);
  writer.Globals();
  lua_settop(State, top);
  // The whole stream is built in memory before the file is opened. Failures are reported by the
  // call itself, so its result is not used.
  WriteScriptStateFile((std::string(path) + ".lb").c_str(), writer.Out);
}

bool CLuaSystem::WriteScriptStateFile(const char* path, const std::vector<uint8_t>& bytes) {
  CChunkFile file;
  if (!file.Open(CChunkFile::MODE_WRITE, path)) {
    CConsole::print(1, "Script state: cannot write '%s'; not saved", path);
    return false;
  }
  file.BeginChunk("LuaE");
  file.WriteRaw(bytes.data(), int(bytes.size()));
  file.EndChunk("LuaE");
  // The only result checked after Open; false means the file may be incomplete.
  if (!file.Close()) {
    CConsole::print(1, "Script state: '%s' could not be written whole", path);
    return false;
  }
  return true;
}

bool CLuaSystem::LoadLuaBinary(const char* basePath) {
  if (!IsRunning() || !basePath) return false;
  const Dynarray<CBaseObject*> transferred = CollectTransferred();
  // Must run before the read, which gives mates to non-transferred objects and would make them
  // show up in the list.
  CheckNontransferableMates(transferred);
  CBracket bracket(*this);
  const std::string path = std::string(basePath) + ".lb";
  CChunkFile file;
  if (!file.Open(CChunkFile::MODE_READ, path.c_str())) {
    CConsole::print(1, "Script state: cannot open '%s'; not loaded", path.c_str());
    return false;
  }
  file.BeginChunk("LuaE");
  std::vector<uint8_t> bytes;
  if (!file.IsMissing()) {
    bytes.resize(size_t(std::max(0L, file.BytesLeft())));
    // Shrinks the buffer to the count ReadRaw returned, so the reader's length checks end at real
    // data and not at the zeros from the first resize. A negative count becomes 0.
    bytes.resize(size_t(std::max(0, file.ReadRaw(bytes.data(), int(bytes.size())))));
  }
  file.EndChunk("LuaE");
  file.Close();
  return ReadScriptState(bytes.data(), bytes.size(), &transferred);
}

bool CLuaSystem::ReadScriptState(const uint8_t* data, size_t size,
                                 const Dynarray<CBaseObject*>* transferred) {
  if (!State) return false;
  CStateReader reader(State, data, size, *this);
  reader.Transferred = transferred;
  const int top = lua_gettop(State);
  // Entries assigned before an error stay in the globals; nothing is rolled back. An empty stream
  // fails on its first byte, so a missing chunk makes LoadLuaBinary return false.
  const int code = lua_cpcall(State, ReadGlobals, &reader);
  if (code != 0) {
    CConsole::print(1, "Script state: %s; the rest is skipped",
                    lua_isstring(State, -1) ? lua_tostring(State, -1) : "unreadable");
  }
  lua_settop(State, top);
  return code == 0;
}

void CLuaSystem::DumpMate(CBaseObject* object) {
  if (!State || !object) return;
  CConsole::print("------- MATE %08x --------", unsigned(reinterpret_cast<uintptr_t>(object)));
  const int top = lua_gettop(State);
  if (PushMate(State, object)) {
    lua_pushnil(State);
    while (lua_next(State, -2)) {
      // The value goes first, leaving the key on top both for printing and for the next lua_next.
      lua_pop(State, 1);
      if (lua_type(State, -1) == LUA_TSTRING) {
        CConsole::print("    field %s", lua_tostring(State, -1));
      } else if (lua_type(State, -1) == LUA_TNUMBER) {
        CConsole::print("    field %.16g", lua_tonumber(State, -1));
      } else {
        CConsole::print("    unknown key type");
      }
    }
  } else {
    CConsole::print("(mate type %d)", LUA_TNIL);
  }
  lua_settop(State, top);
  CConsole::print("-------END--------");
}

bool CLuaSystem::HasMate(const CBaseObject* object) {
  if (!State || !object || !PushMate(State, object)) return false;
  lua_pop(State, 1);
  return true;
}

void CLuaSystem::CheckNontransferableMates(const Dynarray<CBaseObject*>& transferred) {
  if (!IsRunning()) return;
  CConsole::print(3, "----=====Checking mates=====----");
  Dynarray<CBaseObject*> objects;
  IScriptWorld::Get()->ListSceneObjects(objects);
  for (CBaseObject* object : objects) {
    if (Contains(transferred, object) || !HasMate(object)) continue;
    CConsole::print(1, "Nontransferable %s (%08x) has mate", NameOf(object).c_str(),
                    unsigned(reinterpret_cast<uintptr_t>(object)));
    DumpMate(object);
  }
  CConsole::print(3, "----=====Finished=====----");
}

void CLuaSystem::ValidateTable(int depth, std::string& path,
                               const Dynarray<CBaseObject*>& transferred,
                               std::vector<const void*>& visiting) {
  lua_State* L = State;
  // Tables are recognised by address. Only those on the current route are listed, so a cycle ends
  // here while a table shared by two routes is walked once for each.
  const void* self = lua_topointer(L, -1);
  if (depth > kMaxNesting || !lua_checkstack(L, 6) ||
      std::find(visiting.begin(), visiting.end(), self) != visiting.end())
    return;
  visiting.push_back(self);
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table)) {
    // The length before this step, restored below, so that each path names only its own route,
    // such as "globals()['gDoors'][3]".
    const size_t length = path.size();
    char step[64];
    if (lua_type(L, -2) == LUA_TNUMBER) {
      std::snprintf(step, sizeof step, "[%.16g]", lua_tonumber(L, -2));
      path += step;
    } else if (lua_type(L, -2) == LUA_TSTRING) {
      path += "['";
      path += lua_tostring(L, -2);
      path += "']";
    } else {
      path += "[--invalid table index type--]";
    }
    if (lua_type(L, -1) == LUA_TTABLE) {
      ValidateTable(depth + 1, path, transferred, visiting);
    } else if (CBaseObject* object = GameObjectOf(L, -1)) {
      // Only values are tested; an object used as a key is left in place.
      if (!Contains(transferred, object)) {
        if (Hooks.ReportValidation && Hooks.ReportValidation())
          CConsole::print("validate: %s", path.c_str());
        // Clearing an existing field while walking is allowed; the key is data, never code.
        lua_pushvalue(L, -2);
        lua_pushnil(L);
        // The raw write bypasses metatables, so the entry itself goes and no script code runs
        // during the walk.
        lua_rawset(L, table);
      }
    }
    path.resize(length);
    lua_pop(L, 1);
  }
  visiting.pop_back();
}

void CLuaSystem::ValidateScriptReferences() {
  if (!IsRunning()) return;
  const Dynarray<CBaseObject*> transferred = CollectTransferred();
  const int top = lua_gettop(State);
  std::vector<const void*> visiting;
  for (CBaseObject* object : transferred) {
    // Travelling objects without a mate have no fields to check; the others are walked before the
    // globals.
    if (!PushMate(State, object)) continue;
    std::string path = "_obj('" + NameOf(object) + "')";
    ValidateTable(1, path, transferred, visiting);
    lua_settop(State, top);
  }
  std::string path = "globals()";
  lua_pushvalue(State, LUA_GLOBALSINDEX);
  ValidateTable(1, path, transferred, visiting);
  lua_settop(State, top);
}
