/*
 * Holds the shared hook table, null before any static registration runs.
 */
#include "world/manager/EffectHooks.h"

sEffectHooks gEffectHooks;
