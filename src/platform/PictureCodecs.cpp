// The picture libraries behind the engine's images: libjpeg-turbo for JPEG files and libsquish
// for the S3TC block formats.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>
#include <squish.h>

#include "platform/Platform.h"

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// decoder's start with the message kept.
struct sJpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool endedEarly;   // the data ended before the end marker
  bool dataMissing;  // a scan needed more data than there was
};

void JpegErrorExit(j_common_ptr info) {
  sJpegError* error = reinterpret_cast<sJpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings are not printed; a file that ends early is remembered: the library would fill the
// missing rows with grey and report success. The end of the data alone is also met by a file that
// lacks only its end marker, whose rows are all there; a scan short of data is not.
void JpegEmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  sJpegError* error = reinterpret_cast<sJpegError*>(info->err);
  if (info->err->msg_code == JWRN_JPEG_EOF) error->endedEarly = true;
  if (info->err->msg_code == JWRN_HIT_MARKER) error->dataMissing = true;
}

// Ink amounts to light: the library hands CMYK over for YCCK files as well. Adobe's programs
// write them inverted (0 is full ink), and mark their files so.
void CmykToRgb(const uint8_t* cmyk, size_t pixels, bool inverted, uint8_t* rgb) {
  for (size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned light = inverted ? cmyk[c] : 255u - cmyk[c];
      rgb[c] = uint8_t((light * k + 127) / 255);
    }
  }
}

int SquishFlags(int format) {
  switch (format) {
    case SYS_DXT3:
      return squish::kDxt3;
    case SYS_DXT5:
      return squish::kDxt5;
    default:
      return squish::kDxt1;
  }
}

// The decoding proper. Nothing with a destructor may live in this frame: the error path leaves it
// by longjmp.
bool DecodeJpeg(std::FILE* file, const char* path, int maxSide, int* width, int* height,
                std::vector<uint8_t>* rgb, sJpegError* error, jpeg_decompress_struct* info) {
  if (setjmp(error->jump)) {
    jpeg_destroy_decompress(info);
    Sys_Log(1, "Cannot read the JPEG file %s: %s", path, error->message);
    return false;
  }
  jpeg_create_decompress(info);
  jpeg_stdio_src(info, file);
  jpeg_read_header(info, TRUE);
  if (info->image_width == 0 || info->image_height == 0 || int(info->image_width) > maxSide ||
      int(info->image_height) > maxSide) {
    Sys_Log(1, "The JPEG file %s is %ux%u pixels: each side must be 1 to %d", path,
            info->image_width, info->image_height, maxSide);
    jpeg_destroy_decompress(info);
    return false;
  }
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(info);
  const size_t rowBytes = size_t(info->output_width) * 3;
  rgb->assign(rowBytes * info->output_height, 0);
  // The library's own pool keeps the ink row: it is freed with the state on every path.
  JSAMPROW inkRow = cmyk ? (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info),
                                                      JPOOL_IMAGE, info->output_width * 4, 1)[0]
                         : nullptr;
  while (info->output_scanline < info->output_height) {
    uint8_t* out = rgb->data() + rowBytes * info->output_scanline;
    JSAMPROW row = cmyk ? inkRow : out;
    if (jpeg_read_scanlines(info, &row, 1) != 1) break;
    if (cmyk) CmykToRgb(inkRow, info->output_width, info->saw_Adobe_marker, out);
  }
  const bool whole = info->output_scanline == info->output_height && !error->dataMissing;
  *width = int(info->output_width);
  *height = int(info->output_height);
  if (whole) jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  if (!whole) {
    Sys_Log(1, "The JPEG file %s ends early", path);
    return false;
  }
  if (error->endedEarly) Sys_Log(2, "The JPEG file %s lacks its end marker", path);
  return true;
}

}  // namespace

bool Sys_DecodeJpegFile(const std::string& path, int maxSide, int* width, int* height,
                        std::vector<uint8_t>* rgb) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  sJpegError error{};
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegEmitMessage;
  const bool ok = DecodeJpeg(file, path.c_str(), maxSide, width, height, rgb, &error, &info);
  std::fclose(file);
  if (!ok) rgb->clear();
  return ok;
}

void Sys_CompressDxt(const uint8_t* rgba, int width, int height, int format, uint8_t* blocks) {
  squish::CompressImage(rgba, width, height, blocks, SquishFlags(format));
}

void Sys_DecompressDxt(const uint8_t* blocks, int width, int height, int format, uint8_t* rgba) {
  squish::DecompressImage(rgba, width, height, blocks, SquishFlags(format));
}
