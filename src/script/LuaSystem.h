// The script host. So far the close that a failed or stopped game calls; the Lua state, script
// loading and calls come with the scripting code.
#pragma once

class CLuaSystem {
 public:
  virtual ~CLuaSystem() = default;
  void Close();
  // The engine object is gone: the script side forgets it under its script type.
  virtual void RemoveMate(const void* object, const char* typeName) {}
};

extern CLuaSystem gLua;
