// What the colliding meshes and platforms ask of a character, installed as character hooks
// (world/manager/CharacterHooks.h).
#pragma once

#include <cstdint>

class CBaseCharacterObject;
class CBaseObject;
class CListedCharacter;
class CMeshObject;
class Vector;

bool CharacterFits(const CListedCharacter* character, const Vector& at, const CBaseObject* ignore);
// CMeshObject::PassesCollisionFilter: player only, class words.
bool PassesCollisionFilter(const CMeshObject& mesh, const CBaseCharacterObject* character);
bool IsDeadCharacter(const CListedCharacter* character);
void MoveCharacterTo(CListedCharacter* character, const Vector& at, CBaseObject* platform);
// The character's own rescue, which searches wider than the mesh's; true when freed or gone.
bool RescueCharacter(CListedCharacter* character, uint64_t stamp);
// After its platform was replaced: a still move with the current movement mode's speed.
void SettleRider(CListedCharacter* rider);
