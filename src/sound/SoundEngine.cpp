/*
 * Passes sound requests from the game to a thread that owns the device. The public methods check a
 * request, pack its values into a message and post it; OnMessage unpacks them in the same order on
 * the sound thread and calls the device or a handler. Between messages, Run advances animation
 * sounds, stubs, expiring sources and streams. State that both sides read, such as initialised and
 * GameTime, is atomic, while the wave registry and the pending speech flags have locks. The
 * listener goes around the messages, straight to the device.
 */
#include "sound/SoundEngine.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/GlobalTimer.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "render/GameCamera.h"
#include "sound/SoundSource.h"
#include "sound/SoundStub.h"

std::atomic<bool> gSoundEngineReady{false};
CSoundEngine gSoundEngine;

// The third-person game camera, below the sound, moves the listener through this, handed down
// from the start.
namespace {
// The constant exists for its initialiser, which stores the callback before main runs; the comma
// expression then yields true.
const bool kListenerInstalled =
    (GameCamera::MoveListener = [](const float matrix[16], const float position[4]) {
       gSoundEngine.SetListener(matrix, position);
     },
     true);
}  // namespace

namespace {

enum : int { kPriorityNormal = 0, kPriorityHighest = 2 };
enum : int32_t { kRecorderReplay = 2 };

int SoundRecorderMode() { return gGameFeel ? gGameFeel->Sound_recorder : 0; }

}  // namespace

CSoundEngine::CSoundEngine() : CWorkerThread(20, true) {
  std::snprintf(Name, sizeof Name, "%s", "SoundEngine");
}

// The thread reads the device and the registry: it stops before they go. Streams left by an
// engine driven without its thread go while the output still holds their buffers.
CSoundEngine::~CSoundEngine() {
  Stop();
  if (Device->HasOutput()) ClearMusic();
}

// While the thread does not run, the stored id is the empty one, which equals no running thread's
// id, so the answer is false.
bool CSoundEngine::IsSoundThread() const {
  return SoundThreadId.load() == std::this_thread::get_id();
}

// Sound can be silenced by its bit in DrawFilter without releasing anything; requests that test
// this are then dropped, not kept for later.
bool CSoundEngine::IsActive() const {
  return (DrawFilter.load() & kDrawFilterSound) == 0 && initialised.load();
}

// Each round updates positions and volumes, releases and refills buffers, and only then handles
// messages. Animation sounds come before the stubs, so a sound they start gets its first stub
// update in the same round. The condition stands at the end, so the round in which Running is
// cleared is still completed and its waiters are woken.
bool CSoundEngine::Run() {
  SoundThreadId.store(std::this_thread::get_id());
  do {
    WaitForMessages();
    if (initialised.load() && animationSoundsOn.load()) {
      UpdateAnimationSounds(GameTime.load());
      // Without settings the volume is 64, the top of its range.
      Device->UpdateStubSources(gGameFeel ? gGameFeel->Sounds_volume : 64.0f);
    }
    Device->Pump();
    PumpStreams();
    ProcessMessages();
    {
      // The flag is set under the lock so that it cannot change between a waiter's test and its
      // wait, which would lose the wake-up.
      std::lock_guard<std::mutex> guard(LoopLock);
      loopRan.store(true);
    }
    LoopDone.notify_all();
  } while (Running.load());
  SoundThreadId.store(std::thread::id());
  // A waiter whose message will never be handled learns that the thread has stopped.
  {
    // Taking the lock, though it guards nothing here, lets a waiter that has just tested the state
    // get into its wait before the notification goes out.
    std::lock_guard<std::mutex> guard(LoopLock);
  }
  LoopDone.notify_all();
  return false;
}

