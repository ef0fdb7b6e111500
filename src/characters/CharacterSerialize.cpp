// The character's and the weapon's saved items. The plain state record "bc_1" is written and read
// field by field at fixed offsets, so that its layout does not follow the compiler's; the
// pointers it once held as they were are written as zero and come back only through their own
// reference items.
#include <algorithm>
#include <cstring>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponObject.h"
#include "characters/WeaponTemplate.h"
#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/LittleEndian.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/ItemObject.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/BaseTemplate.h"

namespace {

// One record's fields in both directions: saving stores each value at its offset, loading takes
// it back; a flag is read as set for any byte but 0.
class CRecordFields {
 public:
  CRecordFields(uint8_t* bytes, bool reading) : Bytes(bytes), Reading(reading) {}
  void Flag(size_t at, bool& value) {
    if (Reading)
      value = Bytes[at] != 0;
    else
      Bytes[at] = value ? 1 : 0;
  }
  void Byte(size_t at, uint8_t& value) {
    if (Reading)
      value = Bytes[at];
    else
      Bytes[at] = value;
  }
  void Int(size_t at, int32_t& value) {
    if (Reading)
      value = LoadI32(Bytes + at);
    else
      StoreI32(Bytes + at, value);
  }
  void Float(size_t at, float& value) {
    if (Reading)
      value = LoadF32(Bytes + at);
    else
      StoreF32(Bytes + at, value);
  }
  void Floats(size_t at, float* values, int count) {
    for (int i = 0; i < count; ++i) Float(at + 4 * size_t(i), values[i]);
  }
  void Vec3(size_t at, CVector3& value) {
    Float(at, value.x);
    Float(at + 4, value.y);
    Float(at + 8, value.z);
  }
  void Vec4(size_t at, Vector& value) {
    Float(at, value.x);
    Float(at + 4, value.y);
    Float(at + 8, value.z);
    Float(at + 12, value.w);
  }
  void Time(size_t at, CGameTime& value) {
    if (Reading)
      value = CGameTime(int64_t(LoadU64(Bytes + at)));
    else
      StoreU64(Bytes + at, uint64_t(value.Value));
  }

 private:
  uint8_t* Bytes;
  bool Reading;
};

constexpr int kStimulusRecordsAt = 348;
constexpr int kStimulusRecordSize = 40;

}  // namespace

