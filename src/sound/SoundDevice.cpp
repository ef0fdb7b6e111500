#include "sound/SoundDevice.h"

#include <algorithm>
#include <cstring>

#include "sound/SoundSource.h"
#include "sound/SoundStub.h"

namespace {

// Sources are unlinked before deletion: the stub outlives its sources.
void UnlinkFromStub(CSoundSource* source) {
  CSoundStub* stub = source->stub;
  if (!stub) return;
  if (source->previous) source->previous->next = source->next;
  else stub->sources = source->next;
  if (source->next) source->next->previous = source->previous;
  source->stub = nullptr;
  source->previous = source->next = nullptr;
}

}  // namespace

CSoundDevice::~CSoundDevice() {
  DeleteSourcesFrom(0);
  masterCount = 0;
}

void CSoundDevice::DeleteSourcesFrom(int from) {
  while (int(sources.size()) > from) {
    CSoundSource* source = sources.back();
    sources.pop_back();
    UnlinkFromStub(source);
    delete source;
  }
  masterCount = std::min(masterCount, from);
}

void CSoundDevice::ReleaseAll() { DeleteSourcesFrom(0); }

void CSoundDevice::ReleaseInstances() { DeleteSourcesFrom(masterCount); }

void CSoundDevice::StopAllSources() { DeleteSourcesFrom(masterCount); }

void CSoundDevice::AddMaster(CSoundSource* source) {
  sources.insert(sources.begin() + masterCount, source);
  masterCount++;
}

void CSoundDevice::ReleaseSource(CSoundSource* source) {
  auto found = std::find(sources.begin(), sources.end(), source);
  if (found == sources.end()) return;
  const bool master = found - sources.begin() < masterCount;
  sources.erase(found);
  if (master) masterCount--;
  UnlinkFromStub(source);
  delete source;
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
  if (stub->previous) stub->previous->next = stub->next;
  else if (stubs == stub) stubs = stub->next;
  if (stub->next) stub->next->previous = stub->previous;
  // One-shots play on and expire by themselves; loops would never end without their stub.
  CSoundSource* source = stub->sources;
  while (source) {
    CSoundSource* next = source->next;
    source->stub = nullptr;
    source->previous = source->next = nullptr;
    if (source->playsOnce == 0) ReleaseSource(source);
    source = next;
  }
  stub->sources = nullptr;
  delete stub;
}

void CSoundDevice::SetListener(const float matrix[16], const float position[4]) {
  std::lock_guard<std::mutex> guard(ListenerLock);
  std::memcpy(listenerMatrix, matrix, sizeof listenerMatrix);
  std::memcpy(listenerPosition, position, sizeof listenerPosition);
  listenerChanges++;
}

void CSoundDevice::GetListener(float matrix[16], float position[4], int* changes) {
  std::lock_guard<std::mutex> guard(ListenerLock);
  std::memcpy(matrix, listenerMatrix, sizeof listenerMatrix);
  std::memcpy(position, listenerPosition, sizeof listenerPosition);
  if (changes) *changes = listenerChanges;
}