// Blocks the caller until the handler has run and its round of the loop has ended. The flag is
// cleared before sending, so the round that handles the message can set it again.
void CSoundEngine::SendAndWait(sThreadMessage& message) {
  loopRan.store(false);
  // Send returns once the message has been handled, or at once when the thread does not run
  // (or stops meanwhile); the round of the loop ends right after the handler.
  Send(message);
  std::unique_lock<std::mutex> guard(LoopLock);
  // The wait is limited to 100 ms at a time so that IsRunning is tested again even if no
  // notification comes.
  while (!loopRan.load() && IsRunning())
    LoopDone.wait_for(guard, std::chrono::milliseconds(100));
}

void CSoundEngine::PostAndWait(uint32_t code) {
  sThreadMessage message(code);
  SendAndWait(message);
}

// Returns without waiting when the settings turn sound off or the thread is not running; missing
// settings count as on.
void CSoundEngine::InitializeDevice(HWND window) {
  if (gGameFeel && !gGameFeel->Enable_sound_engine) return;
  if (!IsRunning()) return;
  // The window travels for the handler to read; the device keeps the one stored at start-up.
  sThreadMessage message(SEM_INIT_DEVICE);
  message.PutPointer(window);
  SendAndWait(message);
}

void CSoundEngine::ReleaseDevice() {
  if (IsRunning()) PostAndWait(SEM_RELEASE_DEVICE);
}

void CSoundEngine::StopAllSources() {
  if (IsRunning()) PostAndWait(SEM_STOP_ALL_SOURCES);
}

// Waits for the handler, so animation sounds are already off when this returns. Resume only posts.
void CSoundEngine::Pause() {
  if (IsRunning()) PostAndWait(SEM_PAUSE);
}

void CSoundEngine::Resume() {
  CConsole::print(5, "Resume");
  // Set before the message is posted, because the handler copies this time as the new start of the
  // animation sounds.
  SetGameTime(gGlobalTimer.GetTime().Value);
  PostCode(SEM_RESUME);
}

void CSoundEngine::DeleteMarkedSounds() { PostCode(SEM_DELETE_MARKED); }

// Only the pointer travels, so the stub must stay alive until it is handled; removal therefore
// goes through DeleteStub and not through a plain delete.
void CSoundEngine::AddStub(CSoundStub* stub) {
  sThreadMessage message(SEM_ADD_STUB);
  message.PutPointer(stub);
  Post(message);
}

// With the thread running, the stub is deleted later on that thread, where its sources are
// unlinked as well. The caller must treat the pointer as gone as soon as this returns.
void CSoundEngine::DeleteStub(CSoundStub* stub) {
  if (!stub) return;
  // The object's template may go before the sound thread deletes the stub.
  stub->SetKeyBlockLists(nullptr, 0);
  if (!IsRunning()) {
    CConsole::print(2, "%s", "Deleting sound stub from the main thread");
    delete stub;
    return;
  }
  sThreadMessage message(SEM_DELETE_STUB);
  message.PutPointer(stub);
  Post(message);
}

// Returns the id that later stop, fade and volume requests use to pick out this sound. An id comes
// back even if the wave is refused, and then matches nothing. Without active sound the result is
// -1, and a negative id in those requests means every source of the stub.
int CSoundEngine::PlayWave(CSoundStub* stub, const char* fileName, bool loop, bool nonPositional,
                           float volume) {
  if (!IsActive()) return -1;
  const int playId = nextPlayId.fetch_add(1);
  const int index = FindWave(fileName, !nonPositional);
  if (index < 0) return playId;  // refused or nameless: the handler would find nothing to play
  sThreadMessage message(SEM_PLAY_WAVE);
  // HandlePlayWave takes the values out in exactly this order and with these types; a change here
  // needs the same change there.
  message.PutPointer(stub);
  message.PutInt(index);
  message.PutBool(loop);
  message.PutBool(nonPositional);
  message.PutFloat(volume);
  message.PutInt(playId);
  Post(message);
  return playId;
}

void CSoundEngine::PostStubRequest(uint32_t code, CSoundStub* stub, int playId) {
  sThreadMessage message(code);
  message.PutPointer(stub);
  message.PutInt(playId);
  Post(message);
}

