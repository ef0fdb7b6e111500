/*
 * Opens the console package for scripts and turns Lua's double arguments into the int and float
 * parameters the console takes. OpenConsoleBindings registers the CConsole type inside the package
 * before the generated opener runs.
 */
#include "script/packages/ConsoleBindings.h"

#include <cmath>

#include "core/Console.h"
#include "script/BindingRuntime.h"
#include "script/packages/MathBindings.h"

int tolua_ConsolePackage_open(lua_State* L);  // generated from ConsolePackage.pkg

void ScriptConsolePrint(CConsole*, const char* text) { CConsole::print(0, "%s", text); }

void ScriptConsolePrint(CConsole*, double level, const char* text) {
  // A level of 2.9 becomes 2, NaN becomes 0, and values past the int range stop at its ends.
  CConsole::print(ScriptTruncate(level), "%s", text);
}

void ScriptShowProgress(CConsole* console, double percent) {
  // Kept within the float's range, so the conversion is defined; the console clamps at 100.
  console->ShowProgress(std::isnan(percent) ? 0.0f
                                            : float(std::fmax(-1e30, std::fmin(percent, 1e30))));
}

void ScriptShowProgress(CConsole* console, double current, double total) {
  console->ShowProgress(ScriptTruncate(current), ScriptTruncate(total));
}

int OpenConsoleBindings(lua_State* L) {
  BeginPackage(L, "console");
  ScriptUserType(L, "CConsole");
  tolua_ConsolePackage_open(L);
  EndPackage(L);
  return 1;
}

void CloseConsoleBindings(lua_State* L) { ClosePackage(L, "console"); }
