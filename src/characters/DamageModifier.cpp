/*
 * Runs a character's timed damage conditions from start to expiry, and carries them through a
 * save. Create picks the kind for a damage type; Start then sets the value, end time, effect items
 * and script event, and the kinds wrap it to add their look, movement mode or sense multiplier.
 * While a condition is active, Update applies its per-frame effect and UpdateElements keeps its
 * visuals at the character. Stop undoes what the kind added. Transfer only fills the fields, so a
 * loaded condition needs Restart afterwards, which sends it through the kind's own Start for the
 * time it has left.
 */
#include "characters/DamageModifier.h"

#include <cmath>
#include <cstdio>

#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/LittleEndian.h"
#include "properties/CategoryTable.h"
#include "properties/GlobalFeel.h"
#include "script/LuaSystem.h"
#include "world/manager/EffectElement.h"
#include "world/manager/EffectHooks.h"
#include "world/manager/ObjectManager.h"

namespace {

constexpr int kDamageEffectTypesRow = 3;
constexpr int kModifierPhase = 9;
// Serves both as the limit DurationTicks clamps to and as the mark by which Restart recognises an
// endless modifier, so the two must keep using the same value.
constexpr double kEndlessSeconds = 2147483648.0;  // 2^31 s: "never"

CGameTime Now() { return gGlobalTimer.GetTime(); }

// a + b without passing either end of the 64-bit range.
int64_t SaturatedAdd(int64_t a, int64_t b) {
  // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
  // which end was passed.
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}
int64_t SaturatedSub(int64_t a, int64_t b) {
  int64_t difference;
  // A difference overflows only when the signs differ: taking away a negative b passes the upper
  // end, a positive b the lower one.
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? INT64_MAX : INT64_MIN;
}

CLuaSystem* Scripts() {
  CObjectManager* manager = gObjectManager;
  return manager ? manager->ScriptHost : nullptr;
}

// The event with the type index as a number; the script may remove the character.
void CallTypeEvent(CBaseCharacterObject* c, const char* event, int type) {
  if (CLuaSystem* scripts = Scripts()) scripts->CallMethodNumber(c, event, float(type));
}

CBaseCharacterObject* AsCharacter(CBaseObject* o) { return dynamic_cast<CBaseCharacterObject*>(o); }

// The point the modifier's items sit at: the centre of the world box of a dead character, of
// its tile form for a living one.
CVector3 AnchorPoint(const CBaseCharacterObject& c) {
  CBoundingBox box;
  if (c.Dead)
    c.GetGlobalBB(box);
  else
    c.GetTileForm(box);
  return CVector3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                  (box.min.z + box.max.z) * 0.5f);
}

void TransferPoint(CChunkFile& file, const char* tag, CVector3& point) {
  // The point goes through a local array, so an item absent from the save leaves the old point in
  // place.
  float values[3] = {point.x, point.y, point.z};
  file.ItemFloats(tag, values, 3);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound())
    point = CVector3(values[0], values[1], values[2]);
}

}  // namespace

// Each call allocates a new object that the caller must own; a caller going through all type
// indices has to expect null at 8.
CDamageModifier* CDamageModifier::Create(int damageType) {
  switch (damageType) {
    case kStandard: return new CStandardDamageModifier;
    case kDrowning: return new CDrowningDamageModifier;
    case kPoison: return new CPoisonDamageModifier;
    case kFire: return new CFireDamageModifier;
    case kFreeze: return new CFreezeDamageModifier;
    case kForbidAttack: return new CForbidAttackDamageModifier;
    case kBlindness: return new CBlindnessDamageModifier;
    case kDeafness: return new CDeafnessDamageModifier;
    case kHypnosis: return new CHypnosisDamageModifier;
    case kEarthBurning: return new CEarthBurningDamageModifier;
    default: return nullptr;
  }
}

int64_t CDamageModifier::DurationTicks(double seconds) {
  // NaN has to go first: it compares false with both limits below and would reach the integer
  // cast, which is undefined for it.
  if (std::isnan(seconds)) seconds = 0;
  if (seconds > kEndlessSeconds) seconds = kEndlessSeconds;
  if (seconds < -kEndlessSeconds) seconds = -kEndlessSeconds;
  // Even a clock of more than 4 GHz keeps the ticks inside the 64-bit range.
  const double ticks = seconds * CGlobalTimer::GetFrequency();
  // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both tests can be cast. At 10
  // MHz the endless 2^31 s give about 2.1e16 ticks, far inside.
  if (ticks >= 9.2e18) return INT64_MAX;
  if (ticks <= -9.2e18) return INT64_MIN;
  return int64_t(ticks);
}