void CSoundEngine::StopSounds(CSoundStub* stub, int playId) {
  if (!IsActive()) return;
  // Recorded when the request is made, on the calling thread; plays are recorded on the sound
  // thread when they are handled.
  RecordStopSounds(stub);
  PostStubRequest(SEM_STOP_SOUNDS, stub, playId);
}

void CSoundEngine::FadeSoundVolume(CSoundStub* stub, float volume, float time, int playId) {
  if (!IsActive()) return;
  sThreadMessage message(SEM_FADE_SOUNDS);
  message.PutPointer(stub);
  message.PutFloat(volume);
  message.PutFloat(time);
  message.PutInt(playId);
  Post(message);
}

void CSoundEngine::StoreSoundVolume(CSoundStub* stub, int playId) {
  if (IsActive()) PostStubRequest(SEM_STORE_VOLUME, stub, playId);
}

void CSoundEngine::RestoreSoundVolume(CSoundStub* stub, float time, int playId) {
  if (!IsActive()) return;
  sThreadMessage message(SEM_RESTORE_VOLUME);
  message.PutPointer(stub);
  message.PutFloat(time);
  message.PutInt(playId);
  Post(message);
}

void CSoundEngine::SetSoundLooping(CSoundStub* stub, bool loop, int playId) {
  if (!IsActive()) return;
  sThreadMessage message(SEM_SET_LOOPING);
  message.PutPointer(stub);
  message.PutBool(loop);
  message.PutInt(playId);
  Post(message);
}

void CSoundEngine::SetListener(const float matrix[16], const float position[4]) {
  // No message is needed, because the device copies the listener under its own lock and the sound
  // thread fetches it once per tick.
  Device->SetListener(matrix, position);
  RecordListener(matrix, position);
}

// Joins folder, name and extension: without settings, "theme" becomes "Sounds\theme.ogg". Only the
// name is checked against leaving the folder. On false the buffer's content must not be used.
bool CSoundEngine::BuildMusicPath(const char* name, char* path, size_t size) {
  if (!IsNameKeptInsideFolder(name)) {
    CConsole::print(1, "Music refused, it must name a file inside the sounds folder: %s",
                    name ? name : "(null)");
    return false;
  }
  const std::string folder = gMainFeel ? gMainFeel->SoundsFolder() : std::string("Sounds");
  const char* extension = gGlobalFeel ? gGlobalFeel->Music_files_extension : "ogg";
  // snprintf returns the length the full path would need, which is how a path that was cut is
  // noticed below.
  const int length = std::snprintf(path, size, "%s\\%s.%s", folder.c_str(), name, extension);
  // A path cut to fit would name another file.
  if (length < 0 || length > kMaxPathLength || size_t(length) >= size) {
    CConsole::print(1, "Music refused, its path is longer than %d characters: %s",
                    int(kMaxPathLength), name);
    return false;
  }
  return true;
}

void CSoundEngine::_Music_Play(const char* name, bool flag) {
  char path[kMaxPathLength + 1];
  if (!BuildMusicPath(name, path, sizeof path)) return;
  sThreadMessage message(SEM_MUSIC_PLAY);
  message.PutText(path);
  message.PutBool(flag);
  Post(message);
}

void CSoundEngine::_Music_Stop() { PostCode(SEM_MUSIC_STOP); }
void CSoundEngine::_Music_Pause() { PostCode(SEM_MUSIC_PAUSE); }
void CSoundEngine::_Music_Resume() { PostCode(SEM_MUSIC_RESUME); }
void CSoundEngine::_Music_Push() { PostCode(SEM_MUSIC_PUSH); }
void CSoundEngine::_Music_Pop() { PostCode(SEM_MUSIC_POP); }
void CSoundEngine::_Music_Clear() { PostCode(SEM_MUSIC_CLEAR); }

void CSoundEngine::_Music_SetVolume(int level) {
  sThreadMessage message(SEM_MUSIC_SET_VOLUME);
  message.PutInt(level);
  Post(message);
}

