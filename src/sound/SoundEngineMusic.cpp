// The music stack and the speech stream of the sound engine (messages 51 to 64), and their
// per-tick work. Sound thread only, but for GetSpeechLevel.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "platform/Ascii.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "sound/SoundDevice.h"
#include "sound/SoundEngine.h"
#include "sound/SoundStream.h"
#include "sound/SoundStub.h"

namespace {

int ClampLevel(int level) {
  return level < 0 ? 0 : level > CSoundStream::kMaxLevel ? CSoundStream::kMaxLevel : level;
}

// The text from "-id" on, or null when there is none.
const char* IdPart(const char* path) {
  // The checks run left to right and stop at the first mismatch, so a '-' at the very end of the
  // path never leads to a read past the terminator.
  for (const char* at = path; *at; at++)
    if (at[0] == '-' && AsciiLower(at[1]) == 'i' && AsciiLower(at[2]) == 'd') return at;
  return nullptr;
}

}  // namespace

// A slot out of range gives null, the same answer as an empty slot, so callers need only one test.
CSoundStream* CSoundEngine::GetMusicSlot(int slot) const {
  return slot >= 0 && slot < kMusicSlots ? slots[slot] : nullptr;
}

// A null stream is in no slot, even though empty slots hold null too.
bool CSoundEngine::InSomeSlot(const CSoundStream* stream) const {
  for (const CSoundStream* slot : slots)
    if (stream && slot == stream) return true;
  return false;
}

// Deletes the current music after taking it out of every slot, so no slot is left pointing at a
// freed stream. Later entries move down: with A, M, B in slots 0 to 2 and M current, B ends up in
// slot 1, so slot numbers held elsewhere may then name another stream.
void CSoundEngine::StopMusic() {
  CSoundStream* music = currentMusic;
  if (!music) return;
  // The slots close up towards 0.
  int kept = 0;
  for (int i = 0; i < kMusicSlots; i++)
    if (slots[i] != music) slots[kept++] = slots[i];
  while (kept < kMusicSlots) slots[kept++] = nullptr;
  currentMusic = nullptr;
  Device->music = nullptr;
  delete music;
}

// StopMusic goes first and removes the current music from the slots, so the loop below cannot
// delete it a second time.
void CSoundEngine::ClearMusic() {
  StopMusic();
  for (int i = 0; i < kMusicSlots; i++) {
    CSoundStream* stream = slots[i];
    if (!stream) continue;
    // A stream pushed twice stands in two slots: it is deleted once.
    for (int j = i; j < kMusicSlots; j++)
      if (slots[j] == stream) slots[j] = nullptr;
    delete stream;
  }
}

// Asking for the file that is already current changes nothing, not even a paused state. Music in
// no slot is deleted before the new stream is created, so if that creation fails there is silence;
// music kept in a slot stays current in that case.
void CSoundEngine::PlayMusic(const char* path, bool leaveStopped) {
  if (currentMusic && EqualsNoCase(currentMusic->file, path)) return;
  if (currentMusic && !InSomeSlot(currentMusic)) StopMusic();
  CSoundStream* stream = Device->CreateStream(path);
  if (!stream) return;
  if (ReportPlayedSounds())
    CConsole::print(3, "Play music: %s", path);
  Device->music = stream;
  stream->Start();
  if (leaveStopped) stream->Stop();
  // A music kept in a slot waits there, paused where it was.
  if (currentMusic) {
    currentMusic->state = CSoundStream::kStopped;
    currentMusic->Stop();
  }
  currentMusic = stream;
}

// Only sets up the fade; PumpMusic moves the level on later ticks, using the same device clock.
// With no music the fade counts as done at once, so code watching musicFadeDone is not left
// waiting.
void CSoundEngine::FadeMusic(int level, float time) {
  CSoundStream* music = currentMusic;
  if (!music) {
    musicFadeDone.store(true);
    return;
  }
  // A fade of no length reaches its level at once: the tick's step would divide by zero.
  if (!(time > 0)) {
    music->fading = false;
    music->SetLevel(ClampLevel(level));
    musicFadeDone.store(true);
    return;
  }
  const double now = Device->NowSeconds();
  music->fadeStart = now;
  music->fadeEnd = now + double(time);
  music->fadeTarget = ClampLevel(level);
  music->fading = true;
}

// Ends the current music and continues the stream in the highest occupied slot. That stream leaves
// its slot and is then held only by currentMusic, so a later PlayMusic of another file deletes it
// unless it is pushed again. If all slots are empty, no music remains.
void CSoundEngine::PopMusic() {
  StopMusic();
  for (int i = kMusicSlots - 1; i >= 0; i--) {
    CSoundStream* stream = slots[i];
    if (!stream) continue;
    slots[i] = nullptr;
    currentMusic = stream;
    Device->music = stream;
    stream->state = CSoundStream::kPlaying;
    stream->SetLevel(stream->level);
    stream->Play();
    return;
  }
}

