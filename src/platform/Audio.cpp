// Sound output on OpenAL Soft.
//
// A buffer is a pair of sources on one AL buffer, one heard only on the left and one only on the
// right, started and stopped together. Each side gets its own gain, so a pan attenuates the far
// channel by exactly its hundredths of a decibel and leaves the near one alone, whatever panning
// law the library applies to positioned sources. Distances are the engine's business: the
// library's distance model is off.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

struct SysSoundBuffer {
  ALuint Data = 0;        // the AL buffer
  bool OwnsData = false;  // false for a duplicate
  ALuint Sides[2] = {0, 0};
  int Volume = 0;
  int Pan = 0;
  // A stream's pieces: every AL buffer it owns, and those not queued now.
  bool Stream = false;
  bool WantsPlay = false;  // started and not stopped since: a dry queue restarts when refilled
  int Channels = 0;
  int Rate = 0;
  uint32_t PartBytes = 0;
  std::vector<ALuint> Parts;
  std::vector<ALuint> FreeParts;
};

namespace {

ALCdevice* Device = nullptr;
ALCcontext* Context = nullptr;
bool Loopback = false;
LPALCRENDERSAMPLESSOFT RenderSamples = nullptr;
std::vector<SysSoundBuffer*> Buffers;  // every live buffer, for the release of the device
// Buffers whose data other buffers still play: freed with the last of them.
std::vector<ALuint> SharedData;

float DecibelGain(int hundredths) {
  if (hundredths <= -10000) return 0.0f;
  if (hundredths > 0) hundredths = 0;
  return std::pow(10.0f, float(hundredths) / 2000.0f);
}

void ApplyGains(SysSoundBuffer* buffer) {
  const float gain = DecibelGain(buffer->Volume);
  const int pan = buffer->Pan < -10000 ? -10000 : buffer->Pan > 10000 ? 10000 : buffer->Pan;
  // Left side is attenuated by a pan to the right, and the other way round.
  const float left = gain * (pan > 0 ? DecibelGain(-pan) : 1.0f);
  const float right = gain * (pan < 0 ? DecibelGain(pan) : 1.0f);
  alSourcef(buffer->Sides[0], AL_GAIN, left);
  alSourcef(buffer->Sides[1], AL_GAIN, right);
}

bool MakeSides(SysSoundBuffer* buffer) {
  alGetError();
  alGenSources(2, buffer->Sides);
  if (alGetError() != AL_NO_ERROR) {
    buffer->Sides[0] = buffer->Sides[1] = 0;
    return false;
  }
  for (int side = 0; side < 2; side++) {
    const ALuint source = buffer->Sides[side];
    alSourcei(source, AL_BUFFER, ALint(buffer->Data));
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    // Straight to the side: the library's own panning puts it in that channel alone.
    alSource3f(source, AL_POSITION, side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    // A stereo buffer is placed like a mono one, so both of its channels reach that side.
    if (alIsExtensionPresent("AL_SOFT_source_spatialize"))
      alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
  }
  ApplyGains(buffer);
  return true;
}

bool DataInUse(ALuint data) {
  for (SysSoundBuffer* buffer : Buffers)
    if (buffer->Data == data) return true;
  return false;
}

void CloseContextAndDevice() {
  if (Context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context);
    Context = nullptr;
  }
  if (Device) alcCloseDevice(Device);
  Device = nullptr;
  RenderSamples = nullptr;
}

uint32_t ContextError() {
  const ALCenum error = alcGetError(Device);
  return error == ALC_NO_ERROR ? 0xFFFFFFFFu : uint32_t(error);
}

}  // namespace

bool Sys_OpenSound(bool loopback, int* failedStep, uint32_t* error) {
  if (Device) Sys_CloseSound();
  auto fail = [&](int step, uint32_t code) {
    if (failedStep) *failedStep = step;
    if (error) *error = code;
    CloseContextAndDevice();
    return false;
  };
  Loopback = loopback;
  std::vector<ALCint> attributes;
  if (loopback) {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    RenderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    Device = open && RenderSamples ? open(nullptr) : nullptr;
    if (!Device) return fail(SYS_SOUND_OPEN_DEVICE, 0xFFFFFFFFu);
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(Device, "alcIsRenderFormatSupportedSOFT"));
    if (!supported || !supported(Device, 44100, ALC_STEREO_SOFT, ALC_SHORT_SOFT))
      return fail(SYS_SOUND_OUTPUT_FORMAT, ContextError());
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                  ALC_FREQUENCY, 44100};
  } else {
    Device = alcOpenDevice(nullptr);
    if (!Device) return fail(SYS_SOUND_OPEN_DEVICE, 0xFFFFFFFFu);
    attributes = {ALC_FREQUENCY, 44100};
  }
  // Two library sources per buffer, and no head-related filtering: its changes of level per
  // direction would undo the pan's decibels.
  attributes.insert(attributes.end(), {ALC_MONO_SOURCES, 2048, ALC_HRTF_SOFT, ALC_FALSE, 0});
  Context = alcCreateContext(Device, attributes.data());
  if (!Context) return fail(SYS_SOUND_CREATE_CONTEXT, ContextError());
  if (!alcMakeContextCurrent(Context)) return fail(SYS_SOUND_MAKE_CURRENT, ContextError());
  alGetError();
  alDistanceModel(AL_NONE);
  const ALenum started = alGetError();
  if (started != AL_NO_ERROR) return fail(SYS_SOUND_START_OUTPUT, uint32_t(started));
  return true;
}