void CDamageModifier::TypeName(int damageType, char* buffer, size_t size) {
  // A type without a name yields an empty string, so Start does not pass on an uninitialised
  // buffer; a buffer of size 0 is not written.
  if (!gCategoryTable.GetName(kDamageEffectTypesRow, damageType, buffer, size) && size)
    buffer[0] = '\0';
}

void CDamageModifier::StartDamageItems(CBaseCharacterObject* c, const char* name) {
  if (!gEffectHooks.StartNamedEffects) return;
  const CBaseCharacterTemplate* t = c->CharacterTemplate();
  bool common = true;
  // The template's effects go first because their result decides whether the global ones start as
  // well. Without a template string the global ones start.
  if (t && !t->Damage_effects.empty())
    common = gEffectHooks.StartNamedEffects(this, kModifierPhase, t->Damage_effects.c_str(), name);
  if (common && gGlobalFeel && !gGlobalFeel->Damage_effects.empty())
    gEffectHooks.StartNamedEffects(this, kModifierPhase, gGlobalFeel->Damage_effects.c_str(),
                                   name);
}

void CDamageModifier::Start(CBaseCharacterObject* c, float value, float duration) {
  if (!c) return;
  SetSource(c);
  SetTarget(c);
  const CVector3 anchor = AnchorPoint(*c);
  SourcePoint = anchor;
  TargetPoint = anchor;
  Value = value;
  const CGameTime now = Now();
  // A start while active only renews: items are not started twice and StartTime stays. Started at
  // 10 s for 5 s and again at 12 s for 5 s, it keeps start 10 and ends at 17.
  if (!Active) {
    char name[64];
    TypeName(DamageType, name, sizeof name);
    StartDamageItems(c, name);
    StartTime = now;
  }
  Active = 1;
  EndTime = CGameTime(SaturatedAdd(now.Value, DurationTicks(duration)));
  if (!Elements.empty()) {
    HasElements = 1;
    // With a duration of zero or less the elements keep the end they already have.
    if (duration > 0)
      for (CEffectElement* element : Elements) element->SetEndSeconds(Seconds(EndTime));
  }
  // The script sees the value, end time and active flag already set. Kinds that call this start
  // first apply their look, mode or multiplier only after the event.
  CallTypeEvent(c, "OnDamageStart", DamageType);
}

void CDamageModifier::Stop(CBaseCharacterObject* c) {
  // EndTime must be set before a kind's Stop calls SetLook, which copies it to the character. The
  // elements are not removed here; HasElements falls in UpdateElements once the list is empty.
  EndTime = Now();
  Active = 0;
  if (c) CallTypeEvent(c, "OnDamageStop", DamageType);
}

void CDamageModifier::UpdateElements(CBaseCharacterObject* c) {
  // Without a character the anchor points stay where they were, and the elements still step.
  if (c) {
    const CVector3 anchor = AnchorPoint(*c);
    SourcePoint = anchor;
    TargetPoint = anchor;
  }
  CCombatEffect::UpdateElements(Now());
  if (Elements.empty()) HasElements = 0;
}

void CDamageModifier::Restart(const CGameTime& baseTime) {
  if (!Active) return;
  // Cleared so that Start takes its first-time path and brings back the items. If the source turns
  // out not to be a character, Start returns early and the modifier stays inactive.
  Active = 0;
  // The references a save brought in are resolved by now.
  if (LoadedSource) SetSource(LoadedSource);
  if (LoadedTarget) SetTarget(LoadedTarget);
  LoadedSource = LoadedTarget = nullptr;
  const int64_t endless = DurationTicks(kEndlessSeconds);
  // An end at 50 s with a base time of 42 s leaves 8 s. Endless is passed on as 2^31 s, a power of
  // two that survives the conversion to float exactly.
  const double remaining =
      EndTime.Value >= endless
          ? kEndlessSeconds
          : double(SaturatedSub(EndTime.Value, baseTime.Value)) / CGlobalTimer::GetFrequency();
  Start(AsCharacter(GetSource()), Value, float(remaining));
}

