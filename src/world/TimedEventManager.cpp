/*
 * Defines the global event manager, which needs no separate creation.
 */
#include "world/TimedEventManager.h"

CTimedEventManager gTimedEventManager;