void Sys_CloseSound() {
  while (!Buffers.empty()) Sys_ReleaseSoundBuffer(Buffers.back());
  for (ALuint data : SharedData) alDeleteBuffers(1, &data);
  SharedData.clear();
  CloseContextAndDevice();
}

bool Sys_IsSoundOpen() { return Context != nullptr; }

HSOUNDBUFFER Sys_CreateSoundBuffer(const void* samples, uint32_t bytes, int channels, int rate) {
  if (!Context || (channels != 1 && channels != 2) || rate <= 0) return nullptr;
  auto* buffer = new SysSoundBuffer;
  alGetError();
  alGenBuffers(1, &buffer->Data);
  alBufferData(buffer->Data, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
               ALsizei(bytes), rate);
  buffer->OwnsData = true;
  if (alGetError() != AL_NO_ERROR || !MakeSides(buffer)) {
    alDeleteBuffers(1, &buffer->Data);
    delete buffer;
    return nullptr;
  }
  Buffers.push_back(buffer);
  return buffer;
}

HSOUNDBUFFER Sys_DuplicateSoundBuffer(HSOUNDBUFFER original) {
  if (!Context || !original) return nullptr;
  auto* buffer = new SysSoundBuffer;
  buffer->Data = original->Data;
  if (!MakeSides(buffer)) {
    delete buffer;
    return nullptr;
  }
  Buffers.push_back(buffer);
  return buffer;
}

void Sys_ReleaseSoundBuffer(HSOUNDBUFFER buffer) {
  if (!buffer) return;
  for (size_t i = 0; i < Buffers.size(); i++) {
    if (Buffers[i] != buffer) continue;
    Buffers.erase(Buffers.begin() + long(i));
    break;
  }
  if (buffer->Sides[0]) {
    alSourceStopv(2, buffer->Sides);
    alDeleteSources(2, buffer->Sides);
  }
  if (buffer->Stream) {
    // The sources are gone, so no piece is queued any more.
    if (!buffer->Parts.empty()) alDeleteBuffers(ALsizei(buffer->Parts.size()), buffer->Parts.data());
    delete buffer;
    return;
  }
  // A master released while its duplicates still play keeps its data until the last goes.
  if (buffer->OwnsData && DataInUse(buffer->Data)) {
    SharedData.push_back(buffer->Data);
  } else if (buffer->OwnsData) {
    alDeleteBuffers(1, &buffer->Data);
  } else if (!DataInUse(buffer->Data)) {
    for (size_t i = 0; i < SharedData.size(); i++) {
      if (SharedData[i] != buffer->Data) continue;
      alDeleteBuffers(1, &SharedData[i]);
      SharedData.erase(SharedData.begin() + long(i));
      break;
    }
  }
  delete buffer;
}