void CSoundEngine::_Music_FadeVolume(int level, float time) {
  // Cleared here and not in the handler, so a caller that looks at the flag right after this call
  // does not see the end of an earlier fade.
  musicFadeDone.store(false);
  sThreadMessage message(SEM_MUSIC_FADE);
  message.PutInt(level);
  message.PutFloat(time);
  Post(message);
}

void CSoundEngine::_Music_GoTo(int slot, bool resume) {
  sThreadMessage message(SEM_MUSIC_GOTO);
  message.PutInt(slot);
  message.PutBool(resume);
  Post(message);
}

void CSoundEngine::_Music_SetFile(int slot, const char* name) {
  char path[kMaxPathLength + 1];
  if (!BuildMusicPath(name, path, sizeof path)) return;
  sThreadMessage message(SEM_MUSIC_SET_FILE);
  message.PutInt(slot);
  message.PutText(path);
  Post(message);
}

// A null or empty name is let through as an empty path and still posted, while any other name must
// pass the same checks as music.
void CSoundEngine::_Music_SetLoopFile(int slot, const char* name) {
  char path[kMaxPathLength + 1] = "";
  if (name && name[0] && !BuildMusicPath(name, path, sizeof path)) return;
  sThreadMessage message(SEM_MUSIC_SET_LOOP_FILE);
  message.PutInt(slot);
  message.PutText(path);
  Post(message);
}

// The path is sent as given, without the sounds folder put in front, unlike in PlaySpeechLine.
// Only initialised is tested, so the DrawFilter bit that silences waves does not stop speech.
void CSoundEngine::PlaySpeech(const char* path, std::shared_ptr<std::atomic<int>> playing,
                              CSoundStub* speaker) {
  if (!initialised.load()) return;
  if (!IsNameKeptInsideFolder(path)) {
    CConsole::print(1, "Speech refused, it must name a file inside the sounds folder: %s",
                    path ? path : "(null)");
    return;
  }
  PostSpeech(path, std::move(playing), speaker);
}

void CSoundEngine::PlaySpeechLine(const char* name) {
  if (!initialised.load()) return;
  if (!IsNameKeptInsideFolder(name)) {
    CConsole::print(1, "Speech refused, it must name a file inside the sounds folder: %s",
                    name ? name : "(null)");
    return;
  }
  // The folder is the settings' own and may lie anywhere; only the name comes from the script.
  const std::string folder = gMainFeel ? gMainFeel->SoundsFolder() : std::string("Sounds");
  // The joined string is a temporary that lives until the call returns, so its pointer is valid
  // throughout PostSpeech.
  PostSpeech((folder + "\\" + name).c_str(), nullptr, nullptr);
}

// The shared flag stays behind in a map, and the message carries just its number, the ticket.
// Without a flag the ticket is -1.
void CSoundEngine::PostSpeech(const char* path, std::shared_ptr<std::atomic<int>> playing,
                              CSoundStub* speaker) {
  if (std::strlen(path) > size_t(kMaxPathLength)) {
    CConsole::print(1, "Speech refused, its path is longer than %d characters: %s",
                    int(kMaxPathLength), path);
    return;
  }
  int ticket = -1;
  if (playing) {
    std::lock_guard<std::mutex> guard(SpeechFlagLock);
    // The mask clears the sign bit, so a ticket lies between 0 and 0x7FFFFFFF and cannot be
    // mistaken for the -1 that means no flag.
    ticket = NextSpeechTicket++ & 0x7FFFFFFF;
    PendingSpeechFlags[ticket] = std::move(playing);
  }
  sThreadMessage message(SEM_SPEECH_START);
  message.PutText(path);
  message.PutInt(ticket);
  message.PutPointer(speaker);
  // The lip-sync table's times count from the game time of the request.
  message.PutInt64(gGlobalTimer.GetTime().Value);
  Post(message);
}

