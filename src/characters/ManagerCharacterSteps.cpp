// The object manager's steps over its character lists that read the characters' own members:
// the search by class word, the change of a character into another object, and the begin-game
// passes. The manager reaches them through the character hooks (world/manager/CharacterHooks.h).
#include "characters/ManagerCharacterSteps.h"

#include <cstdio>

#include "characters/BaseCharacterObject.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/ObjectSearch.h"
#include "world/objects/TestBoxObject.h"
#include "world/manager/WorldDialogs.h"

// Searches the manager's characters, swaps one for another object and prepares them for the start
// of play. The search reduces its modes to nearest or random plus an optional box, and leaves the
// choice to SearchByClass. The change moves children, references, list places and state from the
// old character to its replacement, and ends by starting MM_CHANGE_END on it. The remaining
// functions are plain passes over a list that skip the entries they don't concern.
CBaseCharacterObject* FindCharacterByClass(CObjectManager& manager, const char* classWord, int mode,
                                           CBaseObject* from, CTestBoxObject* box) {
  if (!from) return nullptr;
  const Vector& p = from->renderMatrix[3];
  // Modes 3 and 4 ignore the caller's box. A from object that isn't a character gives a null box,
  // and the search then returns null.
  if (mode == 3 || mode == 4) {
    auto* holder = dynamic_cast<CBaseCharacterObject*>(from);
    box = holder ? holder->HeldTestBox : nullptr;
  }
  if (mode >= 3 && mode <= 6) {
    if (!box) return nullptr;
    mode = (mode == 3 || mode == 5) ? SEARCH_NEAREST : SEARCH_RANDOM;
  } else {
    // Other modes drop a box that was passed in, so the filter below tests only identity and
    // death.
    box = nullptr;
  }
  return AsCharacter(SearchByClass(
      manager.Characters, classWord, mode,
      [&](CListedCharacter* listed) {
        CBaseCharacterObject* c = AsCharacter(listed);
        return c != from && !c->Dead && (!box || box->IsInside(c));
      },
      [&](CListedCharacter* c) { return SquaredDistance(c->renderMatrix[3], p); }));
}

void ChangeCharacter(CObjectManager& manager, CListedCharacter* listed, CBaseObject* replacement,
                     int32_t value) {
  CBaseCharacterObject* old = AsCharacter(listed);
  const Vector position = old->renderMatrix[3];
  const Vector rotation = old->Rotation;
  old->Enable(false, false);
  old->Hide(true, false);
  // The next child is read first, because ChangeParent may relink the child being visited.
  for (CBaseObject* child = old->objfirst; child;) {
    CBaseObject* following = child->next;
    if (child->TestClass("-System")) child->ChangeParent(replacement);
    child = following;
  }
  std::snprintf(replacement->Name, sizeof replacement->Name, "%s", old->Name);
  const uint32_t oldID = old->id;
  const uint32_t newID = replacement->id;
  // This runs while the old character is still on the update list, so its own references are
  // replaced too.
  for (CBaseObject* o = manager.Update.first; o; o = o->UpdateNode.next)
    o->ReplaceReference(oldID, newID);
  if (gWorldDialogs) gWorldDialogs->ReplaceParticipant(old, replacement);
  for (CCombatEffect* a = manager.Attacks.first; a; a = a->AttacksNode.next)
    a->OnObjectReplaced(old, replacement);
  for (CCombatEffect* e = manager.Effects.first; e; e = e->EffectsNode.next)
    e->OnObjectReplaced(old, replacement);

  // Null when the replacement isn't a character. References and children still move, but no state,
  // position or player place is passed on.
  auto* successor = dynamic_cast<CBaseCharacterObject*>(replacement);
  if (successor) successor->CopyStateFrom(old);
  if (manager.IsOnPlayerCharactersList(old)) {
    manager.RemoveObjectFromPlayerCharactersList(old);
    if (successor) manager.AddObjectToPlayerCharactersList(successor);
  }
  // The old character is only unlinked here. It must stay alive to the end, since its Platform is
  // read below.
  manager.RemoveObjectFromCharactersList(old);
  manager.RemoveObjectFromUpdateList(old);
  manager.RemoveObjectFromAnimatedList(old);
  manager.RemoveObjectFromFliersList(old);
  manager.RemoveObjectFromNoticeableList(old);
  if (successor) {
    if (successor->CurrentWeapon && !successor->CanUseCurrentWeapon()) {
      successor->SetCurrentWeapon(nullptr);
      successor->AutoselectItems(false);
    }
    successor->SetRotation(rotation);
    successor->MoveToPosition(position, successor->GroundMaterial, old->Platform, 3);
    successor->StartPosition = CVector3(position);
    successor->SetStartingTile();
    // Set before the start, because MM_CHANGE_END reads it: 0 plays the closing clip, another
    // value ends the mode at once.
    successor->ChangeAnimationsOff = value;
    successor->StartMovement(CBaseCharacterObject::MM_CHANGE_END, Vector{0, 0, 0, 0});
  }
}

void InitCharacters(CObjectManager& manager) {
  for (CBaseCharacterObject* c = AsCharacter(manager.Characters.first); c;
       c = AsCharacter(c->CharactersNode.next)) {
    c->SetStartPosition();
    c->SetStartingTile();
  }
}

void RestartDamageEffects(CObjectManager& manager,
                          const std::function<bool(const CBaseObject*)>& skip) {
  for (CBaseCharacterObject* c = AsCharacter(manager.Characters.first); c;
       c = AsCharacter(c->CharactersNode.next))
    if (!skip(c)) c->RestartDamageEffects();
}

void ResolveSeeForAll(CObjectManager& manager) {
  for (CBaseCharacterObject* c = AsCharacter(manager.Characters.first); c;
       c = AsCharacter(c->CharactersNode.next))
    if (!c->Dead) c->ResolveSeeForAll();
}

int PlaceTransferredCharacters(const Dynarray<CBaseObject*>& objects, const Vector& position,
                               const Vector& rotation) {
  int placed = 0;
  for (CBaseObject* o : objects) {
    // The cast also turns a null entry into null, so such entries are skipped and not counted.
    auto* c = dynamic_cast<CBaseCharacterObject*>(o);
    if (!c || !c->IsPlayerCharacter()) continue;  // off its list while it travels
    c->LeavePlatform();
    c->SetPosition(position);
    c->SetRotation(rotation);
    c->MoveAndRotateCharacter(CVector3(0, 0, 0), c->GetMovementSpeed(0, 0), 0, 0);
    ++placed;
  }
  return placed;
}
