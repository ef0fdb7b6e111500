// The object manager's steps over its character lists that read the characters' own members,
// installed as character hooks (world/manager/CharacterHooks.h); each names the manager's member it
// serves.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Dynarray.h"

class CBaseCharacterObject;
class CBaseObject;
class CListedCharacter;
class CObjectManager;
class CTestBoxObject;
class Vector;

// CObjectManager::FindCharacterByClass: characters other than the from object and not dead;
// modes 3 to 6 search inside a test box (3 and 4 the one the from character holds), 3 and 5
// the nearest, 4 and 6 a random one.
CBaseCharacterObject* FindCharacterByClass(CObjectManager& manager, const char* classWord, int mode,
                                           CBaseObject* from, CTestBoxObject* box);
// CObjectManager::ProcessChangeRequest for a living character: all but its deletion.
void ChangeCharacter(CObjectManager& manager, CListedCharacter* old, CBaseObject* replacement,
                     int32_t value);
// CObjectManager::BeginGame's passes "init chars", "init dmgsfx" and "init plr visblt".
void InitCharacters(CObjectManager& manager);
void RestartDamageEffects(CObjectManager& manager,
                          const std::function<bool(const CBaseObject*)>& skip);
void ResolveSeeForAll(CObjectManager& manager);
// CObjectManager::PlaceTransferredCharacters: the player characters among the objects.
int PlaceTransferredCharacters(const Dynarray<CBaseObject*>& objects, const Vector& position,
                               const Vector& rotation);
