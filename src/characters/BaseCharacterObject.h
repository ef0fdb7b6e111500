// The character. So far its kind and its nodes of the PlayerCharacters and Characters lists;
// characters come with the character code.
#pragma once

#include "world/MeshObject.h"

class CBaseCharacterObject : public CMeshObject {
 public:
  CBaseCharacterObject() { kind |= OBJ_CHARACTER; }
  ITEM_CLASS(CBaseCharacterObject)

  sListNode<CBaseCharacterObject> PlayerCharactersNode;
  sListNode<CBaseCharacterObject> CharactersNode;
};
