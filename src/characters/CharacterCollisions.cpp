// What the colliding meshes and platforms ask of a character (world/objects/MeshObjectCollisions.cpp),
// installed as character hooks from CharacterPerception.cpp.
#include "characters/CharacterCollisions.h"

#include "characters/BaseCharacterObject.h"
#include "navigation/FreeSpaceMap.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"

// Players with their box against everything, others with their tile box against the map's cells.
bool CharacterFits(const CListedCharacter* listed, const Vector& at, const CBaseObject* ignore) {
  const CFreeSpaceMap* map = gObjectManager ? gObjectManager->FreeSpaceMap : nullptr;
  if (!map) return true;
  const CBaseCharacterObject* character = AsCharacter(listed);
  const CVector3 point(at);
  // A player's box is on the map's character list too: it must not stand in its own way.
  if (gObjectManager->IsOnPlayerCharactersList(character))
    return map->Fits(character->GetTileFormV(point), 0, character, character, ignore);
  return map->Fits_TileOnly(character->GetTileBoxV(point), 0, character, ignore, character);
}

bool PassesCollisionFilter(const CMeshObject& object, const CBaseCharacterObject* character) {
  const CMeshTemplate* mesh = object.GetMeshTemplate();
  if (!mesh || !character) return true;
  if (mesh->DC_affects_player_only &&
      !(gObjectManager && gObjectManager->IsOnPlayerCharactersList(character)))
    return false;
  if (!mesh->DC_affects_characters_of_class.empty())
    return character->TestClass(mesh->DC_affects_characters_of_class.c_str());
  return true;
}

bool IsDeadCharacter(const CListedCharacter* character) { return AsCharacter(character)->Dead; }

void MoveCharacterTo(CListedCharacter* character, const Vector& at, CBaseObject* platform) {
  AsCharacter(character)->MoveToPosition(at, 0, platform);
}

bool RescueCharacter(CListedCharacter* listed, uint64_t stamp) {
  CBaseCharacterObject* character = AsCharacter(listed);
  const int flags = character->GetMovementQueryFlags(false);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (character->RescueFromBadLock(flags, attempt)) return true;
    if (stamp && !(gObjectManager && gObjectManager->Registry.IsAlive(character, stamp)))
      return true;
  }
  return false;
}

void SettleRider(CListedCharacter* listed) {
  CBaseCharacterObject* rider = AsCharacter(listed);
  rider->MovedThisFrame = false;
  rider->MoveAndRotateCharacter(CVector3(0, 0, 0),
                                rider->GetMovementSpeed(rider->CurrentMovementMode, 0), 0, 0);
}
