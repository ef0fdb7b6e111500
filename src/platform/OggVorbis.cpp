// Ogg Vorbis decoding through libvorbisfile, reading from a source in pieces.
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Platform.h"

struct SysOggDecoder {
  OggVorbis_File file;
  ISysByteSource* source;
  bool firstEnded;  // the first stream's last packet has been decoded
};

namespace {

// The reads the decoder and the page scans make of the source.
const size_t kReadBytes = 4096;
// What the library looks through for the first page before it gives up, with some to spare.
const int64_t kFirstPageReach = 128 * 1024;
// A page's header with 255 segments of 255 bytes.
const int64_t kLargestPage = 27 + 255 + 255 * 255;

size_t ReadSource(void* out, size_t size, size_t count, void* source) {
  auto* decoder = static_cast<SysOggDecoder*>(source);
  if (size == 0) return 0;
  return decoder->source->Read(out, std::min(count * size, kReadBytes) / size * size) / size;
}

SysOggError ErrorOf(int code) {
  switch (code) {
    case OV_ENOTVORBIS: return SYS_OGG_NOT_VORBIS;
    case OV_EVERSION: return SYS_OGG_VERSION;
    case OV_EBADHEADER: return SYS_OGG_BAD_HEADER;
    case OV_EREAD: return SYS_OGG_READ;
    default: return SYS_OGG_SHORT;
  }
}

// The library names bytes without a single page, a stream that is not Vorbis and a Vorbis stream
// cut before its last header alike: the bytes it looked through tell them apart.
SysOggError ClassifyNotVorbis(ISysByteSource* source) {
  const int64_t reach = std::min(source->Tell(), kFirstPageReach);
  std::vector<uint8_t> bytes(size_t(std::max<int64_t>(reach, 0)));
  if (!source->Seek(0, SEEK_SET)) return SYS_OGG_NOT_VORBIS;
  size_t got = 0;
  while (got < bytes.size()) {
    const size_t n = source->Read(bytes.data() + got, std::min(kReadBytes, bytes.size() - got));
    if (n == 0) break;
    got += n;
  }
  static const uint8_t kCapture[] = {'O', 'g', 'g', 'S'};
  static const uint8_t kIdentification[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
  const uint8_t* begin = bytes.data();
  const uint8_t* end = begin + got;
  if (std::search(begin, end, kCapture, kCapture + 4) == end) return SYS_OGG_NO_PAGE;
  if (std::search(begin, end, kIdentification, kIdentification + 7) != end) return SYS_OGG_SHORT;
  return SYS_OGG_NOT_VORBIS;
}

// Visits the whole pages (their checksums sound) that lie inside [from, to) of the source, in
// order, with each page's offset, until visit returns false. False when the source cannot seek.
template <class Visit>
bool ScanPages(ISysByteSource* source, int64_t from, int64_t to, Visit visit) {
  if (!source->Seek(from, SEEK_SET)) return false;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  int64_t fed = from;
  int64_t offset = from;
  for (;;) {
    ogg_page page;
    const long step = ogg_sync_pageseek(&sync, &page);
    if (step > 0) {
      if (!visit(page, offset)) break;
      offset += step;
    } else if (step < 0) {
      offset -= step;
    } else {
      const size_t want = size_t(std::min<int64_t>(int64_t(kReadBytes), to - fed));
      char* buffer = want > 0 ? ogg_sync_buffer(&sync, long(want)) : nullptr;
      const size_t got = buffer ? source->Read(buffer, want) : 0;
      if (got == 0) break;
      ogg_sync_wrote(&sync, long(got));
      fed += int64_t(got);
    }
  }
  ogg_sync_clear(&sync);
  return true;
}

// The granule position of the last whole page of the stream with the serial number that carries
// one, searching from its first page on to its end-of-stream page: for data where other streams
// follow or are interleaved.
int64_t LastGranuleFromStart(ISysByteSource* source, int64_t size, long serial) {
  int64_t granule = -1;
  ScanPages(source, 0, size, [&](ogg_page& page, int64_t) {
    if (ogg_page_serialno(&page) != serial) return true;
    if (ogg_page_granulepos(&page) >= 0) granule = ogg_page_granulepos(&page);
    return !ogg_page_eos(&page);
  });
  return granule;
}

// The same from the end of the data backwards, reading windows that grow until they hold a page:
// a stream alone in its data is measured by its last pages only.
int64_t LastGranule(ISysByteSource* source, long serial) {
  if (!source->Seek(0, SEEK_END)) return -1;
  const int64_t size = source->Tell();
  int64_t end = size;
  int64_t window = int64_t(kReadBytes);
  bool lastSeen = false;
  for (int64_t begin = end; begin > 0;) {
    begin = std::max<int64_t>(0, end - window);
    int64_t firstOffset = -1;
    long lastSerial = serial;
    int64_t granule = -1;
    ScanPages(source, begin, end, [&](ogg_page& page, int64_t offset) {
      if (firstOffset < 0) firstOffset = offset;
      lastSerial = ogg_page_serialno(&page);
      if (lastSerial == serial && ogg_page_granulepos(&page) >= 0)
        granule = ogg_page_granulepos(&page);
      return true;
    });
    if (firstOffset < 0) {
      // No whole page yet: a larger window may hold one, up to the largest a page can be. Past
      // that the data ends in something else, and the stream is measured from its start.
      if (window > kLargestPage) return LastGranuleFromStart(source, size, serial);
      window *= 2;
      continue;
    }
    // The data's last page belongs to another stream: what lies between is not known from here.
    if (!lastSeen && lastSerial != serial) return LastGranuleFromStart(source, size, serial);
    lastSeen = true;
    if (granule >= 0) return granule;
    end = firstOffset;
    window = int64_t(kReadBytes);
  }
  return -1;
}

}  // namespace

HOGGDECODER Sys_OggOpen(ISysByteSource* source, SysOggError* error) {
  SysOggError ignored;
  if (!error) error = &ignored;
  *error = SYS_OGG_NO_PAGE;
  if (!source) return nullptr;
  auto* decoder = new (std::nothrow) SysOggDecoder;
  if (!decoder) return nullptr;
  decoder->source = source;
  decoder->firstEnded = false;
  // Read as a stream, as it is played: opened seekable, the library scans the whole file first
  // and takes a damaged page in the middle for the end of the data.
  const ov_callbacks callbacks = {ReadSource, nullptr, nullptr, nullptr};
  const int result = ov_open_callbacks(decoder, &decoder->file, nullptr, 0, callbacks);
  if (result != 0) {
    *error = result == OV_ENOTVORBIS ? ClassifyNotVorbis(source) : ErrorOf(result);
    delete decoder;  // a failed open has cleared the file itself
    return nullptr;
  }
  *error = SYS_OGG_OK;
  return decoder;
}

int Sys_OggChannels(HOGGDECODER decoder) {
  const vorbis_info* info = ov_info(&decoder->file, -1);
  return info ? info->channels : 0;
}

long Sys_OggRate(HOGGDECODER decoder) {
  const vorbis_info* info = ov_info(&decoder->file, -1);
  return info ? info->rate : 0;
}

int64_t Sys_OggFrames(HOGGDECODER decoder) {
  // A stream read without seeking has no length from the library. The pages are looked at
  // behind its back, and the source is put back where the library left it.
  ISysByteSource* source = decoder->source;
  const int64_t position = source->Tell();
  const int64_t frames = LastGranule(source, long(decoder->file.current_serialno));
  source->Seek(position, SEEK_SET);
  return frames;
}

namespace {

// Whether any byte follows the first stream, in the library's buffer or in the source.
bool DataFollows(SysOggDecoder* decoder) {
  const ogg_sync_state& sync = decoder->file.oy;
  if (sync.fill > sync.returned) return true;
  uint8_t byte = 0;
  return decoder->source->Read(&byte, 1) == 1;
}

}  // namespace

long Sys_OggRead(HOGGDECODER decoder, float*** channels, int* channelCount, int maxFrames) {
  *channelCount = 0;
  if (decoder->firstEnded) return 0;
  OggVorbis_File& file = decoder->file;
  // The library goes on into the next stream of a chain by itself (and takes the join for a
  // hole): the first stream ends once its last page's packets are decoded and played out.
  if (file.os.e_o_s && ogg_stream_packetpeek(&file.os, nullptr) == 0 &&
      vorbis_synthesis_pcmout(&file.vd, nullptr) == 0) {
    decoder->firstEnded = true;
    return DataFollows(decoder) ? long(SYS_OGG_REST_IGNORED) : 0L;
  }
  int section = 0;
  const long frames = ov_read_float(&file, channels, maxFrames, &section);
  if (frames == OV_HOLE) return SYS_OGG_HOLE;
  if (frames <= 0) return frames;
  // A new stream began without an end-of-stream page before it.
  if (section != 0) {
    decoder->firstEnded = true;
    return SYS_OGG_REST_IGNORED;
  }
  const vorbis_info* info = ov_info(&file, -1);
  *channelCount = info ? info->channels : 0;
  return *channelCount > 0 ? frames : OV_EBADLINK;
}

void Sys_OggClose(HOGGDECODER decoder) {
  if (!decoder) return;
  ov_clear(&decoder->file);
  delete decoder;
}

namespace {

void AppendPage(const ogg_page& page, std::vector<uint8_t>* out) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

bool Sys_OggEncodeMono(const float* samples, size_t count, long rate, float quality,
                       const char* encoderComment, int serial, std::vector<uint8_t>* out) {
  out->clear();
  vorbis_info info;
  vorbis_info_init(&info);
  if (rate <= 0 || vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", encoderComment ? encoderComment : "");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&stream, &identification);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  // The headers end a page of their own, so the audio starts on a fresh one.
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);

  const size_t kChunk = 1024;
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    const size_t n = count - done < kChunk ? count - done : kChunk;
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // the end of the data
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(n));
      std::memcpy(buffer[0], samples + done, n * sizeof(float));
      vorbis_analysis_wrote(&dsp, int(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(page, out);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    if (n == 0) ended = true;
  }
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}