void CBaseCharacterObject::TransferStateRecord(uint8_t (&bytes)[kStateRecordSize], bool reading) {
  CRecordFields f(bytes, reading);
  f.Byte(1, Dead);
  f.Flag(2, DialogOwnerEnabled);
  f.Flag(3, DialogPlayerEnabled);
  f.Vec3(4, PreviousPosition);
  f.Flag(16, DeathItemsCreated);
  f.Int(20, CurrentMovementMode);
  f.Int(24, MovementFlags);
  f.Time(28, CurrentMovementModeEndTime);
  f.Time(36, CurrentMovementModeStartTime);
  f.Time(44, CurrentMovementModePhaseTime);
  f.Vec3(52, CurrentMovementModeStartDir);
  f.Vec3(64, CurrentMovementModeEndDir);
  f.Int(76, CurrentMovementDirection);
  f.Int(80, CurrentMovementModeStage);
  f.Int(84, ChangeAnimationsOff);
  f.Float(88, CurrentMovementModeStartHeight);
  f.Float(92, CurrentMovementModeEndHeight);
  f.Int(96, CurrentActionMode);
  f.Time(100, CurrentActionModeStartTime);
  f.Time(108, CurrentActionModeEndTime);
  f.Time(116, CurrentActionModeSwitchTime);
  f.Int(124, CurrentActionModePhase);
  f.Int(128, CurrentActionModeFlags);
  f.Int(132, CurrentActionModeRepetition);
  f.Time(140, TargettingEndTime);
  // 148 and 160: movement-step words this character keeps no state in; written as zero.
  f.Float(152, LegsTwist);
  f.Float(156, CameraHeading);
  f.Time(164, LegsTurnStartTime);
  f.Time(172, LegsTurnEndTime);
  f.Flag(180, LegsTurning);
  f.Vec3(184, CurrentAcceleration);
  f.Vec3(196, StartPosition);
  f.Vec3(208, AdditionalVelocity);
  f.Vec3(220, CurrentVelocity);
  f.Flag(232, OnGround);
  f.Flag(233, GroundSnap);
  f.Flag(234, FallPending);
  f.Floats(236, GroundQuery, 4);
  f.Float(252, DrawOffsetY);
  f.Vec4(256, GroundPlane);
  // 272: the placement word, likewise unused here.
  f.Time(276, FallTime);
  f.Flag(284, AtRest);
  f.Int(288, AttackFlags);
  f.Flag(292, Hypnotised);
  f.Flag(293, Paralyzed);
  f.Int(296, Crouching);
  f.Flag(300, Running);
  f.Flag(301, JumpEnabled);
  f.Flag(302, HitEnabled);
  f.Flag(303, HasAttention);
  f.Int(304, DamageLook);
  f.Time(308, LastTimeSeenPlayer);
  f.Time(316, PlayerSeenEventTime);
  f.Time(324, NextObjectSightTime);
  f.Flag(332, AwareOfPlayer);
  f.Float(336, NoiseRangeMultiplier);
  f.Flag(340, InfiniteAmmo);
  f.Int(344, MarkExtent);
  for (int i = 0; i < kStimulusKinds; ++i) {
    const size_t at = kStimulusRecordsAt + kStimulusRecordSize * size_t(i);
    sStimulusRecord& record = StimulusRecords[i];
    f.Time(at, record.HeardTime);
    f.Time(at + 8, record.NotifiedTime);
    f.Vec3(at + 16, record.Position);
    // at + 28: the source, which only "LTHs" restores.
    f.Float(at + 32, record.Value);
  }
  f.Time(668, LastTimeNotificated);
  f.Vec4(676, MapColor);
  for (int c = 0; c < kChannels; ++c) {
    f.Int(692 + 4 * size_t(c), ChannelRecords[c].Animation);
    f.Int(700 + 4 * size_t(c), ChannelRecords[c].WeaponCategory);
  }
  f.Int(708, IdleAnimationOverrideValue);
  f.Int(712, AttackAnimationOverrideValue);
  f.Flag(720, AnimationMovementControllerOn);
  f.Floats(724, ControllerStartMatrix.m, 16);
  // 788: the carried character, restored by "CcCh".
  f.Int(792, CarriedValue);
  f.Vec3(796, CarriedOffset);
  f.Vec3(808, CarriedRotation);
  // 820: the carrier, restored by "lsOv".
}

namespace {

// An owned text item from a std::string and back; a missing item leaves the text alone.
void TransferOwnedText(CChunkFile& file, const char* tag, std::string& text) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  char* buffer = nullptr;
  if (!reading && !text.empty()) {
    buffer = new char[text.size() + 1];
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  file.ItemOwnedString(tag, &buffer);
  if (reading && file.ItemFound()) text = buffer ? buffer : "";
  delete[] buffer;
}

// A template reference of the kind T: a name of another kind, or one no longer known, gives none;
// a missing item leaves the field alone.
template <class T>
void TransferTemplateOf(CChunkFile& file, const char* tag, T*& field) {
  if (file.GetMode() != CChunkFile::MODE_READ) {
    void* t = const_cast<void*>(static_cast<const void*>(static_cast<const CBaseTemplate*>(field)));
    file.ItemTemplateRef(tag, &t);
    return;
  }
  void* t = nullptr;
  file.ItemTemplateRef(tag, &t);
  if (file.ItemFound()) field = dynamic_cast<T*>(static_cast<CBaseTemplate*>(t));
}

// A reference read from a save points at whatever object had the saved id: one of another kind
// than the field's becomes none.
template <class T>
void KeepIfKind(T*& field) {
  if (!field) return;
  CObjectManager* manager = gObjectManager;
  void* address = field;
  auto* object = static_cast<CBaseObject*>(address);
  field = manager && manager->IsObjectPointerValid(address) ? dynamic_cast<T*>(object) : nullptr;
}

}  // namespace

void CBaseCharacterObject::CheckLoadedReferences() {
  KeepIfKind(LastTakenItem);
  KeepIfKind(CurrentActionModeWeapon);
  KeepIfKind(CarriedCharacter);
  KeepIfKind(Carrier);
  for (CTestBoxObject*& sphere : ActionSpheres) KeepIfKind(sphere);
}

