#include "visuals/Efx3dVisLibrary.h"

CEfx3dVisLibrary gEfx3dVisLibrary;

void CEfx3dVisLibrary::Clear() {}
