#include "app/CommercialScreens.h"

void ShowCommercialScreen(int screen) {}
