/*
 * Implements the two primitives that trigger something instead of showing geometry: a positioned
 * sound and a script event. Both wait for an event parameter's flag, act on it once and clear it.
 * The sound does so in Draw during the drawing pass, the script event in Update. Both reach the
 * game through the owning effect element.
 */
#include "visuals/Efx3dPrimitiveKinds.h"

#include "mesh/animation/EventNames.h"
#include "sound/SoundEngine.h"
#include "sound/SoundStub.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/manager/TimedEventManager.h"
#include "world/objects/BaseObject.h"
#include "world/objects/EValue.h"

// Each kind numbers its parameters from 0 in the order of its display names and transfers them
// in its file order; the two orders differ.

// Sound

namespace {

// Entry 0 belongs to parameter index 3, because the common position, rotation and scale take 0 to
// 2.
const char* const kSoundNames[] = {"Name", "Play sound", "Sound range", "Sound small range"};
constexpr float kDefaultSoundRange = 200;
constexpr float kDefaultSoundSmallRange = 30;

// Sets the current value along with the constant, so the two agree from construction on.
void SetFloatDefault(CEfx3dFloatParameter& parameter, float value) {
  parameter.value = value;
  parameter.constant = value;
}

}  // namespace

CEfx3dSound::CEfx3dSound() {
  SetFloatDefault(SoundRange, kDefaultSoundRange);
  SetFloatDefault(SoundSmallRange, kDefaultSoundSmallRange);
}

const char* CEfx3dSound::GetParameterName(int index) const {
  if (index >= 3 && index < 7) return kSoundNames[index - 3];
  // Also answers indices outside 0 to 6 with null, as the common list ends at 2 here.
  return GetCommonParameterName(index, false);
}

CEfx3dParameter* CEfx3dSound::GetParameter(int index) {
  switch (index) {
    case 3: return &Name;
    case 4: return &PlaySound;
    case 5: return &SoundRange;
    case 6: return &SoundSmallRange;
    default: return GetCommonParameter(index, false);
  }
}

void CEfx3dSound::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"posi", &Position}, {"rota", &Rotation},
                      {"scal", &Scale}, {"sndN", &Name}, {"trig", &PlaySound},
                      {"souR", &SoundRange}, {"soSR", &SoundSmallRange}});
}

void CEfx3dSound::Draw(const Matrix& parent, bool draw) {
  // Returning here leaves the flag set, so a trigger that fires during the bounds pass still plays
  // in the drawing pass.
  if (!draw || !Name.text || !PlaySound.flag) return;
  if (owner) {
    Matrix world;
    GetWorldMatrix(parent, world);
    CSoundStub* stub = owner->GetSoundStub();
    stub->SetRanges(SoundRange.Get(), SoundSmallRange.Get());
    // Row 3 of the world matrix is its translation, the place of the primitive's origin.
    stub->SetPosition(world[3]);
    // The library's first switch plays the sounds unpositioned; a game start clears it.
    gSoundEngine.PlayWave(stub, Name.text, false, gEfx3dVisLibrary.SwitchA, 1.0f);
  }
  // Cleared even without an owner, so a copy that no element plays drops the trigger silently.
  PlaySound.flag = 0;
}

void CEfx3dSound::Precache() {
  if (Name.text) gSoundEngine.FindWave(Name.text, true);
}

// GenerateEvent

const char* CEfx3dGenerateEvent::GetParameterName(int index) const {
  static const char* const kNames[] = {"Event name", "Generate event"};
  return index == 0 || index == 1 ? kNames[index] : nullptr;
}

CEfx3dParameter* CEfx3dGenerateEvent::GetParameter(int index) {
  switch (index) {
    case 0: return &EventName;
    case 1: return &GenerateEvent;
    default: return nullptr;
  }
}

void CEfx3dGenerateEvent::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"effE", nullptr}, {"eveN", &EventName}, {"trig", &GenerateEvent}});
}

void CEfx3dGenerateEvent::Update(const Matrix&) {
  if (!EventName.text || !GenerateEvent.flag) return;
  // The source is asked for at each event: one deleted meanwhile reads as none.
  CCombatEffect* effect = owner ? owner->owner : nullptr;
  // With no owner, effect or source the event is dropped, not postponed: the flag is cleared below
  // all the same.
  if (CBaseObject* source = effect ? effect->GetSource() : nullptr) {
    const sEValue self = sEValue::FromObject(source, nullptr);
    // The source receives the event and also stands as both values passed along with it.
    NotifyObject(eventtype{GetEventCode(EventName.text), 0}, source, self, self);
  }
  GenerateEvent.flag = 0;
}
