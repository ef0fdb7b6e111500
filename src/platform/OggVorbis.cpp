// Ogg Vorbis decoding through libvorbisfile, reading from a block of memory.
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Platform.h"

struct SysOggDecoder {
  OggVorbis_File file;
  const uint8_t* data;
  size_t size;
  size_t position;
};

namespace {

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  auto* decoder = static_cast<SysOggDecoder*>(source);
  if (size == 0) return 0;
  const size_t left = decoder->size - decoder->position;
  size_t items = count < left / size ? count : left / size;
  std::memcpy(out, decoder->data + decoder->position, items * size);
  decoder->position += items * size;
  return items;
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

}  // namespace

HOGGDECODER Sys_OggOpen(const uint8_t* data, size_t size, SysOggError* error) {
  SysOggError ignored;
  if (!error) error = &ignored;
  *error = SYS_OGG_NO_PAGE;
  if (!data || size == 0) return nullptr;
  auto* decoder = new (std::nothrow) SysOggDecoder;
  if (!decoder) return nullptr;
  decoder->data = data;
  decoder->size = size;
  decoder->position = 0;
  // Read as a stream, as it is played: opened seekable, the library scans the whole file first
  // and takes a damaged page in the middle for the end of the data.
  const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
  const int result = ov_open_callbacks(decoder, &decoder->file, nullptr, 0, callbacks);
  if (result != 0) {
    // The library names bytes without a single page, a stream that is not Vorbis and a Vorbis
    // stream cut before its last header alike: the bytes tell them apart.
    *error = ErrorOf(result);
    if (result == OV_ENOTVORBIS) {
      static const uint8_t kCapture[] = {'O', 'g', 'g', 'S'};
      static const uint8_t kIdentification[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
      const uint8_t* end = data + size;
      if (std::search(data, end, kCapture, kCapture + 4) == end)
        *error = SYS_OGG_NO_PAGE;
      else if (std::search(data, end, kIdentification, kIdentification + 7) != end)
        *error = SYS_OGG_SHORT;
    }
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
  // A stream read without seeking has no length from the library: the granule position of the
  // last page is the number of frames up to its end.
  const uint8_t* data = decoder->data;
  for (size_t at = decoder->size >= 27 ? decoder->size - 27 + 1 : 0; at-- > 0;) {
    if (std::memcmp(data + at, "OggS", 4) != 0 || data[at + 4] != 0) continue;
    int64_t granule = 0;
    for (int i = 7; i >= 0; --i) granule = int64_t(uint64_t(granule) << 8 | data[at + 6 + i]);
    return granule >= 0 ? granule : -1;
  }
  return -1;
}

long Sys_OggRead(HOGGDECODER decoder, float*** channels, int* channelCount, int maxFrames) {
  int section = 0;
  *channelCount = 0;
  const long frames = ov_read_float(&decoder->file, channels, maxFrames, &section);
  if (frames == OV_HOLE) return SYS_OGG_HOLE;
  if (frames <= 0) return frames;
  const vorbis_info* info = ov_info(&decoder->file, section);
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
