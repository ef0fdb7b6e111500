// The console package: the console's colours as constants, the class CConsole and the global
// gConsole.
#pragma once

struct lua_State;
class CConsole;

// Opens the package; returns 1.
int OpenConsoleBindings(lua_State* L);
// Sets the package's globals to nil; nothing calls it, the host closes the whole state instead.
void CloseConsoleBindings(lua_State* L);

// The members the package's wrappers call beside the console's own.
// A script text is printed as it stands: it is the argument of "%s", so a percent sign in it is
// not a conversion; a text past the console's 64 KB buffer is cut.
void ScriptConsolePrint(CConsole* console, const char* text);
void ScriptConsolePrint(CConsole* console, double level, const char* text);
// The percent form (clamped by the console at 100) and the count form, the numbers truncated.
void ScriptShowProgress(CConsole* console, double percent);
void ScriptShowProgress(CConsole* console, double current, double total);
