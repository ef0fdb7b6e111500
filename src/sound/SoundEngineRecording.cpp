// The recording of sound requests for tests (the Game setting Sound_recorder): in record mode
// every play, listener, stop and music request is kept and written when the device is released;
// in replay mode the records are read back when it is initialised. The records and their file
// come with the recording itself; until then no mode keeps anything.
#include "sound/SoundEngine.h"

void CSoundEngine::RecordStopSounds(CSoundStub* stub) {}
void CSoundEngine::RecordListener(const float matrix[16], const float position[4]) {}
void CSoundEngine::RecordMusic(int code, const char* path, int level, float time) {}
void CSoundEngine::ReadRecording() {}
void CSoundEngine::WriteRecording() {}
