// What the world's object code asks of the characters, whose code sits on the floor above it.
// The characters' code installs the hooks from a static registration of its own
// (CharacterPerception.cpp), as the template classes register their rows; in a program without
// the characters they stay null, and there are no characters to ask.
#pragma once

class CBaseObject;
class CGameTime;
class CObjectManager;
class CVector3;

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
};

extern sCharacterHooks gCharacterHooks;
