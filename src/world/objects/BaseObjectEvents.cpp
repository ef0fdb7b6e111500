// The object's script events and the per-object services that scripts use: notifications,
// deletion, noise, sounds, object-bound effects, timed calls and dialogs.
#include <cmath>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "platform/Ascii.h"
#include "properties/GameDebugFeel.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "sound/SoundStub.h"
#include "world/objects/BaseObject.h"
#include "world/manager/CharacterHooks.h"
#include "world/manager/EffectHooks.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/WorldDialogs.h"

namespace {

// Seconds of game time, for the traces.
double GameSeconds() {
  return CGameTime(CBaseObject::GetGameTicks()).TimeDifference(CGameTime::ZERO);
}

// Whether "name" (quotes included, compared in upper case as the setting is kept) occurs in the
// Game debug setting Selected_events.
bool IsSelectedEvent(const char* name) {
  std::string quoted = "\"";
  for (const char* c = name; *c; ++c) quoted += AsciiUpper(*c);
  quoted += '"';
  return std::strstr(gGameDebugFeel->Selected_events, quoted.c_str()) != nullptr;
}

bool IsTraced(const CBaseObject& o, const char* name) {
  if (!gGameDebugFeel) return false;
  switch (gGameDebugFeel->Report_generated_events) {
    case 1: return true;
    case 2: return (o.kind & OBJ_CHARACTER) != 0;
    case 3: return IsSelectedEvent(name);
    case 4: return o.isSelected != 0;
    case 5: return o.isSelected && IsSelectedEvent(name);
    default: return false;
  }
}

// Every reference of the world to a deleted object lets go of it. Pointers are only compared:
// the object may already be gone when a script deleted it from its own "OnDelete".
void ForgetDeletedObject(const CBaseObject* object) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  CTargetter& targetter = manager->Targetter;
  if (targetter.target == object) targetter.target = nullptr;
  if (targetter.mTarget == object) targetter.mTarget = nullptr;
  if (manager->SelectedObject == object) manager->SelectedObject = nullptr;
  if (manager->SelectedItem == object) manager->SelectedItem = nullptr;
  if (manager->HoveredObject == object) manager->HoveredObject = nullptr;
  for (CCombatEffect* a = manager->Attacks.first; a; a = a->AttacksNode.next)
    a->OnObjectRemoved(object);
  for (CCombatEffect* e = manager->Effects.first; e; e = e->EffectsNode.next)
    e->OnObjectRemoved(object);
  for (CBaseObject* o = manager->Animated.first; o; o = o->AnimatedNode.next)
    if (o->followedObject == object) o->ClearFollowedObject();
  if (manager->TimedEvents)
    manager->TimedEvents->RemoveObjectTicks(object, eventtype{gEventNone, 0});
  if (gCharacterHooks.forgetObject) gCharacterHooks.forgetObject(*manager, object);
}

}  // namespace

bool CBaseObject::OnNotify(const eventtype& event, const sEValue& source, const sEValue& object) {
  const char* name = gEventNames.GetName(event.code);
  if (IsTraced(*this, name)) {
    char word[16] = "";
    if (event.word != 0) std::snprintf(word, sizeof word, ":%d", event.word);
    CConsole::print(3, "[%s] << %s%s (%.2f)", Name, name, word, GameSeconds());
  }
  if (gWorldDialogs) gWorldDialogs->ObjectNotified(this, event);
  if (gObjectManager && gObjectManager->ScriptHost)
    gObjectManager->ScriptHost->CallMethodString(this, "OnNotify", name);
  return false;
}

void CBaseObject::SendEvent(const char* name) {
  const eventtype event{gEventNames.GetCode(name ? name : ""), 0};
  OnNotify(event, sEValue(), sEValue());
}

void CBaseObject::OnDelete() {
  if (gObjectManager && gObjectManager->ScriptHost)
    gObjectManager->ScriptHost->CallMethod(this, "OnDelete");
  ForgetDeletedObject(this);
}

void CBaseObject::GenerateNoise(int kind, const CVector3& point, float loudness) {
  CObjectManager* manager = gObjectManager;
  if (loudness == 0 || !manager) return;
  const uint64_t stamp = manager->Registry.GetStamp(this);
  if (manager->ScriptHost) manager->ScriptHost->CallMethodNumber(this, "OnGenerateNoise", loudness);
  // A source its own event deleted makes no noise.
  if (!manager->Registry.IsAlive(this, stamp)) return;
  if (gCharacterHooks.hearNoise) gCharacterHooks.hearNoise(*manager, this, kind, point, loudness);
}

// ---------------------------------------------------------------------------------------------
// Sounds

