/*
 * Showing a commercial screen does nothing here: the call returns at once.
 */
#include "core/CommercialScreens.h"

void ShowCommercialScreen(int screen) {}