// Makes a slot's stream current but, unlike PopMusic, leaves it in the slot so it can be returned
// to. With resume it carries on; otherwise it is stopped and started again.
void CSoundEngine::GoToMusic(int slot, bool resume) {
  CSoundStream* stream = GetMusicSlot(slot);
  CSoundStream* music = currentMusic;
  if (music && music == stream && Sys_IsSoundBufferPlaying(music->buffer)) {
    const char* fileId = IdPart(music->file);
    const char* currentId = IdPart(music->currentFile);
    // The same piece under another part: it goes on, and its own file follows.
    if (fileId && currentId && EqualsNoCase(fileId, currentId)) {
      // For example, "calm-id7" and "fight-ID7" both reduce to "-id7" ignoring case, so playback
      // is not interrupted; PumpMusic opens loopFile once the present data has run out.
      std::snprintf(music->loopFile, sizeof music->loopFile, "%s", music->file);
      return;
    }
  }
  if (music && music != stream) {
    music->state = CSoundStream::kStopped;
    music->Stop();
    // Kept in no slot, nothing could ever play it again.
    if (!InSomeSlot(music)) StopMusic();
  }
  // An empty or invalid slot makes the current music null: the old piece is already halted and
  // nothing replaces it.
  currentMusic = stream;
  Device->music = stream;
  if (!stream) return;
  if (resume) {
    stream->state = CSoundStream::kPlaying;
    stream->SetLevel(stream->level);
    stream->Play();
  } else {
    stream->Stop();
    stream->Start();
  }
}

void CSoundEngine::HandleMusicMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case SEM_MUSIC_PLAY: {
      const char* path = message.GetText();
      const bool leaveStopped = message.GetBool();
      if (!initialised.load()) return;
      // Recorded before playing, so a request is kept even when its file cannot be opened or is
      // already current.
      RecordMusic(8, path, 0, 0);
      PlayMusic(path, leaveStopped);
      break;
    }
    case SEM_MUSIC_STOP:
      StopMusic();
      RecordMusic(9, nullptr, 0, 0);
      break;
    case SEM_MUSIC_PAUSE:
      if (currentMusic) {
        currentMusic->state = CSoundStream::kStopped;
        currentMusic->Stop();
      }
      RecordMusic(10, nullptr, 0, 0);
      break;
    case SEM_MUSIC_RESUME:
      if (currentMusic) {
        currentMusic->state = CSoundStream::kPlaying;
        currentMusic->SetLevel(currentMusic->level);
        currentMusic->Play();
      }
      RecordMusic(11, nullptr, 0, 0);
      break;
    case SEM_MUSIC_SET_VOLUME: {
      const int level = message.GetInt();
      if (currentMusic) currentMusic->SetLevel(level);
      RecordMusic(15, nullptr, ClampLevel(level), 0);
      break;
    }
    case SEM_MUSIC_FADE: {
      const int level = message.GetInt();
      const float time = message.GetFloat();
      FadeMusic(level, time);
      RecordMusic(14, nullptr, ClampLevel(level), time);
      break;
    }
    case SEM_MUSIC_PUSH:
      RecordMusic(12, nullptr, 0, 0);
      if (!currentMusic) break;
      // The first free slot takes the current music, which goes on playing. Play A, push, play B,
      // pop: B's start pauses A in slot 0, and the pop deletes B and resumes A. With all eight
      // slots full the push has no effect.
      for (CSoundStream*& slot : slots) {
        if (slot) continue;
        slot = currentMusic;
        break;
      }
      break;
    case SEM_MUSIC_POP:
      RecordMusic(13, nullptr, 0, 0);
      PopMusic();
      break;
    case SEM_MUSIC_GOTO: {
      // The slot is read in its own statement because the order in which call arguments are
      // evaluated is unspecified, and the message must be read in the order it was written.
      const int slot = message.GetInt();
      GoToMusic(slot, message.GetBool());
      break;
    }
    case SEM_MUSIC_CLEAR:
      ClearMusic();
      break;
    case SEM_MUSIC_SET_FILE:
    case SEM_MUSIC_SET_LOOP_FILE: {
      CSoundStream* stream = GetMusicSlot(message.GetInt());
      const char* path = message.GetText();
      if (!stream) break;
      // Both messages replace what plays next, while only SEM_MUSIC_SET_FILE also changes the name
      // that PlayMusic and GoToMusic compare. A path too long for the field is cut short but still
      // terminated.
      std::snprintf(stream->loopFile, sizeof stream->loopFile, "%s", path);
      if (code == SEM_MUSIC_SET_FILE) std::snprintf(stream->file, sizeof stream->file, "%s", path);
      break;
    }
    default: break;
  }
}

