// The character. So far its kind and its nodes of the PlayerCharacters and Characters lists;
// characters come with the character code.
#pragma once

#include "core/GlobalTimer.h"
#include "world/MeshObject.h"

class CBaseCharacterObject : public CMeshObject {
 public:
  CBaseCharacterObject() { kind |= OBJ_CHARACTER; }
  ITEM_CLASS(CBaseCharacterObject)
  // Leaves the character lists: the world update walks them.
  ~CBaseCharacterObject() override;
  // The per-frame update around the character's "GameUpdate" script call; they come with the
  // character code.
  virtual void ResetFrameFlags() {}
  virtual void UpdateFrame(const CGameTime& time) {}
  // Moves the player character by the vector; a zero vector makes it stand. The movement itself
  // comes with the character code.
  virtual void ControlPlayerMovement(const Vector& movement, int a, int b, int c) {}
  // Moves the character to a world point, onto the platform when one is given. So far it sets
  // the position; walking, platforms and the encounter checks come with the character code.
  virtual void MoveToPosition(const Vector& position, int flags, CBaseObject* platform) {
    SetPosition(WorldToParentSpace(position));
  }

  sListNode<CBaseCharacterObject> PlayerCharactersNode;
  sListNode<CBaseCharacterObject> CharactersNode;
};
