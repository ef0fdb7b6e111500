/*
 * Defines the program's one hook table; every pointer starts null.
 */
#include "world/manager/CharacterHooks.h"

sCharacterHooks gCharacterHooks;
