// What the free-space map and the path finder read of characters (navigation sits below
// characters): the object manager's character list as records and a character's tile box at a
// point. Installed when the program starts.
#include "characters/BaseCharacterObject.h"
#include "navigation/NavigationCharacters.h"
#include "world/manager/ObjectManager.h"

namespace {

class CCharacterNavigation : public CNavigationCharacters {
 public:
  const CBaseObject* AsObject(const CBaseCharacterObject* character) const override {
    return character;
  }

  bool IsDead(const CBaseCharacterObject* character) const override {
    return character->Dead != 0;
  }

  COctBox GetTileBoxV(const CBaseCharacterObject* character, const CVector3& at) const override {
    return character->GetTileBoxV(at);
  }

  void ForEach(CObjectManager* manager,
               const std::function<void(const sFsmCharacterShot&, CMeshObject*)>& f)
      const override {
    if (!manager) manager = gObjectManager;
    if (!manager) return;
    for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      sFsmCharacterShot s;
      s.Object = c;
      s.Base = c;
      s.Enabled = c->enabled != 0;
      s.Dead = c->Dead != 0;
      c->GetTileForm(s.Form);
      s.WorldBox = c->worldBox;
      s.TileBox = c->GetTileBox();
      s.VerticalOffset = c->VerticalOffset;
      f(s, c);
    }
  }
};

const CCharacterNavigation kCharacterNavigation;

}  // namespace

static const bool kCharacterNavigationInstalled =
    (CNavigationCharacters::Installed = &kCharacterNavigation, true);
