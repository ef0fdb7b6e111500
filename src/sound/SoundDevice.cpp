/*
 * Plays registered waves by making an instance of a master for each request, and keeps both in one
 * vector: the first masterCount entries are masters, the rest instances. A stub links the
 * instances of one object, so requests and movement reach them through its list, while Pump walks
 * the vector to expire instances and refill the Ogg ones. Code that removes a source must keep
 * masterCount, streamed and fadingCount in step with it. The listener is the part guarded by a
 * lock: it is copied once into the view fields, which are then used without it.
 */
#include "sound/SoundDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/PakFile.h"
#include "platform/Ascii.h"
#include "properties/GameDebugFeel.h"
#include "sound/SoundData.h"
#include "sound/SoundSource.h"
#include "sound/SoundStream.h"
#include "sound/SoundStub.h"

namespace {


// Whether a request for `playId` concerns a source: its own id, or every source for a negative id.
bool Matches(const CSoundSource* source, int playId) {
  return playId < 0 || source->playId == playId;
}

}  // namespace

// The sound thread reads the debug switch that the main thread (the console, a test) may set at
// any time: the read is atomic, and a writer while the thread runs stores it atomically.
bool ReportPlayedSounds() {
  return gGameDebugFeel &&
         __atomic_load_n(&gGameDebugFeel->Report_all_played_sounds, __ATOMIC_RELAXED) != 0;
}

// Speech and sources go first, while the output that holds their buffers is still open.
CSoundDevice::~CSoundDevice() {
  DeleteSpeech();
  DeleteSourcesFrom(0);
  if (Output) Sys_CloseSound();
}

double CSoundDevice::NowSeconds() const {
  const int64_t ticks = Clock ? Clock() : Sys_QueryPerformanceCounter();
  return double(ticks) / double(Sys_QueryPerformanceFrequency());
}

bool CSoundDevice::Create(HWND window) {
  int step = 0;
  uint32_t error = 0;
  if (Sys_OpenSound(Loopback, &step, &error)) {
    Output = true;
    return true;
  }
  // The steps of opening the output, reported as the texts of the original device's steps.
  static const char* const kStepTexts[] = {
      "Couldn't create DirectSound object. Error %08x",
      "Couldn't set cooperative level. Error %08x",
      "Couldn't create primary sound buffer. Error %08x",
      "Couldn't set primary buffer format. Error %08x",
      "Couldn't play primary buffer. Error %08x",
  };
  // The steps count from one and the texts from zero; a step outside the known range falls back to
  // the first text.
  const int index = step >= SYS_SOUND_OPEN_DEVICE && step <= SYS_SOUND_START_OUTPUT ? step - 1 : 0;
  CConsole::print(1, kStepTexts[index], unsigned(error));
  return false;
}

// Deletes from the back, so no remaining source changes its index. With 3 masters and 5 instances,
// from = 3 removes the instances and leaves masterCount at 3, while from = 0 removes all 8 and
// sets it to 0.
void CSoundDevice::DeleteSourcesFrom(int from) {
  while (int(sources.size()) > from) {
    CSoundSource* source = sources.back();
    sources.pop_back();
    if (source->fading) fadingCount--;
    if (source->data) streamed.erase(std::remove(streamed.begin(), streamed.end(), source),
                                     streamed.end());
    delete source;  // stops its buffer and leaves its stub
  }
  masterCount = std::min(masterCount, from);
}

void CSoundDevice::DeleteSpeech() {
  if (!speech) return;
  // The flag is shared with whoever asked for the speech and outlives the stream; zero tells them
  // that it is over.
  if (speech->playingFlag) speech->playingFlag->store(0);
  delete speech;
  speech = nullptr;
}

void CSoundDevice::ReleaseAll() {
  DeleteSpeech();
  DeleteSourcesFrom(0);
  // The stubs belong to their objects, which delete them directly once no thread runs: the list
  // must not keep them for a later start.
  while (CSoundStub* stub = stubs) {
    // The head moves on before the links are cleared, since the next stub is found through them.
    stubs = stub->next;
    stub->previous = stub->next = nullptr;
  }
  if (Output) Sys_CloseSound();
  Output = false;
}

void CSoundDevice::ReleaseInstances() {
  DeleteSpeech();
  DeleteSourcesFrom(masterCount);
}

void CSoundDevice::StopAllSources() { DeleteSourcesFrom(masterCount); }

// Inserts between the masters and the instances, which keeps the masters in front. With 3 masters
// the new one gets index 3 and every instance moves up by one, so an instance's index must not be
// kept across this call.
void CSoundDevice::AddMaster(CSoundSource* source) {
  sources.insert(sources.begin() + masterCount, source);
  masterCount++;
}

CSoundSource* CSoundDevice::CreateMaster(bool is3D) {
  if (!Output) return nullptr;
  auto* source = new CSoundSource(this);
  source->is3D = is3D;
  AddMaster(source);
  return source;
}

int CSoundDevice::Load(CSoundSource& source, const char* path) { return source.Load(path); }

