// What the generated editor package calls. Included by the generated code only.
#pragma once

#include "script/GeneratedBinding.h"
#include "script/packages/EditorBindings.h"

class CBaseObject;

// The editor's own steps that have nothing to act on here: they return at once.
inline void ScriptEditorNothing() {}
inline void ScriptEditorText(const char*) {}
inline void ScriptEditorObject(CBaseObject*) {}
