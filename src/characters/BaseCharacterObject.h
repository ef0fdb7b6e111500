// The character. So far its kind and its nodes of the PlayerCharacters and Characters lists;
// characters come with the character code.
#pragma once

#include "core/GlobalTimer.h"
#include "terrain/Terrain.h"
#include "world/MeshObject.h"

class CTestBoxObject;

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

  // Perception as objects reach it; the rest of perception comes with the character code.
  // Records a stimulus of a kind (0 to 7) heard at the point from the source.
  virtual void RegisterStimulus(int kind, const CVector3& point, CBaseObject* source,
                                float value) {}
  // The Weapon_type of the weapon in hand, 0 without one.
  virtual int GetCurrentWeaponMode() const { return 0; }
  // The object is being deleted: the character's own references to it go.
  virtual void ClearReferencesTo(const CBaseObject* object) {}

  // Game start and level transfers; they come with the character code. The two placement calls
  // every character gets once the carried objects have arrived: its start position, then its
  // start tile (false when the final cell is not valid).
  virtual void SetStartPosition() { StartPosition = CVector3(Position); }
  virtual bool SetStartingTile() { return true; }
  // Restarts every damage-effect slot (of eleven) that holds an active effect.
  virtual void RestartDamageEffects() {}
  // Unless the character is dead, every non-player character re-checks what it sees.
  virtual void ResolveSeeForAll() {}
  // Leaves the rider list of the platform it rode; the riding link is cleared.
  virtual void LeavePlatform() { Platform = nullptr; }
  // The speed of a movement kind (0 ground) for the MOVE flags, and one movement step.
  virtual float GetMovementSpeed(int kind, int flags) const { return 0; }
  virtual void MoveAndRotateCharacter(const Vector& wish, float speed) {}

  // The change into another object: the successor takes the state over, starts a movement mode
  // with a vector, and checks its weapon.
  virtual void CopyStateFrom(CBaseCharacterObject* old) {
    for (int i = 0; i < kStimulusKinds; ++i) StimulusRecords[i] = old->StimulusRecords[i];
    StartPosition = old->StartPosition;
  }
  virtual void StartMovement(int mode, const Vector& vector) {}
  virtual void SetCurrentWeapon(CBaseObject* weapon) { CurrentWeapon = weapon; }
  virtual void AutoselectItems(bool keepWeapon) {}
  // Whether the weapon in hand may be used by this character; without weapons, always.
  virtual bool CanUseCurrentWeapon() const { return true; }

  static constexpr int MM_CHANGE_END = 22;
  uint8_t Dead = 0;
  CTestBoxObject* HeldTestBox = nullptr;  // the test box the character holds (its zone), if any
  CBaseObject* Platform = nullptr;  // what the character stands on and rides
  CBaseObject* CurrentWeapon = nullptr;
  int32_t ChangeAnimationsOff = 0;  // the value a change request hands over

  // One record per stimulus kind.
  struct sStimulusRecord {
    CGameTime HeardTime;
    CGameTime NotifiedTime;
    CVector3 Position{0, 0, 0};
    CBaseObject* Source = nullptr;
    float Value = 0;
  };
  static constexpr int kStimulusKinds = 8;
  sStimulusRecord StimulusRecords[kStimulusKinds];
  CVector3 StartPosition{0, 0, 0};  // the position at game start: the centre of the zone
  // The character's own hearing multiplier counts while its switch is on.
  float HearingMultiplier = 1.0f;
  uint8_t HearingMultiplierOn = 0;

  sListNode<CBaseCharacterObject> PlayerCharactersNode;
  sListNode<CBaseCharacterObject> CharactersNode;
  // The character list of the block slot it stands in.
  sTerrainSlotLink TerrainSlotLink;
};
