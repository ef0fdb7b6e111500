#include "sound/OggStreamFeed.h"

#include <cstring>

COggStreamFeed::~COggStreamFeed() {
  if (buffer) {
    Sys_StopSoundBuffer(buffer);
    Sys_ReleaseSoundBuffer(buffer);
  }
}

bool COggStreamFeed::TakeFormat() {
  // Rates beyond any real stream's would overflow the byte counts.
  if (!reader.IsOpen() || reader.GetRate() <= 0 || reader.GetRate() > 1000000) return false;
  format.channels = reader.GetChannels() == 2 ? 2 : 1;
  format.rate = int(reader.GetRate());
  format.bytesPerSecond = uint32_t(format.channels) * 2 * uint32_t(format.rate);
  return true;
}

bool COggStreamFeed::CreateBuffer() {
  if (!TakeFormat()) return false;
  const uint32_t blockAlign = uint32_t(format.channels) * 2;
  partBytes = format.bytesPerSecond * 500 / 1000 / kParts;
  partBytes -= partBytes % blockAlign;
  if (partBytes == 0) partBytes = blockAlign;
  buffer = Sys_CreateSoundStream(format.channels, format.rate, kParts, partBytes);
  return buffer != nullptr;
}

void COggStreamFeed::Refill(bool whole) {
  if (!buffer) return;
  if (whole) Sys_RewindSoundStream(buffer);
  Piece.resize(partBytes);
  const uint32_t frameBytes = uint32_t(format.channels) * 2;
  while (Sys_FreeSoundStreamParts(buffer) > 0) {
    uint32_t filled = 0;
    bool justReopened = false;
    while (filled < partBytes && moreData) {
      const int got = reader.Read(Piece.data() + filled, int(partBytes - filled));
      filled += uint32_t(got);
      framesFed += got / int(frameBytes);
      if (filled >= partBytes) break;
      // A file that gives nothing right after a reopen ends the data, or the piece never fills.
      if (got == 0 && justReopened) {
        moreData = false;
        break;
      }
      justReopened = ContinueAfterEnd();
      if (!justReopened) moreData = false;
    }
    // An odd byte count at the very end would split a frame: it is silence too.
    filled -= filled % frameBytes;
    std::memset(Piece.data() + filled, 0, partBytes - filled);
    Written(Piece.data(), partBytes);
    if (!Sys_QueueSoundStream(buffer, Piece.data(), partBytes)) break;
  }
}