// An Ogg master gives the instance a decoder and buffer of its own, because each playing copy
// stands at a different place in the data. A plain master only has its buffer duplicated. The
// caller gets the instance not yet playing, and null if a decoder or buffer cannot be made.
CSoundSource* CSoundDevice::CreateInstance(CSoundSource* master) {
  if (!Output || !master || (!master->buffer && !master->data)) return nullptr;
  HSOUNDBUFFER buffer = nullptr;
  CSoundData* ogg = nullptr;
  if (master->data) {
    // A decoder of its own over the master's data, whose holders now count one more.
    ogg = new CSoundData(master->data->file);
    if (!ogg->OpenReader() || !ogg->CreateBuffer()) {
      delete ogg;
      return nullptr;
    }
    // The whole buffer is filled before the start, so playback begins with the wave's data and not
    // with the silence the buffer was made with.
    ogg->Refill(true);
    buffer = ogg->buffer;
  } else {
    buffer = Sys_DuplicateSoundBuffer(master->buffer);
    if (!buffer) return nullptr;
  }
  auto* source = new CSoundSource(this);
  // For an Ogg instance this is the same handle as the one in its data, not a second buffer.
  source->buffer = buffer;
  source->data = ogg;
  source->dataLength = master->dataLength;
  source->range = master->range;
  source->smallRangePercent = master->smallRangePercent;
  source->is3D = master->is3D;
  source->duration = master->duration;
  source->isInstance = true;
  // The prefix shows in reports whether an instance is streamed, as "(d:s)<name>", or duplicated,
  // as "(d)<name>". A name too long for the field is cut.
  const std::string name = std::string(ogg ? "(d:s)<" : "(d)<") + master->name + ">";
  std::snprintf(source->name, sizeof source->name, "%s", name.c_str());
  sources.push_back(source);
  if (ogg) streamed.push_back(source);
  return source;
}

// Looks the source up by address before touching it, so a pointer that is not in the list is
// ignored without being read.
void CSoundDevice::ReleaseSource(CSoundSource* source) {
  auto found = std::find(sources.begin(), sources.end(), source);
  if (found == sources.end()) return;
  // Worked out before the erase, which makes the iterator invalid; a removed master must also
  // shorten the front part of the list.
  const bool master = found - sources.begin() < masterCount;
  sources.erase(found);
  if (master) masterCount--;
  if (ReportPlayedSounds()) CConsole::print("ReleaseSource [%s]", source->name);
  streamed.erase(std::remove(streamed.begin(), streamed.end(), source), streamed.end());
  if (source->fading) fadingCount--;
  delete source;
}

// The instance gets its position, ranges, volume and id before Play, so it starts with them. A
// positional wave without a stub is reported but still played.
void CSoundDevice::PlayWave(CSoundStub* stub, CSoundSource* master, bool loop,
                            bool nonPositional, float volume, int playId) {
  if (!master) return;
  if (!nonPositional && !stub) CConsole::print(1, "3D sound played w/o a stub: %s", master->name);
  CSoundSource* instance = CreateInstance(master);
  if (!instance) return;
  if (stub) {
    // One copy of the state is taken so that position and ranges come from the same reading.
    const sSoundStubState state = stub->GetState();
    instance->SetPosition(state.position[0], state.position[1], state.position[2], 1.0f);
    instance->range = state.range;
    instance->smallRangePercent = state.smallRangePercent;
    stub->AddSource(instance);
  }
  if (ReportPlayedSounds()) CConsole::print(3, "Play wave: %s, vol: %f", master->name, volume);
  instance->volume = volume;
  instance->playId = playId;
  instance->Play(loop ? 0 : 1);
}

void CSoundDevice::StopSounds(CSoundStub* stub, int playId) {
  if (!stub) return;
  for (CSoundSource* source = stub->sources; source;) {
    CSoundSource* next = source->next;  // the release unlinks it
    if (Matches(source, playId)) ReleaseSource(source);
    source = next;
  }
}

void CSoundDevice::FadeSounds(CSoundStub* stub, float volume, float time, int playId) {
  if (!stub) return;
  // Fading leaves the list as it is, so next can be read after the call, unlike in StopSounds.
  for (CSoundSource* source = stub->sources; source; source = source->next)
    if (Matches(source, playId)) source->FadeTo(volume, time);
}

void CSoundDevice::StoreVolume(CSoundStub* stub, int playId) {
  if (!stub) return;
  for (CSoundSource* source = stub->sources; source; source = source->next)
    if (Matches(source, playId)) source->StoreVolume();
}

void CSoundDevice::RestoreVolume(CSoundStub* stub, float time, int playId) {
  if (!stub) return;
  for (CSoundSource* source = stub->sources; source; source = source->next)
    if (Matches(source, playId)) source->RestoreVolume(time);
}

void CSoundDevice::SetLooping(CSoundStub* stub, bool loop, int playId) {
  if (!stub) return;
  for (CSoundSource* source = stub->sources; source; source = source->next)
    if (Matches(source, playId)) source->SetLooping(loop);
}

