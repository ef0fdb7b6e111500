/*
 * Defines the one shared set of hooks, both null until installed.
 */
#include "properties/TextureSlotHooks.h"

sTextureSlotHooks gTextureSlotHooks;