// Every speech message first ends the speech in progress, so at most one exists. The start
// arguments must be read in this order: path, ticket, speaker, time.
void CSoundEngine::HandleSpeechMessage(uint32_t code, sThreadMessage& message) {
  Device->DeleteSpeech();
  if (code != SEM_SPEECH_START) {
    lipSync.Reset(double(GameTime.load()) / double(Sys_QueryPerformanceFrequency()));
    return;
  }
  const char* path = message.GetText();
  const int ticket = message.GetInt();
  auto* speaker = static_cast<CSoundStub*>(message.GetPointer());
  const int64_t requested = message.GetInt64();
  std::shared_ptr<std::atomic<int>> playing;
  {
    std::lock_guard<std::mutex> guard(SpeechFlagLock);
    auto found = PendingSpeechFlags.find(ticket);
    if (found != PendingSpeechFlags.end()) {
      // Moved out under the lock and erased, so the ticket is used up whether or not the file
      // opens. An unknown ticket leaves the flag null, which the code below allows for.
      playing = std::move(found->second);
      PendingSpeechFlags.erase(found);
    }
  }
  lipSync.Reset(double(requested) / double(Sys_QueryPerformanceFrequency()));
  CSoundStream* speech = Device->CreateStream(path);
  if (!speech) {
    if (playing) playing->store(0);
    return;
  }
  speech->isSpeech = true;
  // Without a 3D speaker this stays null and PlaceSpeech leaves the pan alone.
  speech->speaker = speaker && speaker->GetState().speech3D ? speaker : nullptr;
  speech->playingFlag = playing;
  speech->lipSync = &lipSync;
  speech->Start();
  Device->speech = speech;
  if (playing) playing->store(1);
}

float CSoundEngine::GetSpeechLevel(float t) {
  const float smoothing = gGlobalFeel ? gGlobalFeel->Lips_smoothing_time : 0.03f;
  return lipSync.GetSpeechLevel(double(t), smoothing);
}

// Music and speech share one clock reading. PlaceSpeech comes last and fetches the speech again,
// since PumpSpeech may just have deleted it.
void CSoundEngine::PumpStreams() {
  const double now = Device->NowSeconds();
  PumpMusic(now);
  PumpSpeech(now);
  PlaceSpeech();
}

void CSoundEngine::PumpMusic(double now) {
  CSoundStream* music = currentMusic;
  if (!music) return;
  if (music->fading) {
    if (now > music->fadeEnd) {
      music->level = music->fadeTarget;
      music->fading = false;
      musicFadeDone.store(true);
    } else {
      // The level moves a growing part of the way that is left, each tick.
      const double part = (now - music->fadeStart) / (music->fadeEnd - music->fadeStart);
      // Fading 60 to 0 over 1 s with ticks every 0.25 s gives 45, 23, 6, 0. The cast drops
      // fractions, so small steps may not move the level; the branch above sets the exact target
      // on the first tick past the end.
      music->level += int(part * double(music->fadeTarget - music->level));
    }
  }
  music->SetLevel(music->level);
  music->Refill(false);
  // A loop file given after the data ended starts now.
  if (!music->moreData && music->loopFile[0] && music->OpenCurrent(music->loopFile))
    music->Refill(false);
}

// Ends a speech in two stages: the tick that finds no more data sets a deadline, and a later tick
// deletes it. Data running out at 12.0 s means deletion on the first tick at or after 12.5 s.
void CSoundEngine::PumpSpeech(double now) {
  CSoundStream* speech = Device->speech;
  if (!speech) return;
  speech->Refill(false);
  if (!speech->ending) {
    if (!speech->moreData) {
      // What is queued still plays: the buffer's length.
      speech->ending = true;
      speech->endTime = now + 0.5;
    }
    return;
  }
  if (now >= speech->endTime) Device->DeleteSpeech();
}

void CSoundEngine::PlaceSpeech() {
  CSoundStream* speech = Device->speech;
  if (!speech || !speech->speaker) return;
  const sSoundStubState state = speech->speaker->GetState();
  const float* m = Device->viewMatrix;
  const float* at = Device->viewPosition;
  const float dx = state.position[0] - at[0], dy = state.position[1] - at[1],
              dz = state.position[2] - at[2];
  const float x = dx * m[0] + dy * m[4] + dz * m[8] + m[12];
  const float y = dx * m[1] + dy * m[5] + dz * m[9] + m[13];
  const float z = dx * m[2] + dy * m[6] + dz * m[10] + m[14];
  const float l = std::sqrt(x * x + y * y + z * z);
  // The pan depends on direction alone, not distance: x = 3, y = 0, z = 4 gives l = 5 and 0.6 *
  // 1666, passed on as 999. A speaker exactly at the origin has no direction and gets 1666.
  float pan = l > 0 ? x / l * 1666.0f : 1666.0f;
  // The range test is negated because comparisons with NaN are false, so NaN is caught here before
  // the conversion to int, which would be undefined for it.
  if (!(pan >= -1666.0f && pan <= 1666.0f)) pan = 1666.0f;  // a place that is not finite
  Sys_SetSoundBufferPan(speech->buffer, int(pan));
}