// Expired instances are released first, so no data is decoded for a sound that is about to go.
void CSoundDevice::Pump() {
  TakeListener();
  const double now = NowSeconds();
  // Starts behind the masters, which do not expire here. The size is read again on each pass
  // because a release shortens the vector.
  for (size_t i = size_t(masterCount); i < sources.size();) {
    CSoundSource* source = sources[i];
    if (source->hasEndTime && now >= source->endTime) {
      ReleaseSource(source);  // the next source moves into this place
    } else {
      i++;
    }
  }
  for (CSoundSource* source : streamed) {
    if (!source->playing) continue;
    CSoundData* ogg = source->data;
    // A looping instance starts its data again without a gap; a one-shot plays silence after
    // its end until it expires.
    ogg->loop = source->playsOnce == 0;
    ogg->Refill(false);
    if (!ogg->moreData && source->playsOnce) ogg->finished = true;
  }
}

CSoundStream* CSoundDevice::CreateStream(const char* path) {
  if (!Output || !path) return nullptr;
  const size_t length = std::strlen(path);
  // The length test comes first because the suffix is found by stepping back four characters from
  // the end.
  if (length < 4 || !EqualsNoCase(path + length - 4, ".ogg")) return nullptr;
  if (!gSoundsPak.Exists(path)) return nullptr;
  auto* stream = new CSoundStream;
  if (!stream->Open(path)) {
    delete stream;
    return nullptr;
  }
  return stream;
}

void CSoundDevice::TakeListener() { GetListener(viewMatrix, viewPosition, &listenerTaken); }

// A stub that neither moved nor fades is skipped, which saves updating its sources. A changed
// listener or volume alters what is heard from every stub, so then none is skipped. The last
// volume starts at -1, so the first call with a setting from 0 to 64 updates them all.
void CSoundDevice::UpdateStubSources(float volumeSetting) {
  TakeListener();
  soundsVolume = volumeSetting;
  const bool changed = listenerTaken != listenerSeen || volumeSetting != lastSoundsVolume;
  lastSoundsVolume = volumeSetting;
  int walked = 0;
  int updated = 0;
  for (CSoundStub* stub = stubs; stub; stub = stub->next) {
    walked++;
    const sSoundStubState state = stub->GetState();
    bool moved = changed;
    // More than one unit along a single axis counts as movement. The last position is stored only
    // when the stub is updated, so slow drift adds up: at 0.4 a tick the differences are 0.4, 0.8
    // and 1.2, and the third tick updates.
    for (int axis = 0; axis < 3 && !moved; axis++)
      moved = std::fabs(state.position[axis] - stub->lastPosition[axis]) > 1.0f;
    // One fading source is enough to update the whole stub, since a fade has to advance even when
    // nothing moves.
    bool fades = false;
    for (CSoundSource* source = stub->sources; source && !fades; source = source->next)
      fades = source->fading;
    if (!moved && !fades) continue;
    std::memcpy(stub->lastPosition, state.position, sizeof stub->lastPosition);
    for (CSoundSource* source = stub->sources; source; source = source->next) {
      source->SetPosition(state.position[0], state.position[1], state.position[2], 1.0f);
      source->Update();
      updated++;
    }
  }
  // Stored after the walk, so a later SetListener shows as a different count on the next tick.
  listenerSeen = listenerTaken;
  stubsWalked.store(walked);
  sourcesUpdated.store(updated);
}

void CSoundDevice::AddStub(CSoundStub* stub) {
  if (!stub) return;
  stub->previous = nullptr;
  stub->next = stubs;
  if (stubs) stubs->previous = stub;
  stubs = stub;
}

void CSoundDevice::DeleteStub(CSoundStub* stub) {
  if (!stub) return;
  // A running speech outlives its speaker and must not keep a pointer to the deleted stub.
  if (speech && speech->speaker == stub) speech->speaker = nullptr;
  // A stub that was never linked also has no previous one; the test against the head keeps it from
  // replacing the list.
  if (stub->previous) stub->previous->next = stub->next;
  else if (stubs == stub) stubs = stub->next;
  if (stub->next) stub->next->previous = stub->previous;
  // One-shots play on and expire by themselves; loops would never end without their stub.
  while (CSoundSource* source = stub->sources) {
    // Taking the source off the list first is what ends the loop, and it leaves a one-shot with no
    // tie to the stub deleted below.
    stub->RemoveSource(source);
    if (source->playsOnce == 0) ReleaseSource(source);
  }
  delete stub;
}

void CSoundDevice::SetListener(const float matrix[16], const float position[4]) {
  std::lock_guard<std::mutex> guard(ListenerLock);
  std::memcpy(listenerMatrix, matrix, sizeof listenerMatrix);
  std::memcpy(listenerPosition, position, sizeof listenerPosition);
  // Counted under the same lock as the copy, so a reader that sees a new count also has the
  // matching matrix and position.
  listenerChanges++;
}

void CSoundDevice::GetListener(float matrix[16], float position[4], int* changes) {
  std::lock_guard<std::mutex> guard(ListenerLock);
  std::memcpy(matrix, listenerMatrix, sizeof listenerMatrix);
  std::memcpy(position, listenerPosition, sizeof listenerPosition);
  if (changes) *changes = listenerChanges;
}