void CWeaponObject::ResetForActivation() {
  CItemObject::ResetForActivation();
  KeepIfKind(CurrentAmmo);
}

void CBaseCharacterObject::Serialize(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  if (!reading) LastTakenItem = nullptr;
  CMeshObject::Serialize(file);

  file.ItemObjectRef("CuWe", &CurrentWeapon);
  file.ItemObjectRef("m:Ob", &CurrentMovementModeObject);
  file.ItemObjectRef("m:II", &LastTakenItem);
  file.ItemObjectRef("m:We", &StashedWeapon);
  file.ItemObjectRef("a:We", &CurrentActionModeWeapon);
  TransferTemplateOf(file, "a:MW", CurrentActionModeWeaponTemplate);
  file.ItemObjectRef("CcCh", &CarriedCharacter);
  file.ItemObjectRef("lsOv", &Carrier);
  file.ItemObjectRef("CuPl", &Platform);

  CObjectManager* manager = gObjectManager;
  uint8_t player = !reading && manager && manager->IsOnPlayerCharactersList(this) ? 1 : 0;
  file.Item("PLYR", &player, 1);
  const bool playerFound = reading && file.ItemFound();

  TransferOwnedText(file, "ao-i", IdleAnimationOverride);
  TransferOwnedText(file, "ao-a", AttackAnimationOverride);
  TransferOwnedText(file, "ao-d", DeathAnimationOverride);
  TransferOwnedText(file, "CMeS", CurrentMovementModeEndScript);

  uint8_t record[kStateRecordSize] = {};
  if (!reading) TransferStateRecord(record, false);
  file.Item("bc_1", record, int(kStateRecordSize));
  if (reading && file.ItemFound()) {
    TransferStateRecord(record, true);
    if (CurrentMovementMode < 0 || CurrentMovementMode > MM_CHANGE_END) {
      CConsole::print(1, "%s: the saved movement mode %d is unknown; it runs instead", Name,
                      CurrentMovementMode);
      CurrentMovementMode = MM_RUN;
    }
  }

  // The attack by its place in the Attacks list, which is loaded before the objects.
  int32_t attack = -1;
  if (!reading && CurrentActionModeAttack && manager) {
    int32_t index = 0;
    for (CCombatEffect* a = manager->Attacks.first; a; a = a->AttacksNode.next, ++index)
      if (a == CurrentActionModeAttack) {
        attack = index;
        break;
      }
  }
  file.ItemI32("a:CE", &attack);
  if (reading && file.ItemFound() && attack >= 0 && manager) {
    CCombatEffect* a = manager->Attacks.first;
    for (int32_t index = 0; a && index < attack; ++index) a = a->AttacksNode.next;
    if (a) CurrentActionModeAttack = a;
  }

  uint32_t spheres = kActionSpheres;
  file.BeginCountedChunk("ASph", &spheres);
  if (!reading || !file.IsMissing()) {
    const uint32_t count = std::min<uint32_t>(spheres, kActionSpheres);
    for (uint32_t i = 0; i < count; ++i) file.ItemObjectRef("aSph", &ActionSpheres[i]);
  }
  file.EndChunk("ASph");

  if (reading && manager) {
    if (!manager->IsOnCharactersList(this)) manager->AddObjectToCharactersList(this);
    if (playerFound && player) {
      PlayerCharacterFlag = false;
      manager->RemoveObjectFromPlayerCharactersList(this);
      manager->AddObjectToPlayerCharactersList(this);
      PlayerCharacterFlag = true;
    }
  }

  for (CDamageModifier* modifier : DamageModifiers)
    if (modifier) modifier->Transfer(file);

  for (sStimulusRecord& stimulus : StimulusRecords) file.ItemObjectRef("LTHs", &stimulus.Source);
}

void CWeaponObject::Serialize(CChunkFile& file) {
  CItemObject::Serialize(file);
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  file.ItemObjectRef("CuAm", &CurrentAmmo);
  uint8_t needsReload = NeedReloadingOfType ? 1 : 0;
  file.Item("?NRT", &needsReload, 1);
  if (reading && (!file.ItemFound() || !needsReload)) return;
  TransferTemplateOf(file, "NRTT", NeedReloadingOfType);
}
