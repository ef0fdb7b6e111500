// What the streamed sounds share: an Ogg reader feeding a streaming buffer of half a second.
//
// The buffer is a queue of pieces; every piece the output has played is filled again from the
// reader, and with silence once the reader has no more to give. The music and speech streams
// and the Ogg wave instances differ only in what happens at the end of the data and in what
// looks at the samples written.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Platform.h"
#include "sound/OggVorbisReader.h"
#include "sound/SoundSource.h"

class COggStreamFeed {
 public:
  // Half a second in all, in this many pieces: a piece played is refilled within a tick or two.
  enum : int { kParts = 4 };

  COggStreamFeed() = default;
  virtual ~COggStreamFeed();
  COggStreamFeed(const COggStreamFeed&) = delete;
  COggStreamFeed& operator=(const COggStreamFeed&) = delete;

  // The format of the open reader: 16 bits; two channels stay two, any other count is one.
  bool TakeFormat();
  // A silent buffer of half a second in the open reader's format. False when the output
  // refuses it.
  bool CreateBuffer();
  // Fills every piece the output has played: the reader's data while there is any, silence
  // after. `whole` drops what is queued first and fills the whole buffer.
  void Refill(bool whole);

  COggVorbisReader reader;
  HSOUNDBUFFER buffer = nullptr;  // owned
  sWaveFormat format = {1, 44100, 88200};
  uint32_t partBytes = 0;
  bool moreData = false;     // the reader still delivers data
  int64_t framesFed = 0;     // frames of the reader's data queued since the buffer was made

 protected:
  // The reader has run dry: true when it was opened again on more data to go on with at once.
  virtual bool ContinueAfterEnd() { return false; }
  // Every piece as it is queued (data and silence alike).
  virtual void Written(const uint8_t* bytes, uint32_t count) {}

 private:
  std::vector<uint8_t> Piece;
};
