/*
 * Picks one wave at random from those its parameters allow for the given material and plays it.
 * Init parses the text, stores the chosen name and position and sets pending; the first running
 * UpdateState starts the wave, and the sound then moves with the followed object. Without a
 * candidate pending is not set here and no wave is started. Precache reads the same kind of text
 * to report the files and look the waves up.
 */
#include "effects/SoundElement.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/Random.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/MainFeel.h"
#include "sound/SoundEngine.h"
#include "sound/SoundStub.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"

namespace {

constexpr double kSoundSeconds = 0.5;
// Read into more room than any name may take, so that a longer one shows as longer.
constexpr size_t kReadRoom = 1024;

// The wave name after the "wave" keyword; false (with a line in the log) when it is too long.
bool ReadWave(CEffectParameterText& text, char (&name)[kReadRoom], size_t limit) {
  name[0] = '\0';
  text.ReadQuoted(name, sizeof name);
  if (std::strlen(name) <= limit) return true;
  CConsole::print(2, "Sound effect: the wave name \"%.40s...\" is longer than %d characters",
                  name, int(limit));
  return false;
}

// Whether a "material" block of that name applies to the hit's material code.
bool BlockMatches(const char* name, int materialCode) {
  // The word "body" is tested before the table, so a record of that name is never reached. An
  // unknown name matches nothing.
  if (strcasecmp(name, "body") == 0) return materialCode == CSoundElement::kMaterialBody;
  const auto& records = gMaterialManager.Records;
  for (int i = 0; i < int(records.count); ++i)
    if (strcasecmp(name, records[i].Name) == 0)
      return materialCode == CSoundElement::kMaterialListFirst + i;
  return false;
}

}  // namespace

void CSoundElement::Init(CCombatEffect* effect, const char* parameters,
                         CBaseObject* followedObject, CEffectCarrier* carrierElement,
                         int materialCode) {
  char candidates[kMaxCandidates][kCandidateLimit + 1];
  int count = 0;
  bool inBlock = false;  // after a "material": waves count only when the block matches
  bool blockMatches = false;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (text.Is("material")) {
      // Waves named before the first block count as well: after one of those a "material" also
      // ends the parsing, and loop or range settings behind it are not read.
      if (count > 0) break;  // the first block that gave waves wins
      char name[kReadRoom] = {};
      text.ReadQuoted(name, sizeof name);
      inBlock = true;
      blockMatches = BlockMatches(name, materialCode);
    } else if (text.Is("wave")) {
      char name[kReadRoom];
      if (ReadWave(text, name, kCandidateLimit)) {
        if ((!inBlock || blockMatches) && count < kMaxCandidates)
          std::snprintf(candidates[count++], kCandidateLimit + 1, "%s", name);
        // Also stored for a block that does not match; the choice below overwrites it, and with no
        // candidate this name is not played.
        std::snprintf(wave, sizeof wave, "%s", name);
      }
    } else {
      bool on = false;
      if (ParseEffectBool(text, "loop", on)) {
        loop = on ? 1 : 0;
        continue;
      }
      if (ParseEffectFloat(text, "range", range)) continue;
      ParseEffectFloat(text, "small-range", smallRange);
    }
  }

  endTime = startTime + CGameTime(int64_t(kSoundSeconds * CGlobalTimer::GetFrequency()));
  if (count > 0) {
    const int r = RandomNext(RANDOM_VISUAL);
    // With three candidates a draw of 16383 gives index 1, and one of 32767 would give 3, past the
    // end, hence the clamp. The product is made in 64 bits so that it cannot overflow.
    int index = int(int64_t(r) * count / 32767);
    if (index > count - 1) index = count - 1;
    std::snprintf(wave, sizeof wave, "%s", candidates[index]);
    // The weakest choice comes first: the carrier's position overrides this, else the followed
    // object's does.
    soundPosition = effect ? Vector(effect->SourcePoint) : Vector(0, 0, 0, 1);
    if (carrierElement)
      soundPosition = Vector(carrierElement->Position);
    else if (followedObject)
      soundPosition = followedObject->GetPosition();
    soundPosition.w = 1.0f;
    pending = 1;
    followed.Set(followedObject);
  }
  Attach(effect, carrierElement);
}

void CSoundElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  if (pending) {
    CSoundStub* stub = GetSoundStub();
    // Ranges and position are set before PlayWave so that the wave starts with them.
    stub->SetRanges(range, smallRange);
    stub->SetPosition(soundPosition);
    gSoundEngine.PlayWave(stub, wave, loop != 0, false, 1.0f);
    pending = 0;
  }
  if (soundStub)
    if (CBaseObject* object = followed.Get()) soundStub->SetPosition(object->GetPosition());
}

void CSoundElement::Precache(const char* parameters) {
  CEffectParameterText text(parameters ? parameters : "");
  const char* folder = gMainFeel ? gMainFeel->GetSoundsDirectory() : "";
  while (text.Next()) {
    if (!text.Is("wave")) continue;
    char name[kReadRoom];
    // No material is known at this point, so the waves of all blocks are taken.
    if (!ReadWave(text, name, kWaveLimit)) continue;
    std::string path = std::string(folder) + "\\" + name;
    DistReportAddFile(path.c_str());
    gSoundEngine.FindWave(name, true);
  }
}