void Sys_PlaySoundBuffer(HSOUNDBUFFER buffer, bool loop) {
  if (!buffer) return;
  if (buffer->Stream) {
    // A stream goes on by being refilled; looping would play its queue over and over.
    buffer->WantsPlay = true;
    ALint queued = 0;
    alGetSourcei(buffer->Sides[0], AL_BUFFERS_QUEUED, &queued);
    ALint state = AL_STOPPED;
    alGetSourcei(buffer->Sides[0], AL_SOURCE_STATE, &state);
    if (queued > 0 && state != AL_PLAYING) alSourcePlayv(2, buffer->Sides);
    return;
  }
  alSourcei(buffer->Sides[0], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcei(buffer->Sides[1], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  // A buffer that plays goes on where it is; only whether it loops changes.
  if (Sys_IsSoundBufferPlaying(buffer)) return;
  // Both sides start in the same mixing step, so they stay sample-aligned.
  alSourcePlayv(2, buffer->Sides);
}

void Sys_StopSoundBuffer(HSOUNDBUFFER buffer) {
  if (!buffer) return;
  if (buffer->Stream) {
    // A stopped stream keeps its place: played again, it goes on from there.
    buffer->WantsPlay = false;
    ALint state = AL_STOPPED;
    alGetSourcei(buffer->Sides[0], AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePausev(2, buffer->Sides);
    return;
  }
  alSourceStopv(2, buffer->Sides);
}

bool Sys_IsSoundBufferPlaying(HSOUNDBUFFER buffer) {
  if (!buffer) return false;
  if (buffer->Stream) return buffer->WantsPlay;
  ALint state = AL_STOPPED;
  alGetSourcei(buffer->Sides[0], AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void Sys_SetSoundBufferVolume(HSOUNDBUFFER buffer, int volume) {
  if (!buffer || buffer->Volume == volume) return;
  buffer->Volume = volume;
  ApplyGains(buffer);
}

void Sys_SetSoundBufferPan(HSOUNDBUFFER buffer, int pan) {
  if (!buffer || buffer->Pan == pan) return;
  buffer->Pan = pan;
  ApplyGains(buffer);
}

bool Sys_RenderSound(int16_t* frames, int count) {
  if (!Device || !Loopback || !RenderSamples || count <= 0) return false;
  RenderSamples(Device, frames, count);
  return true;
}

HSOUNDBUFFER Sys_CreateSoundStream(int channels, int rate, int parts, uint32_t partBytes) {
  if (!Context || (channels != 1 && channels != 2) || rate <= 0 || parts <= 0 || partBytes == 0)
    return nullptr;
  auto* buffer = new SysSoundBuffer;
  buffer->Stream = true;
  buffer->Channels = channels;
  buffer->Rate = rate;
  buffer->PartBytes = partBytes;
  buffer->Parts.assign(size_t(parts), 0);
  alGetError();
  alGenBuffers(ALsizei(parts), buffer->Parts.data());
  if (alGetError() != AL_NO_ERROR) {
    delete buffer;
    return nullptr;
  }
  if (!MakeSides(buffer)) {
    alDeleteBuffers(ALsizei(parts), buffer->Parts.data());
    delete buffer;
    return nullptr;
  }
  buffer->FreeParts = buffer->Parts;
  Buffers.push_back(buffer);
  return buffer;
}

namespace {

// Takes the pieces both sides have played off their queues.
void ReclaimPlayedParts(SysSoundBuffer* stream) {
  ALint played[2] = {0, 0};
  alGetSourcei(stream->Sides[0], AL_BUFFERS_PROCESSED, &played[0]);
  alGetSourcei(stream->Sides[1], AL_BUFFERS_PROCESSED, &played[1]);
  const ALint count = played[0] < played[1] ? played[0] : played[1];
  if (count <= 0) return;
  std::vector<ALuint> parts(size_t(count), 0);
  alSourceUnqueueBuffers(stream->Sides[0], count, parts.data());
  alSourceUnqueueBuffers(stream->Sides[1], count, parts.data());
  stream->FreeParts.insert(stream->FreeParts.end(), parts.begin(), parts.end());
}

}  // namespace

int Sys_FreeSoundStreamParts(HSOUNDBUFFER stream) {
  if (!stream || !stream->Stream) return 0;
  ReclaimPlayedParts(stream);
  return int(stream->FreeParts.size());
}

bool Sys_QueueSoundStream(HSOUNDBUFFER stream, const void* samples, uint32_t bytes) {
  if (!stream || !stream->Stream || bytes > stream->PartBytes) return false;
  ReclaimPlayedParts(stream);
  if (stream->FreeParts.empty()) return false;
  const ALuint part = stream->FreeParts.back();
  stream->FreeParts.pop_back();
  alBufferData(part, stream->Channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
               ALsizei(bytes), stream->Rate);
  alSourceQueueBuffers(stream->Sides[0], 1, &part);
  alSourceQueueBuffers(stream->Sides[1], 1, &part);
  // A stream that played its queue dry goes on with what comes now.
  if (stream->WantsPlay) {
    ALint state = AL_STOPPED;
    alGetSourcei(stream->Sides[0], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) alSourcePlayv(2, stream->Sides);
  }
  return true;
}

void Sys_RewindSoundStream(HSOUNDBUFFER stream) {
  if (!stream || !stream->Stream) return;
  stream->WantsPlay = false;
  alSourceStopv(2, stream->Sides);
  // A stopped source lets go of its whole queue at once.
  alSourcei(stream->Sides[0], AL_BUFFER, 0);
  alSourcei(stream->Sides[1], AL_BUFFER, 0);
  stream->FreeParts = stream->Parts;
}
