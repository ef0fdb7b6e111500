// The wave registry of the sound engine: every sound file is registered once by name and loaded
// once into a master, which plays duplicate.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/GlobalTimer.h"
#include "core/PakFile.h"
#include "platform/Ascii.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "sound/SoundEngine.h"
#include "sound/SoundSource.h"
#include "sound/SoundStub.h"

namespace {

// Length, in seconds, given to an entry that has no loaded data; ResetEntry turns it into timer
// ticks.
const int64_t kUnloadedSeconds = 2;

// The registry's key: the name as it compares, without regard to case, and the placement as a
// last byte of its own, so that no name can collide with another name's placement.
std::string WaveKey(const char* name, bool is3D) {
  std::string key(name);
  for (char& letter : key) letter = AsciiLower(letter);
  // "Step.wav" gives the key "step.wav3" in 3D and "step.wav2" in 2D, so one file can hold two
  // entries with a master each.
  key += is3D ? '3' : '2';
  return key;
}

// The data path of a wave: the sounds folder and the name.
std::string WavePath(const char* name) {
  const std::string folder = gMainFeel ? gMainFeel->SoundsFolder() : std::string("Sounds");
  return folder + "\\" + name;
}

// The same path with ".ogg" in place of its extension (or after it, when it has none).
std::string OggPath(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "Sounds\v1.2\step" becomes
  // "Sounds\v1.2\step.ogg", while "Sounds\step.wav" becomes "Sounds\step.ogg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + ".ogg";
  return path.substr(0, dot) + ".ogg";
}

// Either form of the file is enough. The caller still passes the original path on to the device.
bool SoundFileExists(const std::string& path) {
  return gSoundsPak.Exists(path.c_str()) || gSoundsPak.Exists(OggPath(path).c_str());
}

void ReportMissingWave(const sWaveRegistration& entry) {
  CConsole::print(2, "Wave file '%s' not exists", entry.name);
  if (gMissingSoundsList) {
    std::fprintf(gMissingSoundsList, "%s\n", entry.name);
    // Flushed line by line, so the names already listed survive if the program ends abnormally.
    std::fflush(gMissingSoundsList);
  }
}

// The master pointer is only overwritten, not released, so the entry must not own a source when
// this is called.
void ResetEntry(sWaveRegistration& entry, int32_t state) {
  entry.state = state;
  entry.master = nullptr;
  entry.time = kUnloadedSeconds * CGlobalTimer::GetFrequencyTicks();
}

}  // namespace

// Returns the index even when the file is missing or fails to load; -1 means the name itself was
// refused. A known wave goes through LoadWave again, which is what unmarks it or reloads it after
// a deletion.
int CSoundEngine::FindWave(const char* name, bool is3D) {
  if (!name) return -1;
  // A cut name would collide with another wave, or name another file.
  if (std::strlen(name) >= size_t(sWaveRegistration::kNameSize)) {
    CConsole::print(1, "Wave refused, its name is longer than %d characters: %s",
                    int(sWaveRegistration::kNameSize) - 1, name);
    return -1;
  }
  if (!IsNameKeptInsideFolder(name)) {
    CConsole::print(1, "Wave refused, it must name a file inside the sounds folder: %s", name);
    return -1;
  }
  int index = -1;
  {
    std::lock_guard<std::mutex> guard(registryLock);
    // The current size is the index a new entry will get. With three waves registered a new key
    // maps to 3 and the entry is pushed at 3; for a known key the offered value is ignored and the
    // stored index comes back. Both steps must stay under one lock.
    const auto inserted = waveIndex.emplace(WaveKey(name, is3D), int(waves.size()));
    index = inserted.first->second;
    if (inserted.second) {
      sWaveRegistration entry;
      std::snprintf(entry.name, sizeof entry.name, "%s", name);
      ResetEntry(entry, WAVE_NOT_LOADED);
      entry.is3D = is3D ? 1 : 0;
      waves.push_back(entry);
    }
  }
  // Called outside the block above because LoadWave takes registryLock itself.
  LoadWave(index, is3D);
  return index;
}

