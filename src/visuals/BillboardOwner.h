// What the world objects made of one billboard system share: their scale read from the system,
// the game pass seeing a system placed around the camera, the editor marker, drawing out of the
// fog, and their place on the Animated list.
#pragma once

#include <cstdint>

#include "visuals/BillboardSystem.h"

class CBaseObject;

// (Size, Size x Aspect, Size).
CVector3 BillboardScale(const CBillboardSystem& system);
// The game pass sees a system placed around the camera wherever its object stands, unless the
// object is hidden.
bool IsSeenAroundCamera(const CBaseObject& owner, const CBillboardSystem& system, int pass);
// The cross gizmo of a selected object, the sprite's outline in the colour, then the sprite.
void DrawBillboardMarker(const CBaseObject& owner, CBillboardSystem& system, const Vector& colour);
// The object's drawing in the pass, with the fog off around it for an unfogged system.
void DrawOutsideFog(CBaseObject& owner, const CBillboardSystem& system, int pass);
// Switched off the object leaves the Animated list; switched on it joins when its system
// animates, and answers whether it did.
bool FollowDisable(CBaseObject& owner, const CBillboardSystem& system, bool off);
// At registration: on the Animated list when the system animates, and the animation restarted.
void StartBillboard(CBaseObject& owner, CBillboardSystem& system, int64_t now);