// Sends no stop event and leaves the character's look and flags alone. The loop relies on Remove
// taking the element out of Elements.
void CDamageModifier::Reset() {
  Active = 0;
  HasElements = 0;
  Multiplier = 1.0f;
  while (!Elements.empty()) Elements.back()->Remove(this);
}

void CDamageModifier::OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) {
  if (LoadedSource == old) LoadedSource = replacement;
  if (LoadedTarget == old) LoadedTarget = replacement;
  CCombatEffect::OnObjectReplaced(old, replacement);
}

void CDamageModifier::SetLook(CBaseCharacterObject* c, int look) {
  // A renewed look keeps its start time and only its end moves. Call this after EndTime has been
  // set.
  if (c->DamageLook != look) {
    c->DamageLook = look;
    c->DamageLookStartTime = Now();
  }
  c->DamageLookEndTime = EndTime;
}

void CDamageModifier::DrainLife(CBaseCharacterObject* c) {
  CLuaSystem* scripts = Scripts();
  if (!c || !scripts) return;
  const float step = CObjectManager::FrameElapsed ? *CObjectManager::FrameElapsed : 0.0f;
  // Value is life per second: with 10 and a frame of 0.02 s, 0.2 is taken.
  const float life = scripts->GetObjectNumber(c, "Life") - step * Value;
  // Not "below zero": a life that is not a number ends at zero too.
  scripts->CallMethodNumber(c, "SetLife", life > 0 ? life : 0.0f);
}

void CDamageModifier::Transfer(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  // Zeroed first, so that bytes 14 to 19, which hold no field, are saved as zeros. The times
  // follow at 20 and 28, eight bytes each, which makes 36.
  uint8_t record[kRecordSize] = {};
  if (!reading) {
    StoreI32(record, EffectWord);
    StoreI32(record + 4, DamageType);
    StoreF32(record + 8, Value);
    record[12] = HasElements;
    record[13] = Active;
    StoreU64(record + 20, uint64_t(StartTime.Value));
    StoreU64(record + 28, uint64_t(EndTime.Value));
  }
  file.Item("da_1", record, kRecordSize);
  if (reading && file.ItemFound()) {
    EffectWord = LoadI32(record);
    // The type is the entry's, fixed at construction: a saved one of another entry is ignored.
    Value = LoadF32(record + 8);
    HasElements = record[12] ? 1 : 0;
    Active = record[13] ? 1 : 0;
    StartTime = CGameTime(int64_t(LoadU64(record + 20)));
    EndTime = CGameTime(int64_t(LoadU64(record + 28)));
  }
  // References read here are only parked in the Loaded fields; Restart hands them to SetSource and
  // SetTarget.
  if (reading) {
    file.ItemObjectRef("trgC", &LoadedTarget);
    file.ItemObjectRef("srcC", &LoadedSource);
  } else {
    CBaseObject* target = GetTarget();
    CBaseObject* source = GetSource();
    file.ItemObjectRef("trgC", &target);
    file.ItemObjectRef("srcC", &source);
  }
  TransferPoint(file, "trgP", TargetPoint);
  TransferPoint(file, "srcP", SourcePoint);
  TransferKind(file);
}

// ---- the kinds ----

void CDrowningDamageModifier::Start(CBaseCharacterObject* c, float value, float duration) {
  // Tested before the common start, which sets Active, so a renewal does not begin the drowning
  // action again.
  if (c && !Active) c->StartAction(AM_DROWNING);
  CDamageModifier::Start(c, value, duration);
}

void CDrowningDamageModifier::Stop(CBaseCharacterObject* c) {
  CDamageModifier::Stop(c);
  HasElements = 0;
  Active = 0;
  if (c) c->StartAction(AM_FREE);
}

void CPoisonDamageModifier::Start(CBaseCharacterObject* c, float value, float duration) {
  CDamageModifier::Start(c, value, duration);
  if (c) SetLook(c, LOOK_POISONED);
}

void CPoisonDamageModifier::Stop(CBaseCharacterObject* c) {
  CDamageModifier::Stop(c);
  if (c) SetLook(c, LOOK_NONE);
}

