/*
 * Defines the one shared hooks object, which lives for the whole run.
 */
#include "world/CharacterHooks.h"

sCharacterHooks gCharacterHooks;
