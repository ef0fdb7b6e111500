/*
 * Decodes one Ogg Vorbis stream into 16-bit PCM, a block at a time. Open binds a byte source to a
 * decoder and notes the format; Decode turns the decoder's floats into one block in Output, and
 * Read hands that block out in whatever portions its caller asks for, decoding again when it is
 * used up. OutputBytes and OutputTaken tie the two together, so Rewind and Close reset both. A
 * separate function at the end goes the other way and encodes a WAV file as Ogg.
 */
#include "sound/OggVorbisReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/GlobalTimer.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"

namespace {

const char* WarningOf(SysOggError error) {
  switch (error) {
    case SYS_OGG_NO_PAGE:
    case SYS_OGG_NOT_VORBIS: return "Must not be Vorbis data.";
    case SYS_OGG_VERSION: return "version mismatch perhaps";
    case SYS_OGG_BAD_HEADER: return "not a vorbis header";
    case SYS_OGG_READ: return "Data at some point was corrupted or missing";
    default: return "End of file before finding all Vorbis headers";
  }
}

// The cast drops the fraction toward zero: 0.5 gives 16383.5 and so 16383, while 1.0 gives 32767
// and -1.0 gives -32767. The range tests must precede the cast, because converting a float that
// does not fit the integer is undefined.
int16_t SampleOf(float value) {
  const float scaled = value * 32767.0f;
  // NaN and the values beyond the range land on its ends.
  if (!(scaled > -32768.0f)) return -32768;
  if (scaled > 32767.0f) return 32767;
  return int16_t(scaled);
}

}  // namespace

bool COggVorbisReader::Open(const char* path, const uint8_t* memory, size_t size) {
  Close();
  if (memory) {
    Source.OpenMemory(memory, size);
  } else if (!Source.OpenFile(&gSoundsPak, path)) {
    return false;  // a file that cannot be opened fails without a word
  } else {
    Name = path;
  }
  SysOggError error = SYS_OGG_OK;
  Decoder = Sys_OggOpen(&Source, &error);
  if (!Decoder) {
    // The size is read before Close, which closes the source. It decides whether a failure is
    // reported: data without a page and shorter than kSilentSize fails silently, any other failure
    // prints a warning.
    const int64_t bytes = Source.GetSize();
    Close();
    if (error != SYS_OGG_NO_PAGE || bytes >= int64_t(kSilentSize))
      CConsole::print(2, "Some kind of error in ogg stream (%s).", WarningOf(error));
    return false;
  }
  Channels = Sys_OggChannels(Decoder);
  Rate = Sys_OggRate(Decoder);
  Frames = Sys_OggFrames(Decoder);
  // Keeps a call within one block: two channels give 2048 frames of 4 bytes, one channel 4096
  // frames of 2 bytes, both 8192 bytes. Six channels give 682 frames, of which only the first
  // channel is stored. The max guards the division against a count of zero.
  SamplesPerCall = kSamplesPerCall / std::max(Channels, 1);
  EndOfStream = false;
  return true;
}

bool COggVorbisReader::Decode() {
  std::memset(Output, 0, sizeof Output);
  OutputBytes = 0;
  OutputTaken = 0;
  if (!Decoder || EndOfStream) return false;
  bool holeLogged = false;  // once per call, however many holes it passes
  for (;;) {
    float** pcm = nullptr;
    int channels = 0;
    long frames = Sys_OggRead(Decoder, &pcm, &channels, SamplesPerCall);
    if (frames == SYS_OGG_REST_IGNORED) {
      CConsole::print(2, "The Ogg %s%s goes on after the end of its first stream: the rest is "
                      "ignored", Name.empty() ? "data in memory" : "file ", Name.c_str());
      // Zero frames sends the ignored rest down the same path as an ordinary end of the stream.
      frames = 0;
    }
    if (frames == SYS_OGG_HOLE) {
      if (!holeLogged) CConsole::print(2, "Corrupt or missing data in bitstream; continuing...\n");
      holeLogged = true;
      // A hole yields no samples, so the loop asks again instead of ending the sound.
      continue;
    }
    if (frames <= 0) {
      EndOfStream = true;
      return false;
    }
    const bool stereo = channels == 2;
    const int frameBytes = stereo ? 4 : 2;
    // The channel count of this call, not the one stored by Open, sets the frame size, so the
    // frames are limited again to what Output can hold.
    frames = std::min<long>(frames, kOutputBytes / frameBytes);
    uint8_t* out = Output;
    for (long i = 0; i < frames; ++i) {
      StoreU16(out, uint16_t(SampleOf(pcm[0][i])));
      out += 2;
      if (stereo) {
        StoreU16(out, uint16_t(SampleOf(pcm[1][i])));
        out += 2;
      }
    }
    OutputBytes = int(frames) * frameBytes;
    return true;
  }
}

