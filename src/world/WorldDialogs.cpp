/*
 * Defines the global dialogs pointer, null until something assigns it.
 */
#include "world/WorldDialogs.h"

CWorldDialogs* gWorldDialogs = nullptr;