void CFireDamageModifier::Start(CBaseCharacterObject* c, float value, float duration) {
  CDamageModifier::Start(c, value, duration);
  // The character holds one look at a time, so fire started on a poisoned character replaces the
  // poison look.
  if (c) SetLook(c, LOOK_BURNING);
}

void CFireDamageModifier::Stop(CBaseCharacterObject* c) {
  CDamageModifier::Stop(c);
  if (c) SetLook(c, LOOK_NONE);
}

void CFreezeDamageModifier::Start(CBaseCharacterObject* c, float value, float duration) {
  CDamageModifier::Start(c, value, duration);
  if (!c) return;
  // SetLook is not used because the crystal, too, must start only when the look changes; a renewed
  // freeze gets no second one.
  if (c->DamageLook != LOOK_FROZEN) {
    c->DamageLook = LOOK_FROZEN;
    c->DamageLookStartTime = Now();
    if (gEffectHooks.StartEffectKind) {
      // The crystal lasts as long as the freeze through its own life.
      char parameters[64];
      std::snprintf(parameters, sizeof parameters, "life = %f", double(duration));
      if (gEffectHooks.StartEffectKind(this, "ice-crystal", kModifierPhase, Seconds(Now()),
                                       kEndlessSeconds, parameters))
        HasElements = 1;
    }
  }
  c->DamageLookEndTime = EndTime;
  c->StartMovement(MM_PARALYZED, Vector(0, 0, 0, 0));
  // Both collision solvers answer with no movement while this flag is set.
  c->Paralyzed = true;
  PendingThaw = 1;
}

void CFreezeDamageModifier::Update(CBaseCharacterObject* c) {
  // A source that is gone is not dead.
  auto* source = AsCharacter(GetSource());
  // The common start makes the frozen character its own source, so this is the case of its death
  // during the freeze.
  if (source && source->Dead) {
    StopAllElements();
    // Only an end still ahead is pulled in: moving it to every frame's now would never let
    // the expiry check pass.
    const CGameTime now = Now();
    if (EndTime > now) EndTime = now;
    return;
  }
  if (!PendingThaw || !c) return;
  // Waits for the last second: with an end at 20 s nothing happens at 18.5 s, and the thaw items
  // start at 19.1 s, once. A freeze shorter than a second starts them on its first update.
  if (SaturatedSub(EndTime.Value, Now().Value) >= CGlobalTimer::GetFrequencyTicks()) return;
  StartDamageItems(c, "Defroze");
  PendingThaw = 0;
}

void CFreezeDamageModifier::Stop(CBaseCharacterObject* c) {
  CDamageModifier::Stop(c);
  if (!c) return;
  SetLook(c, LOOK_NONE);
  c->Paralyzed = false;
}

void CFreezeDamageModifier::TransferKind(CChunkFile& file) { file.Item("pdef", &PendingThaw, 1); }

void CSenseDamageModifier::Start(CBaseCharacterObject* c, float value, float duration) {
  CDamageModifier::Start(c, value, duration);
  // Set on renewals too, so a new value takes effect at once.
  Multiplier = value;
}

void CSenseDamageModifier::Stop(CBaseCharacterObject* c) {
  // The sense is whole again before the scripts hear of the stop.
  Multiplier = 1.0f;
  CDamageModifier::Stop(c);
}

// For an active modifier Restart sets the multiplier again from Value.
void CSenseDamageModifier::TransferKind(CChunkFile& file) { file.ItemFloat("modi", &Multiplier); }

void CHypnosisDamageModifier::Start(CBaseCharacterObject* c, float value, float duration) {
  CDamageModifier::Start(c, value, duration);
  if (!c) return;
  c->StartMovement(MM_HYPNOTISED, Vector(0, 0, 0, 0));
  c->Hypnotised = true;
}

void CHypnosisDamageModifier::Stop(CBaseCharacterObject* c) {
  CDamageModifier::Stop(c);
  if (c) c->Hypnotised = false;
}

void CEarthBurningDamageModifier::Update(CBaseCharacterObject* c) {
  // OnGround is kept by the collision solvers, so a character in the air loses no life.
  if (c && c->OnGround) DrainLife(c);
}
