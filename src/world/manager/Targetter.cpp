#include "world/manager/Targetter.h"

#include "script/LuaSystem.h"

void CTargetter::ForgetScriptSide(CLuaSystem& host) {
  host.RemoveMate(this, "CTargetter");
  host.RemoveMate(&triangle, "sRayShootTriangleInfo");
  // The views scripts may keep of the other embedded values.
  host.RemoveMate(&plane, "const Vector");
  host.RemoveMate(&ray, "const CVector3");
  host.RemoveMate(&matrix, "const Matrix");
  host.RemoveMate(&tmatrix, "const Matrix");
}