CSoundStub* CBaseObject::GetSoundStub() {
  if (!soundStub) {
    // The object's template says how far its sounds carry, unless the object sets its own range.
    CBaseTemplate* t = GetTemplate();
    soundStub = t ? new CSoundStub(t->Sound_range, t->Sound_small_range_in_perc)
                  : new CSoundStub(-1.0f, -1.0f);
    soundStub->UpdatePosition(renderMatrix[3], 0);
    // A character's template says whether its speech is heard from where it stands.
    if (t) t->ConfigureSoundStub(*soundStub);
    // Its animations' sound keys play where it stands.
    if (auto* mesh = dynamic_cast<CMeshTemplate*>(t))
      soundStub->SetKeyBlockLists(mesh->soundBlocks, CMeshTemplate::kAnimationSlots);
    gSoundEngine.AddStub(soundStub);
  }
  return soundStub;
}

namespace {

int PlayObjectWave(CBaseObject& o, const char* name, bool loop, float volume, bool twoD) {
  if (!name || !*name) {
    CConsole::print(1, "%s: a wave without a name is not played", o.Name);
    return -1;
  }
  const std::string file = std::string(name) + ".wav";
  return gSoundEngine.PlayWave(o.GetSoundStub(), file.c_str(), loop, twoD, volume);
}

}  // namespace

int CBaseObject::PlayWave(const char* name, bool loop, float volume) {
  return PlayObjectWave(*this, name, loop, volume, false);
}
int CBaseObject::Play2D(const char* name, bool loop, float volume) {
  return PlayObjectWave(*this, name, loop, volume, true);
}
void CBaseObject::StopWaves(int playID) {
  if (soundStub) gSoundEngine.StopSounds(soundStub, playID);
}
void CBaseObject::FadeWaves(int playID, float volume, float time) {
  if (soundStub) gSoundEngine.FadeSoundVolume(soundStub, volume, time, playID);
}
void CBaseObject::StoreWavesVolume(int playID) {
  if (soundStub) gSoundEngine.StoreSoundVolume(soundStub, playID);
}
void CBaseObject::RestoreWavesVolume(int playID, float time) {
  if (soundStub) gSoundEngine.RestoreSoundVolume(soundStub, time, playID);
}
void CBaseObject::SetWaveLoopingMode(int playID, bool loop) {
  if (soundStub) gSoundEngine.SetSoundLooping(soundStub, loop, playID);
}
void CBaseObject::SetSoundRange(float range) {
  CSoundStub* stub = GetSoundStub();
  if (range > 0) stub->SetRange(range);
}

// ---------------------------------------------------------------------------------------------
// Object-bound effects, timed calls, dialogs

void CBaseObject::StartSpecialEffect(const char* effect, int number,
                                     const sPreciseHitWrp* preciseHit) {
  // The Effects list owns the record: without a manager there is none to run it.
  if (!gObjectManager) return;
  if (gEffectHooks.StartSpecialEffect)
    gEffectHooks.StartSpecialEffect(this, effect, 2147483648.0, number, preciseHit);
}

void CBaseObject::StopSpecialEffects() {
  if (!gObjectManager) return;
  for (CCombatEffect* e = gObjectManager->Effects.first; e;) {
    CCombatEffect* next = e->EffectsNode.next;
    if (e->IsSource(this)) e->StopAllElements();
    e = next;
  }
}

void CBaseObject::SendEventToSpecialEffects(const char* name) {
  if (!name) name = "";
  const int32_t code = gEventNames.GetCode(name);
  if (gGameDebugFeel && gGameDebugFeel->Report_generated_events != 0)
    CConsole::print(3, "[SPECIAL_EFFECTS] << %s (%.2f) (c)", name, GameSeconds());
  SendEventToObjectEffects(this, code);
}

void CBaseObject::AddTimerCall(const char* script, float delay, int number) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->TimedEvents || !script) return;
  if (!std::isfinite(delay)) {
    CConsole::print(1, "%s: timer call '%s' refused: its delay is not a number of seconds", Name,
                    script);
    return;
  }
  CGameTime offset;
  offset.Set(double(delay));
  manager->TimedEvents->AddDelayedCall(this, CGameTime(GetGameTicks()) + offset, script, number,
                                       delay);
}

void CBaseObject::DeleteTimerCalls(const char* script) {
  // No text names no calls; the manager would take it for all of them.
  if (!script || !gObjectManager || !gObjectManager->TimedEvents) return;
  gObjectManager->TimedEvents->RemoveObjectCalls(this, script);
}

void CBaseObject::PlayDialog(const char* dialogName, const char* ownerName) {
  const char* owner = ownerName && *ownerName ? ownerName : Name;
  if (gWorldDialogs)
    gWorldDialogs->StartDialog(owner, this, 4, dialogName, CGameTime(GetGameTicks()));
}
