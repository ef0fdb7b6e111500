// The part of a character the object manager's character lists see: the mesh object with the
// nodes of the PlayerCharacters and Characters lists. The character itself comes with the
// character code on the floor above; the world reaches its per-frame steps through the virtuals
// here and the rest through the character hooks (world/manager/CharacterHooks.h).
#pragma once

#include "world/objects/MeshObject.h"
#include "world/manager/ObjectList.h"

class CBaseCharacterObject;
class CGameTime;

class CListedCharacter : public CMeshObject {
 public:
  // Clears the frame's moved and rotated flags.
  virtual void ResetFrameFlags() {}
  // The character's step of the frame.
  virtual void UpdateFrame(const CGameTime& time) {}
  // The whole character, for the lower floors' calls that take one and only pass it on.
  virtual CBaseCharacterObject* Character() = 0;
  // What an effect anchored on the character reads: the matrix its model is drawn with, how far
  // it is drawn above the ground, and the matrix its attacks leave from.
  virtual const Matrix& GetModelMatrix() const { return renderMatrix; }
  virtual float GetHeightAboveGround() const { return 0; }
  virtual Matrix GetAttackOriginMatrix() { return renderMatrix; }

  sListNode<CListedCharacter> PlayerCharactersNode;
  sListNode<CListedCharacter> CharactersNode;
};
