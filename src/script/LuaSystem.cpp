#include "script/LuaSystem.h"

CLuaSystem gLua;

void CLuaSystem::Close() {}
