/*
 * Records which entry of a fixed effect table plays on which object, and offers this to the world
 * code through gEffectHooks. The hooks are filled in during static initialisation; item code then
 * creates, plays, stops and deletes players through them.
 */
#include "effects/NamedEffectPlayer.h"

#include "world/manager/EffectHooks.h"

namespace {

// Indexed by the effect numbers of CNamedEffectPlayer's enum, so the order must match it.
const char* const kEffectNames[CNamedEffectPlayer::kNamedEffects] = {
    "Item-floater", "Item-taken", "Item-drop", "Appear-character"};

}  // namespace

CNamedEffectPlayer* (*CNamedEffectPlayer::Maker)() = nullptr;

const char* CNamedEffectPlayer::GetEffectName(int effect) {
  return effect >= 0 && effect < kNamedEffects ? kEffectNames[effect] : nullptr;
}

void CNamedEffectPlayer::PlayNamedEffect(CBaseObject* object, int effect, double seconds) {
  // An unknown number returns before anything is written, so the effect already playing goes on.
  if (!GetEffectName(effect)) return;
  Source = object;
  Target = object;
  Playing = effect;
  Seconds = seconds;
  Running = 1;
}

void CNamedEffectPlayer::StopAllElements() {
  CCombatEffect::StopAllElements();
  Playing = -1;
}

void CNamedEffectPlayer::ForgetObject(const CBaseObject* object) {
  // The base class goes first, because the test below reads what it leaves in Source. A player
  // without a source has nothing to play on and stops.
  CCombatEffect::ForgetObject(object);
  if (!Source) StopAllElements();
}

CNamedEffectPlayer* CNamedEffectPlayer::Create() {
  return Maker ? Maker() : new CNamedEffectPlayer;
}

namespace {

void PlayItemEffect(CNamedEffectPlayer* player, CBaseObject* item, eItemEffect effect) {
  const int named = effect == eItemEffect::Floating ? CNamedEffectPlayer::ITEM_FLOATER
                    : effect == eItemEffect::Taken  ? CNamedEffectPlayer::ITEM_TAKEN
                                                    : CNamedEffectPlayer::ITEM_DROP;
  player->PlayNamedEffect(item, named, CNamedEffectPlayer::kEndless);
}

// The value itself does not matter; its initialiser runs the lambda that installs the hooks.
const bool kHooksInstalled = [] {
  gEffectHooks.CreateNamedEffectPlayer = &CNamedEffectPlayer::Create;
  gEffectHooks.PlayItemEffect = &PlayItemEffect;
  gEffectHooks.StopNamedEffectPlayer = [](CNamedEffectPlayer* player) {
    player->StopAllElements();
  };
  gEffectHooks.DeleteNamedEffectPlayer = [](CNamedEffectPlayer* player) { delete player; };
  return true;
}();

}  // namespace
