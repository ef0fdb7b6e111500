// The decoder of one Ogg Vorbis file for the music and speech streams and the Ogg waves: a data
// file read in pieces as it is decoded, or a block of memory its caller keeps, decoded into 16-bit
// PCM a block at a time. Only the first stream of a chain is played: its format is the reader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "sound/OggByteSource.h"

class COggVorbisReader {
 public:
  enum : int {
    kOutputBytes = 8192,       // one block of decoded PCM
    kSamplesPerCall = 4096,    // frames of one block: this over the channel count
    kSilentSize = 4096,        // a smaller file without a page fails without a word
  };
  // An Ogg wave is held whole (the stream reader reads its file in pieces): above this it is
  // refused.
  enum : long { kMaxFileBytes = 64L << 20 };

  COggVorbisReader() = default;
  ~COggVorbisReader() { Close(); }
  COggVorbisReader(const COggVorbisReader&) = delete;
  COggVorbisReader& operator=(const COggVorbisReader&) = delete;

  // Opens the data file at path (through the sounds archive in the game's start mode) when
  // memory is null, else the size bytes at memory, which must outlive the reader. False when
  // the data is no Vorbis stream, with the reason as a warning.
  bool Open(const char* path, const uint8_t* memory, size_t size);
  // Decodes the next block into Output: each sample x 32,767, truncated and clamped, two channels
  // interleaved, other counts their first channel only. False at the end of the first stream or
  // after an error (the block is then empty); a chain's later streams are ignored with a warning.
  bool Decode();
  // Copies the next n bytes of decoded PCM (at most) to out, decoding further blocks as needed:
  // the bytes copied, fewer than n only at the end of the data.
  int Read(uint8_t* out, int n);
  // Starts the open data again from its first sample, over the source already open: a looping
  // file is opened once, not at every round. False (and closed) when the data cannot be decoded
  // from its start again.
  bool Rewind();
  void Close();

  bool IsOpen() const { return Decoder != nullptr; }
  int GetChannels() const { return Channels; }
  long GetRate() const { return Rate; }
  // The first stream's length in frames, as far as its pages are whole; -1 when unknown.
  int64_t GetFrames() const { return Frames; }

  uint8_t Output[kOutputBytes] = {};
  int OutputBytes = 0;

 private:
  int OutputTaken = 0;  // bytes of Output that Read has handed out
  COggByteSource Source;
  std::string Name;  // the file's path, or empty for a block of memory
  HOGGDECODER Decoder = nullptr;
  int Channels = 0;
  long Rate = 0;
  int64_t Frames = -1;
  int SamplesPerCall = 0;
  bool EndOfStream = false;
};

// Encodes a 16-bit mono WAV with the plain 44-byte header (its data chunk named at byte 36) as
// Ogg Vorbis at the header's sample rate with variable bit rate at the quality (-0.1 to 1) and
// the "ENCODER" comment "ttsgenerated_text". The game never calls it; the demo's speech tool
// does. False, with an error line, when the WAV cannot be read or is not of that form or the
// Ogg cannot be written.
bool EncodeWavToOgg(const char* outPath, const char* wavPath, float quality);
