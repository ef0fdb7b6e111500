// What the world's object code asks of the characters, whose code sits on the floor above it.
// The characters' code installs the hooks from a static registration of its own
// (CharacterPerception.cpp), as the template classes register their rows; in a program without
// the characters they stay null, and there are no characters to ask.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Dynarray.h"

class CBaseCharacterObject;
class CBaseObject;
class CGameTime;
class CListedCharacter;
class CMeshObject;
class CObjectManager;
class CTestBoxObject;
class CVector3;
class Vector;

struct sCharacterHooks {
  // Every character of the manager drops its references to the object being deleted and the
  // stimuli it caused.
  void (*forgetObject)(CObjectManager& manager, const CBaseObject* object) = nullptr;
  // The characters that hear the source's noise register it as a stimulus.
  void (*hearNoise)(CObjectManager& manager, CBaseObject* source, int kind, const CVector3& point,
                    float loudness) = nullptr;
  // The player's pointing: the aim and its accuracy with the weapon in hand, and the automatic
  // selection of target and usable object (CObjectManager::UpdateTarget, UpdateAutoSelection).
  void (*updateTarget)(CObjectManager& manager) = nullptr;
  void (*updateAutoSelection)(CObjectManager& manager, const CGameTime& time) = nullptr;
  // Whether the player may have the candidate marked by the target marker.
  bool (*isMarkable)(const CBaseObject& player, CBaseObject& candidate) = nullptr;
  // The extra drawing of the visible characters.
  void (*drawCharacterExtras)(CObjectManager& manager, int stage) = nullptr;
  // The manager's character search by class word (CObjectManager::FindCharacterByClass), and the
  // change of a living character into the object made for it (ProcessChangeRequest): the
  // successor takes over the old one's children, references, lists and state; the manager then
  // deletes the old one.
  CBaseCharacterObject* (*findCharacterByClass)(CObjectManager& manager, const char* classWord,
                                                int mode, CBaseObject* from,
                                                CTestBoxObject* box) = nullptr;
  void (*changeCharacter)(CObjectManager& manager, CListedCharacter* old, CBaseObject* replacement,
                          int32_t value) = nullptr;
  // The begin-game passes over the Characters list: the start positions and tiles ("init
  // chars"), the damage effects of those the skip test passes ("init dmgsfx"), the visibility of
  // the living ("init plr visblt").
  void (*initCharacters)(CObjectManager& manager) = nullptr;
  void (*restartDamageEffects)(CObjectManager& manager,
                               const std::function<bool(const CBaseObject*)>& skip) = nullptr;
  void (*resolveSeeForAll)(CObjectManager& manager) = nullptr;
  // Sets the player characters among the carried objects down at the position and rotation;
  // answers how many it placed (CObjectManager::PlaceTransferredCharacters).
  int (*placeTransferredCharacters)(const Dynarray<CBaseObject*>& objects, const Vector& position,
                                    const Vector& rotation) = nullptr;
  // What the colliding meshes and platforms ask of a character (MeshObjectCollisions.cpp):
  // whether it fits at the point (the character itself and `ignore` aside), whether the mesh's
  // collision filter lets it through, whether it is dead, its move to a point (on the platform,
  // or none), the rescue of one stuck (true when freed or gone) and its settling on a replaced
  // platform.
  bool (*characterFits)(const CListedCharacter* character, const Vector& at,
                        const CBaseObject* ignore) = nullptr;
  bool (*passesCollisionFilter)(const CMeshObject& mesh,
                                const CBaseCharacterObject* character) = nullptr;
  bool (*isDead)(const CListedCharacter* character) = nullptr;
  void (*moveCharacterTo)(CListedCharacter* character, const Vector& at,
                          CBaseObject* platform) = nullptr;
  bool (*rescueCharacter)(CListedCharacter* character, uint64_t stamp) = nullptr;
  void (*settleRider)(CListedCharacter* rider) = nullptr;
};

extern sCharacterHooks gCharacterHooks;
