// Turns spoken lines into the Ogg Vorbis files the speech streams play:
//   dunvarrow_speech <out.ogg> <in.wav>
// The WAV is what the speech synthesiser wrote (16-bit mono with the plain 44-byte header); the
// Ogg is encoded by the engine's own encoder, whose "ENCODER" comment marks synthesised text.
#include <cstdio>

#include "core/Console.h"
#include "sound/OggVorbisReader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <out.ogg> <in.wav>\n", argv[0]);
    return 2;
  }
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  // Speech needs no more than a middling quality: about 64 kbit/s for a voice at 22,050 Hz.
  return EncodeWavToOgg(argv[1], argv[2], 0.3f) ? 0 : 1;
}
