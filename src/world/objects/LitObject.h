// The record by which a drawn object has its lights picked (render/DynamicLight.h): the centre
// of its own box in the world, the height of its location and its terrain block range.
#pragma once

#include "render/DynamicLight.h"

class CBaseObject;

sLitObject LitObject(const CBaseObject* object);