int COggVorbisReader::Read(uint8_t* out, int n) {
  int copied = 0;
  while (copied < n) {
    // Decode resets both counters and, when it succeeds, leaves at least one frame, so each pass
    // copies something and the loop cannot stall. What is left of a block stays for the next Read.
    if (OutputTaken >= OutputBytes && !Decode()) break;
    const int take = std::min(n - copied, OutputBytes - OutputTaken);
    std::memcpy(out + copied, Output + OutputTaken, size_t(take));
    OutputTaken += take;
    copied += take;
  }
  return copied;
}

bool COggVorbisReader::Rewind() {
  if (!Decoder) return false;
  // The decoder reads its source as a stream: it starts over on the same bytes.
  Sys_OggClose(Decoder);
  // Cleared at once so that the Close on the failure path does not pass on a decoder already
  // closed.
  Decoder = nullptr;
  if (Source.Seek(0, SEEK_SET)) Decoder = Sys_OggOpen(&Source, nullptr);
  if (!Decoder) {
    CConsole::print(2, "The Ogg %s%s cannot be decoded from its start again.",
                    Name.empty() ? "data in memory" : "file ", Name.c_str());
    Close();
    return false;
  }
  // Channels, Rate and Frames are kept, since the bytes are the same; only the position within the
  // data starts over.
  EndOfStream = false;
  OutputBytes = 0;
  OutputTaken = 0;
  return true;
}

void COggVorbisReader::Close() {
  // The decoder goes before the source it reads from.
  Sys_OggClose(Decoder);
  Decoder = nullptr;
  Source.Close();
  Name.clear();
  Channels = 0;
  Rate = 0;
  Frames = -1;
  EndOfStream = false;
  OutputBytes = 0;
  OutputTaken = 0;
}

bool EncodeWavToOgg(const char* outPath, const char* wavPath, float quality) {
  const long kHeaderSize = 44;
  std::string wav;
  // The length is tested before compare, which throws when its start lies beyond the end of the
  // string.
  if (!gFileSystem.ReadWhole(nullptr, wavPath, COggVorbisReader::kMaxFileBytes, wav) ||
      long(wav.size()) < kHeaderSize || wav.compare(36, 2, "da") != 0) {
    CConsole::print(1, "EncodeWavToOgg: %s is not a WAV file with a plain header",
                    wavPath ? wavPath : "");
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(wav.data());
  const uint32_t rate = LoadU32(bytes + 24);
  // The bytes after the header are taken as samples; an odd last byte is dropped, so 9 bytes make
  // 4 samples.
  std::vector<float> samples((wav.size() - size_t(kHeaderSize)) / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(int16_t(LoadU16(bytes + kHeaderSize + 2 * i))) / 32768.0f;
  std::vector<uint8_t> ogg;
  // Any serial number will do for a stream of its own; the clock gives a different one each time.
  const int serial = int(ReadPerformanceCounter() & 0x7FFFFFFF);
  // The upper limit keeps the rate positive where long has 32 bits.
  if (rate == 0 || rate > 0x7FFFFFFF ||
      !Sys_OggEncodeMono(samples.data(), samples.size(), long(rate), quality,
                         "ttsgenerated_text", serial, &ogg)) {
    CConsole::print(1, "EncodeWavToOgg: %s cannot be encoded at %u Hz and quality %g",
                    wavPath, unsigned(rate), double(quality));
    return false;
  }
  if (!gFileSystem.WriteAtomically(outPath, ogg.data(), ogg.size())) {
    CConsole::print(1, "EncodeWavToOgg: %s could not be written", outPath ? outPath : "");
    return false;
  }
  return true;
}
