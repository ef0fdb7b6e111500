// What the generated objects package calls beside the engine's own classes. Included by the
// generated code only.
#pragma once

#include "script/GeneratedBinding.h"
#include "world/ObjectManager.h"
#include "world/TemplateManager.h"

#define TOLUA_DISABLE_tolua_set_gObjectManager_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gObjectManager_ptr, "CObjectManager", gObjectManager)
#define TOLUA_DISABLE_tolua_set_gTemplateManager_ptr
SCRIPT_ENGINE_OWNED_GLOBAL_SETTER(tolua_set_gTemplateManager_ptr, "CTemplateManager",
                                  gTemplateManager)
