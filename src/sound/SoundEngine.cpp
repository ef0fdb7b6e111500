#include "sound/SoundEngine.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "sound/SoundStub.h"

CSoundEngine gSoundEngine;

CSoundEngine::CSoundEngine() : CWorkerThread(20, true) {
  std::snprintf(Name, sizeof Name, "%s", "SoundEngine");
}

bool CSoundEngine::Run() {
  Initialized.store(true);
  return CWorkerThread::Run();
}

void CSoundEngine::InitializeDevice(HWND window) {
  Window = window;
  CConsole::print("Sound device: none yet (sound is not built); the game runs silent.");
}

void CSoundEngine::ReleaseDevice() { CConsole::print("Sound device released."); }

void CSoundEngine::SetListener(const float matrix[16], const float position[4]) {
  std::memcpy(ListenerMatrix, matrix, sizeof ListenerMatrix);
  std::memcpy(ListenerPosition, position, sizeof ListenerPosition);
}

void CSoundEngine::_Music_Play(const char* name, unsigned char flags) {
  CConsole::print("Music '%s' not played: no sound device.", name);
}

void CSoundEngine::_Music_Push() {}

void CSoundEngine::_Music_SetLoopFile(int slot, const char* name) {}

void CSoundEngine::_Music_SetVolume(int volume) {
  MusicVolume = volume < 0 ? 0 : volume > 63 ? 63 : volume;
}
void CSoundEngine::ReleaseSoundStub(CSoundStub* stub) { delete stub; }
