/*
 * Keeps two separate things per stub: a state that the setters change and GetState copies out
 * under one mutex, and a doubly linked list of sources that takes no lock. Each setter replaces
 * only its own fields, so the others keep their last values. A source carries its own links and a
 * pointer back to its stub, through which its destructor unhooks it.
 */
#include "sound/SoundStub.h"

#include <atomic>

#include "sound/SoundKeyBlock.h"
#include "sound/SoundSource.h"

namespace {

std::atomic<int> NextStubId{0};

sSoundStubState EmptyState(float range, float smallRangePercent) {
  sSoundStubState state = {};
  state.range = range;
  state.smallRangePercent = smallRangePercent;
  // Zero would name the first animation, so an idle channel needs -1.
  for (auto& channel : state.channels) channel.animation = -1;
  return state;
}

}  // namespace

CSoundStub::CSoundStub() : id(NextStubId.fetch_add(1)), hasObject(false), State(EmptyState(0, 0)) {}

CSoundStub::CSoundStub(float range, float smallRangePercent)
    : id(NextStubId.fetch_add(1)), hasObject(true), State(EmptyState(range, smallRangePercent)) {}

void CSoundStub::UpdatePosition(const Vector& position, int material) {
  std::lock_guard<std::mutex> guard(StateLock);
  State.position[0] = position.x;
  State.position[1] = position.y;
  State.position[2] = position.z;
  State.material = material;
}

void CSoundStub::SetRange(float range) {
  std::lock_guard<std::mutex> guard(StateLock);
  State.range = range;
  State.smallRangePercent = 20.0f;
}

void CSoundStub::SetRanges(float range, float smallRange) {
  std::lock_guard<std::mutex> guard(StateLock);
  State.range = range;
  // A smallRange of 25 in a range of 100 gives 25 percent; a zero or negative range (-1, the
  // default) can't be divided by and gets 20.
  State.smallRangePercent = range > 0 ? 100.0f * smallRange / range : 20.0f;
}

void CSoundStub::SetSpeech3D(bool on) {
  std::lock_guard<std::mutex> guard(StateLock);
  State.speech3D = on ? 1 : 0;
}

void CSoundStub::UpdateAnimationChannels(int channel, int animation, int64_t length,
                                         int64_t start, bool loop) {
  if (channel < 0 || channel > 1) return;
  std::lock_guard<std::mutex> guard(StateLock);
  State.channels[channel].animation = animation;
  State.channels[channel].length = length;
  State.channels[channel].start = start;
  State.channels[channel].loop = loop ? 1 : 0;
}

void CSoundStub::SetKeyBlockLists(const std::unique_ptr<CSoundKeyBlockList>* lists, int count) {
  std::lock_guard<std::mutex> guard(StateLock);
  // Pointer and count are cleared together, so KeyList then finds null for every index. Only the
  // pointer is kept.
  State.keyLists = count > 0 ? lists : nullptr;
  State.keyListCount = lists && count > 0 ? count : 0;
}

sSoundStubState CSoundStub::GetState() const {
  std::lock_guard<std::mutex> guard(StateLock);
  return State;
}

// Puts the source at the head. It must not hang on a stub already, as its old links are
// overwritten.
void CSoundStub::AddSource(CSoundSource* source) {
  if (!source) return;
  source->stub = this;
  source->previous = nullptr;
  source->next = sources;
  if (sources) sources->previous = source;
  sources = source;
}

// Unlinks without deleting; a second call does nothing, since the first cleared the source's stub.
void CSoundStub::RemoveSource(CSoundSource* source) {
  if (!source || source->stub != this) return;
  if (source->previous) source->previous->next = source->next;
  else sources = source->next;
  if (source->next) source->next->previous = source->previous;
  source->stub = nullptr;
  source->previous = source->next = nullptr;
}
