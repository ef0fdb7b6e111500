// A character's damage modifier: a timed condition (drowning, poison, fire, freeze, a ban on
// attacking, blindness, deafness, hypnosis, burning ground or a plain one) the character owns one
// of per damage type for its whole life. Started with a value and a duration, it runs each frame
// until its end time and then stops; on the way it may drain the script life, change the
// movement or action mode, scale the senses, set the damage look and show the items the damage
// effect strings attach to its type's name.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "world/manager/CombatEffect.h"

class CBaseCharacterObject;
class CChunkFile;

class CDamageModifier : public CCombatEffect {
 public:
  // The damage types, the index into the character's entries; 8 holds none.
  enum : int {
    kStandard = 0,
    kDrowning = 1,
    kPoison = 2,
    kFire = 3,
    kFreeze = 4,
    kForbidAttack = 5,
    kBlindness = 6,
    kDeafness = 7,
    kSpecial = 8,
    kHypnosis = 9,
    kEarthBurning = 10,
    kTypes = 11
  };
  // The damage looks the character's rendering shows.
  enum : int { LOOK_NONE = 0, LOOK_FROZEN = 1, LOOK_BURNING = 2, LOOK_POISONED = 3 };
  // The size of the "da_1" item.
  static constexpr int kRecordSize = 36;

  explicit CDamageModifier(int damageType) : DamageType(damageType) {}
  // The modifier of the type, inactive; none for the empty entry 8 or an index out of range.
  static CDamageModifier* Create(int damageType);

  // The common start: the character becomes source and target at its anchor point, the type's
  // items start unless it is already active, then the end time and "OnDamageStart".
  virtual void Start(CBaseCharacterObject* character, float value, float duration);
  // The common stop: ends now, inactive, then "OnDamageStop".
  virtual void Stop(CBaseCharacterObject* character);
  // The per-frame step while active; most kinds have none.
  virtual void Update(CBaseCharacterObject* character) {}
  // The anchor point follows the character and the elements step; HasElements drops once none
  // is left.
  virtual void UpdateElements(CBaseCharacterObject* character);
  // Saves or loads the modifier through the chunk file; a refused record leaves it as it was.
  virtual void Transfer(CChunkFile& file);
  // An active modifier starts again for the time left after the base time (endless stays
  // endless), so that a loaded one gets its visuals back.
  virtual void Restart(const CGameTime& baseTime);
  // A new game: inactive, without elements, the sense whole.
  void Reset();
  // The character changed into another object: the loaded references follow it too.
  void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) override;
  using CCombatEffect::Update;
  using CCombatEffect::UpdateElements;

  // The duration in ticks: NaN counts as 0, and the size is limited to the endless 2^31 s.
  static int64_t DurationTicks(double seconds);
  // The type's name in the "Damage effect types" list, the tag its items carry.
  static void TypeName(int damageType, char* buffer, size_t size);

  int32_t EffectWord = 0;  // the effect base's word at the head of the saved record
  int32_t DamageType;
  float Value = 0;
  uint8_t HasElements = 0;
  uint8_t Active = 0;
  CGameTime StartTime;
  CGameTime EndTime;
  // Blindness and deafness: the sense multiplier, 1.0 while inactive.
  float Multiplier = 1.0f;

 protected:
  // Starts the items of the template's and (unless "no-commons") the globals' Damage_effects
  // tagged with the name, in phase 9.
  void StartDamageItems(CBaseCharacterObject* character, const char* name);
  // Sets the damage look (and its start, when it changes) with its end at EndTime.
  void SetLook(CBaseCharacterObject* character, int look);
  // The character's script life drops by the frame's step times the value, never below 0.
  void DrainLife(CBaseCharacterObject* character);
  // The kind's own saved items after the common ones.
  virtual void TransferKind(CChunkFile& file) {}

 private:
  // Where the references read from a save land until the game starts.
  CBaseObject* LoadedTarget = nullptr;
  CBaseObject* LoadedSource = nullptr;
};

// The kinds of the table, 0 to 10 without 8.
class CStandardDamageModifier : public CDamageModifier {
 public:
  CStandardDamageModifier() : CDamageModifier(kStandard) {}
};

class CDrowningDamageModifier : public CDamageModifier {
 public:
  CDrowningDamageModifier() : CDamageModifier(kDrowning) {}
  void Start(CBaseCharacterObject* character, float value, float duration) override;
  void Stop(CBaseCharacterObject* character) override;
  void Update(CBaseCharacterObject* character) override { DrainLife(character); }
};

class CPoisonDamageModifier : public CDamageModifier {
 public:
  CPoisonDamageModifier() : CDamageModifier(kPoison) {}
  void Start(CBaseCharacterObject* character, float value, float duration) override;
  void Stop(CBaseCharacterObject* character) override;
  void Update(CBaseCharacterObject* character) override { DrainLife(character); }
};

class CFireDamageModifier : public CDamageModifier {
 public:
  CFireDamageModifier() : CDamageModifier(kFire) {}
  void Start(CBaseCharacterObject* character, float value, float duration) override;
  void Stop(CBaseCharacterObject* character) override;
  void Update(CBaseCharacterObject* character) override { DrainLife(character); }
};

class CFreezeDamageModifier : public CDamageModifier {
 public:
  CFreezeDamageModifier() : CDamageModifier(kFreeze) {}
  void Start(CBaseCharacterObject* character, float value, float duration) override;
  void Stop(CBaseCharacterObject* character) override;
  void Update(CBaseCharacterObject* character) override;

  uint8_t PendingThaw = 0;

 protected:
  void TransferKind(CChunkFile& file) override;
};

class CForbidAttackDamageModifier : public CDamageModifier {
 public:
  CForbidAttackDamageModifier() : CDamageModifier(kForbidAttack) {}
};

// Blindness and deafness scale a sense by the value while they run.
class CSenseDamageModifier : public CDamageModifier {
 public:
  using CDamageModifier::CDamageModifier;
  void Start(CBaseCharacterObject* character, float value, float duration) override;
  void Stop(CBaseCharacterObject* character) override;

 protected:
  void TransferKind(CChunkFile& file) override;
};

class CBlindnessDamageModifier : public CSenseDamageModifier {
 public:
  CBlindnessDamageModifier() : CSenseDamageModifier(kBlindness) {}
};

class CDeafnessDamageModifier : public CSenseDamageModifier {
 public:
  CDeafnessDamageModifier() : CSenseDamageModifier(kDeafness) {}
};

class CHypnosisDamageModifier : public CDamageModifier {
 public:
  CHypnosisDamageModifier() : CDamageModifier(kHypnosis) {}
  void Start(CBaseCharacterObject* character, float value, float duration) override;
  void Stop(CBaseCharacterObject* character) override;
};

class CEarthBurningDamageModifier : public CDamageModifier {
 public:
  CEarthBurningDamageModifier() : CDamageModifier(kEarthBurning) {}
  void Update(CBaseCharacterObject* character) override;
};
