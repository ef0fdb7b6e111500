// The base of every user-interface object that scripts see and the engine calls by event name.
// It carries the tag: the script class under which the object is pushed, so a script can give
// each screen or element a class of its own.
#pragma once

#include <cstdint>

class CBaseObject;
class CStopwatch;
struct lua_State;

class CLuaElement {
 public:
  CLuaElement();
  CLuaElement(const CLuaElement& other);
  CLuaElement& operator=(const CLuaElement& other);
  // The element's script fields and any clone entry go with it, under every tag it had.
  virtual ~CLuaElement();

  // Null and the empty text are the same: an empty text is never kept.
  void SetTag(const char* tag);
  const char* GetTag() const { return Tag; }
  // The script's "delete" of the element, timed on the user interface's event stopwatch.
  void CallScriptDelete();

  // The element's script method of that name, timed on the user interface's event stopwatch;
  // the forms with an argument pass nothing when it is null.
  void RaiseEvent(const char* name);
  void RaiseEventElement(const char* name, CLuaElement* other);
  void RaiseEventObject(const char* name, CBaseObject* object);

  // The stopwatch of the user interface's events; the application hands it down.
  static void SetEventStopwatch(CStopwatch* watch) { EventWatch = watch; }

  // The registry of live elements: a script may delete any element inside any event, so code
  // that walks elements around script calls keeps (element, stamp) and asks before going on.
  // Stamps are never handed out twice, so a new element at a dead one's address is not taken
  // for it. Main thread only.
  uint64_t GetLifeStamp() const { return LifeStamp; }
  static bool IsAlive(const CLuaElement* element, uint64_t stamp);
  // How many elements have gone so far: while it stands still, every element known alive before
  // still is, and a walk need not ask the registry again.
  static uint64_t Departures() { return DepartureCount; }

 private:
  char* Tag = nullptr;
  uint64_t LifeStamp = 0;
  static CStopwatch* EventWatch;
  static inline uint64_t DepartureCount = 0;
};

// Pushes the element under the script type its tag names; nil for a null element. A tag that names
// no registered type, or no tag, gives a plain user value without class operations: a script class
// reaches an element only once the script has registered it.
void PushScriptElement(lua_State* L, CLuaElement* element);
