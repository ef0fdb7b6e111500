// libdeflate behind the engine's whole-member reads of compressed data: far faster than a
// streaming inflate when all the input and room for all the output are at hand.
#include <libdeflate.h>

#include <memory>

#include "platform/Platform.h"

namespace {

struct sDecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

}  // namespace

bool Sys_InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                      size_t* inUsed, uint32_t* crc) {
  // One per thread: a decompressor holds its tables between calls and is not shared.
  thread_local std::unique_ptr<libdeflate_decompressor, sDecompressorFree> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor || !in) return false;
  uint8_t none = 0;
  size_t used = 0, produced = 0;
  // More output than outSize stops the decompressor with "insufficient space": not sound either.
  const libdeflate_result result = libdeflate_deflate_decompress_ex(
      decompressor.get(), in, inSize, out ? out : &none, outSize, &used, &produced);
  if (result != LIBDEFLATE_SUCCESS || produced != outSize) return false;
  *inUsed = used;
  *crc = uint32_t(libdeflate_crc32(0, out ? out : &none, outSize));
  return true;
}