void CSoundEngine::LoadWave(int index, bool is3D) {
  std::unique_lock<std::mutex> guard(registryLock);
  if (index < 0 || index >= int(waves.size())) return;
  sWaveRegistration& entry = waves[size_t(index)];
  switch (entry.state) {
    case WAVE_MARKED:
      entry.state = WAVE_LOADED;  // asked for again during the scene load: kept
      return;
    // A wave that was missing or failed to load rests in this state, so later requests return here
    // without trying again.
    case WAVE_LOADING_OR_MISSING:
    case WAVE_LOADED:
      return;
    default:
      break;
  }
  if (gFileSystem.IsGamePlaying())
    CConsole::print(2, "Runtime sound registration: %s", entry.name);
  // Set before the file check, so that the early return below leaves the entry marked as missing.
  ResetEntry(entry, WAVE_LOADING_OR_MISSING);
  const std::string path = WavePath(entry.name);
  if (!SoundFileExists(path)) {
    ReportMissingWave(entry);
    return;  // stays missing: never looked for again
  }
  // The sound thread loads in place, under the lock it already holds, instead of sending a message
  // to itself.
  if (IsSoundThread()) {
    LoadWaveLocked(entry, path.c_str());
    return;
  }
  // The sound thread takes the lock for its own registry work (message 68): it is released
  // before this thread waits for the load.
  entry.state = WAVE_NOT_LOADED;
  // From here on entry must not be used: it refers into waves, which another thread may grow once
  // the lock is free. The message carries the index instead.
  guard.unlock();
  sThreadMessage message(SEM_LOAD_WAVE);
  message.PutInt(index);
  message.PutBool(is3D);
  Send(message);
}

// Repeats the index and file checks of LoadWave, because the lock was free between the request and
// this call.
void CSoundEngine::HandleLoadWave(int index, bool is3D) {
  std::lock_guard<std::mutex> guard(registryLock);
  if (index < 0 || index >= int(waves.size())) return;
  sWaveRegistration& entry = waves[size_t(index)];
  // Another request may have loaded it, or marked it missing, since this one was sent.
  if (entry.state != WAVE_NOT_LOADED) return;
  ResetEntry(entry, WAVE_LOADING_OR_MISSING);
  const std::string path = WavePath(entry.name);
  if (!SoundFileExists(path)) {
    ReportMissingWave(entry);
    return;
  }
  LoadWaveLocked(entry, path.c_str());
}

// The caller holds registryLock and has just reset the entry to WAVE_LOADING_OR_MISSING. Both
// failure exits rely on that: they leave the state alone, and the wave is not tried again.
void CSoundEngine::LoadWaveLocked(sWaveRegistration& entry, const char* path) {
  if (gGameDebugFeel && gGameDebugFeel->Report_loading_sounds)
    CConsole::print("Loading sound: \"%s\" on '%s'", entry.name, "sound");
  CSoundSource* master = Device->CreateMaster(entry.is3D != 0);
  if (!master) {
    CConsole::print(2, "Load wave failed '%s' no-original-source", entry.name);
    return;
  }
  entry.master = master;
  if (Device->Load(*master, path) != 0) {
    CConsole::print(2, "Load wave failed '%s' LoadReturned -1", entry.name);
    Device->ReleaseSource(master);
    // Cleared along with the release, otherwise ReportStatistics would read a released source.
    entry.master = nullptr;
    return;
  }
  entry.state = WAVE_LOADED;
  // Replaces the placeholder length: a master of 1.5 seconds at 10,000,000 ticks per second gives
  // 15,000,000.
  entry.time = int64_t(double(master->duration) * CGlobalTimer::GetFrequency());
}

void CSoundEngine::_PreloadFreeWave(const char* name, bool is3D) {
  if (IsActive()) FindWave(name, is3D);
}

