// The script host. So far the close that a failed or stopped game calls; the Lua state, script
// loading and calls come with the scripting code.
#pragma once

class CLuaSystem {
 public:
  void Close();
};

extern CLuaSystem gLua;