void CSoundEngine::StopSpeech() {
  if (initialised.load()) PostCode(SEM_SPEECH_STOP);
}

// ---------------------------------------------------------------------------------------------
// The sound thread

void CSoundEngine::OnMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case SEM_START:
      // A failed start still reaches the line that sets gSoundEngineReady, so WaitForSoundEngine
      // returns early instead of using up its ten seconds.
      if (!Device->Create(window)) {
        // The thread ends: every later post is dropped and every waiter released.
        Running.store(false);
      }
      gSoundEngineReady.store(true);
      break;
    case SEM_STOP_THREAD:
      CConsole::print("release sound thread");
      // Cleared first so that callers stop posting sounds. The masters are then forgotten and the
      // music cleared before ReleaseAll deletes the sources and closes the output.
      initialised.store(false);
      ForgetMasters();
      ClearMusic();
      Device->ReleaseAll();
      {
        // No speech request left in the ring will be handled now.
        std::lock_guard<std::mutex> guard(SpeechFlagLock);
        PendingSpeechFlags.clear();
      }
      break;
    case SEM_INIT_DEVICE:
      message.GetPointer();
      HandleInitDevice();
      break;
    case SEM_RELEASE_DEVICE:
      HandleReleaseDevice();
      break;
    case SEM_ADD_STUB:
      Device->AddStub(static_cast<CSoundStub*>(message.GetPointer()));
      break;
    case SEM_DELETE_STUB:
      Device->DeleteStub(static_cast<CSoundStub*>(message.GetPointer()));
      break;
    case SEM_PLAY_WAVE:
      HandlePlayWave(message);
      break;
    case SEM_STOP_SOUNDS: {
      CSoundStub* stub = static_cast<CSoundStub*>(message.GetPointer());
      // The stub is taken out in a statement of its own because C++ does not fix the order in
      // which arguments are evaluated. At most one Get may stand in a call, here and in the cases
      // below.
      Device->StopSounds(stub, message.GetInt());
      break;
    }
    case SEM_FADE_SOUNDS: {
      CSoundStub* stub = static_cast<CSoundStub*>(message.GetPointer());
      const float volume = message.GetFloat();
      const float time = message.GetFloat();
      Device->FadeSounds(stub, volume, time, message.GetInt());
      break;
    }
    case SEM_STORE_VOLUME: {
      CSoundStub* stub = static_cast<CSoundStub*>(message.GetPointer());
      Device->StoreVolume(stub, message.GetInt());
      break;
    }
    case SEM_RESTORE_VOLUME: {
      CSoundStub* stub = static_cast<CSoundStub*>(message.GetPointer());
      const float time = message.GetFloat();
      Device->RestoreVolume(stub, time, message.GetInt());
      break;
    }
    case SEM_SET_LOOPING: {
      CSoundStub* stub = static_cast<CSoundStub*>(message.GetPointer());
      const bool loop = message.GetBool();
      Device->SetLooping(stub, loop, message.GetInt());
      break;
    }
    case SEM_STOP_ALL_SOURCES:
      if (initialised.load()) Device->StopAllSources();
      break;
    case SEM_PAUSE:
      animationSoundsOn.store(false);
      break;
    case SEM_RESUME:
      animationSoundsOn.store(true);
      // Moves the start up to the time of resuming, so the length of the pause is not left between
      // it and the game time.
      animationTime = GameTime.load();
      break;
    case SEM_DELETE_MARKED:
      HandleDeleteMarked();
      break;
    case SEM_LOAD_WAVE: {
      const int index = message.GetInt();
      HandleLoadWave(index, message.GetBool());
      break;
    }
    case SEM_SPEECH_START:
    case SEM_SPEECH_STOP:
      HandleSpeechMessage(code, message);
      break;
    default:
      // The range test relies on the music codes standing together in their enumeration, from
      // SEM_MUSIC_PLAY to SEM_MUSIC_SET_LOOP_FILE.
      if (code >= SEM_MUSIC_PLAY && code <= SEM_MUSIC_SET_LOOP_FILE)
        HandleMusicMessage(code, message);
      break;
  }
}

