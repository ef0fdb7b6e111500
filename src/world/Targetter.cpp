/*
 * Removes the script mates of the targetter and of its triangle.
 */
#include "world/Targetter.h"

#include "script/LuaSystem.h"

void CTargetter::ForgetScriptSide(CLuaSystem& host) {
  host.RemoveMate(this, "CTargetter");
  host.RemoveMate(&triangle, "sRayShootTriangleInfo");
}
