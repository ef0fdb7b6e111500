/*
 * Holds the shared pointer to the installed dialogs, initially null.
 */
#include "world/manager/WorldDialogs.h"

CWorldDialogs* gWorldDialogs = nullptr;
