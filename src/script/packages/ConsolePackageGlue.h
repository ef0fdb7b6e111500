// What the generated console package calls beside the console's own members. Included by the
// generated code only.
#pragma once

#include "core/Console.h"
#include "script/GeneratedBinding.h"

// A script text is printed as it stands: it is the argument of "%s", so a percent sign in it is
// not a conversion; a text past the console's 64 KB buffer is cut.
void ScriptConsolePrint(CConsole* console, const char* text);
void ScriptConsolePrint(CConsole* console, double level, const char* text);
// The percent form (clamped by the console at 100) and the count form, the numbers truncated.
void ScriptShowProgress(CConsole* console, double percent);
void ScriptShowProgress(CConsole* console, double current, double total);

// The console is a singleton owning its thread: scripts may not replace it, nor clear it.
#define TOLUA_DISABLE_tolua_set_gConsole_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gConsole_ptr, "CConsole", gConsole)
