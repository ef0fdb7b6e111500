// What the free-space map and the path finder read of characters: the object manager's
// character list as records, and a character's tile box at a point. Characters implement it and
// install it when the program starts (characters sits above navigation); none installed reads
// as a scene without characters.
#pragma once

#include <functional>

#include "navigation/FsmSnapshot.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

class CBaseCharacterObject;
class CBaseObject;
class CMeshObject;
class CObjectManager;

class CNavigationCharacters {
 public:
  virtual ~CNavigationCharacters() = default;

  static inline const CNavigationCharacters* Installed = nullptr;

  virtual const CBaseObject* AsObject(const CBaseCharacterObject* character) const = 0;
  virtual bool IsDead(const CBaseCharacterObject* character) const = 0;
  // The cells the character's tile box covers when it stands at the point.
  virtual COctBox GetTileBoxV(const CBaseCharacterObject* character, const CVector3& at) const = 0;
  // Calls f for every character of the manager (none: the current one) in its order, as a record
  // (stamp 0) with the character as a mesh.
  virtual void ForEach(
      CObjectManager* manager,
      const std::function<void(const sFsmCharacterShot& shot, CMeshObject* live)>& f) const = 0;

  // The same, with none installed or no character answering as the lists would.
  static const CBaseObject* ObjectOf(const CBaseCharacterObject* character) {
    return character && Installed ? Installed->AsObject(character) : nullptr;
  }
};
