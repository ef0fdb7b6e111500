// The base of every user-interface object that scripts see and the engine calls by event name.
// It carries the tag: the script class under which the object is pushed, so a script can give
// each screen or element a class of its own.
#pragma once

class CStopwatch;

class CLuaElement {
 public:
  CLuaElement() = default;
  CLuaElement(const CLuaElement& other);
  CLuaElement& operator=(const CLuaElement& other);
  // The element's script fields and any clone entry go with it, under every tag it had.
  virtual ~CLuaElement();

  // Null and the empty text are the same: an empty text is never kept.
  void SetTag(const char* tag);
  const char* GetTag() const { return Tag; }
  // The script's "delete" of the element, timed on the user interface's event stopwatch.
  void CallScriptDelete();

  // The stopwatch of the user interface's events; the application hands it down.
  static void SetEventStopwatch(CStopwatch* watch) { EventWatch = watch; }

 private:
  char* Tag = nullptr;
  static CStopwatch* EventWatch;
};