// Resets the engine for a new session; the output itself was opened by SEM_START and is not
// touched. initialised is set near the end, so requests that depend on it are not accepted while
// the state is still being reset.
void CSoundEngine::HandleInitDevice() {
  animationSoundsOn.store(true);
  musicFadeDone.store(false);
  animationTime = 0;
  ClearMusic();
  // The game time is in counter ticks, and dividing by the frequency gives seconds.
  lipSync.Reset(double(GameTime.load()) / double(Sys_QueryPerformanceFrequency()));
  const int recorder = SoundRecorderMode();
  // While a recording is replayed, the thread's priority is left as it is.
  if (recorder != kRecorderReplay) {
    const bool high = gGameFeel && gGameFeel->Sound_engine_on_high_priority;
    RequestedPriority.store(high ? kPriorityHighest : kPriorityNormal);
    PostSetPriority(high ? kPriorityHighest : kPriorityNormal);
  }
  ReadRecording();
  CConsole::print("Initializing sound");
  Device->fadingCount = 0;
  initialised.store(true);
  CConsole::print("Done with initializing sound");
}

// Ends a session but keeps the output open and the masters loaded, so the next one can start
// without reloading them. The priority returns to normal even if no session was running; the rest
// is skipped in that case, which makes a second call harmless.
void CSoundEngine::HandleReleaseDevice() {
  RequestedPriority.store(kPriorityNormal);
  PostSetPriority(kPriorityNormal);
  if (!initialised.load()) return;
  initialised.store(false);
  ClearMusic();
  Device->ReleaseInstances();
  WriteRecording();
}

void CSoundEngine::HandlePlayWave(sThreadMessage& message) {
  CSoundStub* stub = static_cast<CSoundStub*>(message.GetPointer());
  const int index = message.GetInt();
  const bool loop = message.GetBool();
  const bool nonPositional = message.GetBool();
  const float volume = message.GetFloat();
  // The play id is the last value in the message, so it can be read inside the call after the
  // locals above have taken the others.
  PlayRegisteredWave(stub, index, loop, nonPositional, volume, message.GetInt());
}

// Copies what it needs from the registry under the lock and plays after letting it go, so the lock
// is not held while a decoder is opened and a buffer filled.
void CSoundEngine::PlayRegisteredWave(CSoundStub* stub, int index, bool loop, bool nonPositional,
                                      float volume, int playId) {
  CSoundSource* master = nullptr;
  char name[sWaveRegistration::kNameSize];
  {
    std::lock_guard<std::mutex> guard(registryLock);
    if (index < 0 || index >= int(waves.size())) return;
    const sWaveRegistration& entry = waves[size_t(index)];
    // A wave that is not loaded yet is dropped and not queued, so it is not heard late.
    if (entry.state != WAVE_LOADED) return;
    master = entry.master;
    std::memcpy(name, entry.name, sizeof name);
  }
  // Masters are released only on this thread (message 68), so the pointer stays good here.
  if (!master) return;
  RecordPlay(stub, name, loop, master->range, master->smallRangePercent, !nonPositional);
  Device->PlayWave(stub, master, loop, nonPositional, volume, playId);
}

// Polls every 5 ms and gives up after 2000 sleeps, which makes the 10 seconds of the warning.
// Returns the number of sleeps: 0 if the flag was already set, 2000 if the limit was reached. The
// sleep function is passed in, so a caller can count or shorten the waits.
int WaitForSoundEngine(const std::atomic<bool>& initialized, void (*sleep)(uint32_t ms)) {
  int sleeps = 0;
  while (!initialized.load()) {
    sleep(5);
    if (++sleeps == 2000) {
      CConsole::print(2, "Sound engine not initialized after 10sec");
      break;
    }
  }
  return sleeps;
}
