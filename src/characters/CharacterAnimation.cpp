// The character's animation choice: a standard animation and a weapon category become a clip of
// the mesh template through the character template's grid, and play on the action channel (mask
// 1), the movement channel (mask 2) or both.
#include <algorithm>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "core/Random.h"
#include "mesh/animation/AnimationDefinition.h"
#include "properties/GameDebugFeel.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/WeaponTemplate.h"
#include "world/manager/WorldDialogs.h"

namespace {

// The clip an override name stands for; its use count, when above 0, runs down with each use and
// the override is forgotten at 0.
int UseOverride(CMeshTemplate* mesh, std::string& name, int32_t& count, bool play) {
  if (name.empty() || !mesh) return -1;
  const int slot = mesh->FindAnimationSlot(name.c_str());
  if (play && count > 0 && --count == 0) name.clear();
  return slot;
}

int PositiveModulo(int a, int n) {
  const int r = a % n;
  return r < 0 ? r + n : r;
}

}  // namespace

int CBaseCharacterObject::ChooseAnimationClip(int uniid, int category, int flags, int step,
                                              int steps, bool play) {
  CMeshTemplate* mesh = GetMeshTemplate();
  if (uniid == CategA_Override_Idle)
    return UseOverride(mesh, IdleAnimationOverride, IdleAnimationOverrideValue, play);
  if (uniid == CategA_Override_Attack)
    return UseOverride(mesh, AttackAnimationOverride, AttackAnimationOverrideValue, play);
  if (uniid > MAX_CATEG_A) return -1;
  if (uniid == CategA_Death && !DeathAnimationOverride.empty())
    return mesh ? mesh->FindAnimationSlot(DeathAnimationOverride.c_str()) : -1;
  const auto* t = CharacterTemplate();
  // The grid answers null for a category or uniid outside it: no read past its cells.
  const Dynarray<int>* list =
      t ? t->GetAnimationTypes(uint32_t(category), uint32_t(uniid)) : nullptr;
  if (!list || list->count <= 0) return -1;
  const int n = list->count;
  if (flags & ACTANIM_SEQUENCE) {
    if (step == 0 || n == 1) return list->data[0];
    if (step == steps - 1) return list->data[n - 1];
    // Every middle step takes the same clip; a list of two has no middle and takes its last.
    if (n == 2) return list->data[1];
    return list->data[1 + PositiveModulo(steps, n - 2)];
  }
  for (int c = 0; c < kChannels; ++c)
    if (ChannelRecords[c].Animation == uniid && ChannelRecords[c].WeaponCategory == category && channels[c].slot >= 0)
      return channels[c].slot;
  return list->data[int(RandomRoll(1, n)) - 1];
}

float CBaseCharacterObject::ActivateAnimationByUniidIfDiff(int mask, int uniid, int flags,
                                                           const eventtype& endEvent, int category,
                                                           int step, int steps) {
  if (uniid < 0) return 0;
  category = ResolveAnimationUniid(category);  // -1: the weapon in hand's category
  const int clip = ChooseAnimationClip(uniid, category, flags, step, steps);
  if (clip < 0) return 0;
  const CGameTime now = gGlobalTimer.GetTime();
  float longest = 0;
  for (int c = 0; c < kChannels; ++c) {
    const int bit = 1 << c;
    if (!(mask & bit)) continue;
    const bool other = ChannelRecords[c].Animation != uniid || ChannelRecords[c].WeaponCategory != category;
    // A looping animation already running on the channel goes on undisturbed.
    if (!other && !(flags & ACTANIM_RESTART) && (flags & ACTANIM_LOOP)) continue;
    const float length = PlayAnimation(clip, now, flags, endEvent.code, bit, nullptr);
    if (length == 0) continue;
    ChannelRecords[c].Animation = uniid;
    ChannelRecords[c].WeaponCategory = category;
    longest = std::max(longest, length);
  }
  return longest;
}

float CBaseCharacterObject::GetAnimationTimeByUniid(int uniid) {
  if (uniid < 0) return 0;
  // Asking the length uses up no use of a counted override.
  const int clip = ChooseAnimationClip(uniid, ResolveAnimationUniid(-1), 0, -1, -1, false);
  CAnimationDefinition* definition = MeshDefinition(*this, clip);
  return definition ? definition->time : 0;
}

void CBaseCharacterObject::SynchroniseAnimationChannel(int destination, int source) {
  const int s = source == 2 ? 1 : 0;
  const int d = destination == 2 ? 1 : 0;
  if (s == d || channels[s].slot < 0) return;
  const int category = ResolveAnimationUniid(-1);
  if (category != ChannelRecords[s].WeaponCategory) {
    ActivateAnimationByUniidIfDiff(destination | source, ChannelRecords[s].Animation,
                                   channels[s].looped ? ACTANIM_LOOP : 0, eventtype{gEventNone, 0},
                                   -1, -1, -1);
    return;
  }
  CAnimationDefinition* definition = MeshDefinition(*this, channels[s].slot);
  if (!definition) return;  // the source's point cannot be read
  if (channels[d].slot == channels[s].slot && channels[d].origin == channels[s].origin &&
      ChannelRecords[d].Animation == ChannelRecords[s].Animation && ChannelRecords[d].WeaponCategory == ChannelRecords[s].WeaponCategory)
    return;
  const CGameTime now = gGlobalTimer.GetTime();
  if (gGameDebugFeel && gGameDebugFeel->Report_started_animations)
    CConsole::print("%s: anim %s @ %d (%.2f:S)", Name, definition->name.c_str(), destination,
                    now.TimeDifference(CGameTime()));
  CopyChannel(s, d, now);
  ChannelRecords[d].Animation = ChannelRecords[s].Animation;
  ChannelRecords[d].WeaponCategory = ChannelRecords[s].WeaponCategory;
}

void CBaseCharacterObject::SynchroniseActionChannel() {
  if (CurrentActionMode == AM_FREE) SynchroniseAnimationChannel(1, 2);
}

int CBaseCharacterObject::ChooseIdleAnimation() {
  if (!IdleAnimationOverride.empty()) return CategA_Override_Idle;
  const auto* weapon = dynamic_cast<const CWeaponObject*>(CurrentWeapon);
  const auto* weaponTemplate =
      weapon ? dynamic_cast<const CWeaponTemplate*>(weapon->Template) : nullptr;
  const bool targetting = gGlobalTimer.GetTime() < TargettingEndTime && !IsAttackForbidden() &&
                          weaponTemplate && weaponTemplate->Uses_idle_targetting;
  if (CurrentMovementMode == MM_SQUAT) {
    if (targetting) return CategA_Squat_Idle_Targetting;
    return (MovementFlags & kUltraCrouchFlag) ? CategA_UltraSquat_Idle : CategA_Squat_Idle;
  }
  if (targetting) return CategA_IdleTargetting;
  return gWorldDialogs && gWorldDialogs->IsDialogRunning() ? CategA_Idle_Dialog : CategA_Idle;
}