// First step of clearing out unused waves around a scene load. Waves asked for afterwards return
// to WAVE_LOADED through LoadWave or UnmarkWave, and HandleDeleteMarked then releases those still
// marked.
void CSoundEngine::MarkAllSounds() {
  int marked = 0;
  {
    std::lock_guard<std::mutex> guard(registryLock);
    for (sWaveRegistration& entry : waves) {
      if (entry.state != WAVE_LOADED) continue;
      entry.state = WAVE_MARKED;
      marked++;
    }
  }
  CConsole::print(2, "%d sounds marked\n", marked);
}

// Only rescues a wave that is still marked; it never loads one. An index outside the registry,
// such as -1, is ignored.
void CSoundEngine::UnmarkWave(int index) {
  std::lock_guard<std::mutex> guard(registryLock);
  if (index < 0 || index >= int(waves.size())) return;
  if (waves[size_t(index)].state == WAVE_MARKED) waves[size_t(index)].state = WAVE_LOADED;
}

void CSoundEngine::HandleDeleteMarked() {
  int deleted = 0;
  int left = 0;
  int size = 0;
  {
    std::lock_guard<std::mutex> guard(registryLock);
    for (sWaveRegistration& entry : waves) {
      if (entry.state == WAVE_MARKED) {
        if (entry.master) Device->ReleaseSource(entry.master);
        entry.master = nullptr;
        // The entry itself stays in waves, so indices held elsewhere remain valid and the next
        // request for this wave loads it again.
        entry.state = WAVE_NOT_LOADED;
        deleted++;
      } else if (entry.state == WAVE_LOADED) {
        left++;
      }
    }
    size = int(waves.size());
  }
  // Missing waves count as neither deleted nor left: with 3 marked, 5 loaded and 2 missing entries
  // this prints 3, 5 and 10.
  CConsole::print(2, "%d sounds deleted, %d left, %d array size\n", deleted, left, size);
}

// Drops the pointers without releasing the sources. Loaded waves can be loaded again on request,
// while missing ones stay missing.
void CSoundEngine::ForgetMasters() {
  std::lock_guard<std::mutex> guard(registryLock);
  for (sWaveRegistration& entry : waves) {
    if (entry.state == WAVE_LOADED || entry.state == WAVE_MARKED) entry.state = WAVE_NOT_LOADED;
    entry.master = nullptr;
  }
}

bool CSoundEngine::GetWaveRegistration(int index, sWaveRegistration& entry) {
  std::lock_guard<std::mutex> guard(registryLock);
  if (index < 0 || index >= int(waves.size())) return false;
  // Copied under the lock, so the fields agree with each other; the master pointer in the copy is
  // good only until that wave is deleted.
  entry = waves[size_t(index)];
  return true;
}

int CSoundEngine::GetWaveCount() {
  std::lock_guard<std::mutex> guard(registryLock);
  return int(waves.size());
}

void CSoundEngine::ReportStatistics() {
  // Held for the whole printout, so no master is released by the registry while its fields are
  // read.
  std::lock_guard<std::mutex> guard(registryLock);
  long long total = 0;
  for (const sWaveRegistration& entry : waves)
    if (entry.master) total += entry.master->dataLength;
  CConsole::print("Sound engine statistics");
  CConsole::print(" ");
  CConsole::print("Number of binded waves: %d", int(waves.size()));
  CConsole::print("Total data length: %lld", total);
  CConsole::print(" ");
  CConsole::print("Details - binded waves:");
  CConsole::print(" ");
  const double frequency = CGlobalTimer::GetFrequency();
  for (const sWaveRegistration& entry : waves) {
    // Null for a wave that is not loaded; its row then shows NONE and zeros.
    const CSoundSource* master = entry.master;
    CConsole::print("%s %s time=%f source=%s stream=%d length=%d loop=%d tpl=%s", entry.name,
                    entry.is3D ? "3D" : "2D", double(entry.time) / frequency,
                    master ? master->name : "NONE", master && master->data ? 1 : 0,
                    master ? int(master->dataLength) : 0,
                    master && master->playsOnce == 0 ? 1 : 0, "NONE");
  }
}
