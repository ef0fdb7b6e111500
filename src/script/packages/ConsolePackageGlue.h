// What the generated console package calls beside the console's own members. Included by the
// generated code only.
#pragma once

#include "core/Console.h"
#include "script/GeneratedBinding.h"
#include "script/packages/ConsoleBindings.h"

// The console is a singleton owning its thread: scripts may not replace it, nor clear it.
#define TOLUA_DISABLE_tolua_set_gConsole_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gConsole_ptr, "CConsole", gConsole)
