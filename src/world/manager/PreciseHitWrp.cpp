/*
 * Drops the script side of the embedded triangle, found by its address, before the record goes.
 */
#include "world/manager/PreciseHitWrp.h"

#include "script/LuaSystem.h"

sPreciseHitWrp::~sPreciseHitWrp() { gLua.RemoveMate(&triangle, "sRayShootTriangleInfo"); }
