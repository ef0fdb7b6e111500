// What the generated application package calls. Included by the generated code only.
#pragma once

#include <tolua++.h>

#include "app/Game.h"
#include "script/GeneratedBinding.h"
#include "ui/LEUserInterfaceScreen.h"

inline bool ScriptIsGamePaused(CGame* game) { return game->Paused; }
inline void ScriptBlockInput(CGame* game, bool block) { game->InputBlocked = block; }
inline bool ScriptIsInputBlocked(CGame* game) { return game->InputBlocked; }
