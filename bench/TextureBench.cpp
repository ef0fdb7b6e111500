// Texture uploads through the renderer's operations against the bare GL calls they make, in one
// run so that they compare; DXT compression of a 256 by 256 picture; and the cost of counting a
// bind while texture memory is not measured.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "render/GLContext.h"
#include "render/Image.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"
#include "support/GLBenchContext.h"

namespace {

const int kSide = 256;

bool EnsureContext() { return test_support::EnsureBenchGLContext(); }

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
  // The low byte of i * 13 alone would repeat every 256 bytes; the i >> 9 term changes it every
  // 512 bytes. So byte 0 is 0, while byte 512 is 1: 6656 ^ 1 = 6657, cut to its low byte.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 13) ^ (i >> 9));
  return pixels;
}

// The picture's DXT1 chain, made once.
const CImage& Dxt1Chain() {
  // Built on the first call and never deleted. Callers fetch it before their timed loops, so
  // compressing the picture is not part of an upload's time.
  static CImage* image = [] {
    auto* made = new CImage;
    const std::vector<uint8_t> pixels = Picture();
    made->CreateFromMemory(pixels.data(), kSide, kSide, 24);
    CompressImageDxt(*made);
    return made;
  }();
  return *image;
}

void UploadWithMipmaps(benchmark::State& state) {
  // SkipWithError returns void, so this one statement reports the error and leaves before any
  // texture name is made.
  if (!EnsureContext()) return state.SkipWithError("no GL context");
  const std::vector<uint8_t> pixels = Picture();
  const GLuint name = GLGenTexture();
  for (auto _ : state) {
    GLUploadTexture(GL_RGB, GL_RGB8, kSide, kSide, pixels.data(), UPLOAD_MIPMAPS | UPLOAD_LINEAR);
    // Waits until GL has carried out the upload; without it the loop could time little more than
    // the queuing of commands.
    glFinish();
  }
  GLDeleteTexture(name);
}

void BareUploadWithMipmaps(benchmark::State& state) {
  if (!EnsureContext()) return state.SkipWithError("no GL context");
  const std::vector<uint8_t> pixels = Picture();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (auto _ : state) {
    // The texture would keep these parameters, but they are set again in each iteration so that
    // their cost is counted.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, kSide, kSide, GL_RGB, GL_UNSIGNED_BYTE,
                      pixels.data());
    glFinish();
  }
  glDeleteTextures(1, &name);
}

void UploadDxt1Chain(benchmark::State& state) {
  if (!EnsureContext()) return state.SkipWithError("no GL context");
  const CImage& image = Dxt1Chain();
  const GLuint name = GLGenTexture();
  for (auto _ : state) {
    GLUploadCompressedTexture(GL_RGB, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, image.Width, image.Height,
                              image.DataSize, image.Pixels, UPLOAD_MIPMAPS | UPLOAD_LINEAR);
    glFinish();
  }
  GLDeleteTexture(name);
}

void BareUploadDxt1Chain(benchmark::State& state) {
  // The entry point is called through its pointer below, so a null one has to end the benchmark
  // here.
  if (!EnsureContext() || !gGLEntryPoints.compressedTexImage2DARB) {
    return state.SkipWithError("no compressed upload");
  }
  const CImage& image = Dxt1Chain();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (auto _ : state) {
    int offset = 0;
    // Nine levels, sides 256 down to 1; halving 1 gives 0 and ends the loop.
    for (int level = 0, side = kSide; side >= 1; ++level, side /= 2) {
      // DXT1 stores each 4 by 4 block in 8 bytes, with partial blocks rounded up: side 256 takes
      // 64 * 64 * 8 = 32768 bytes, sides 4, 2 and 1 take 8 each. The levels lie back to back,
      // 43704 bytes in all.
      const int size = ((side + 3) / 4) * ((side + 3) / 4) * 8;
      gGLEntryPoints.compressedTexImage2DARB(GL_TEXTURE_2D, level, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                                             side, side, 0, size, image.Pixels + offset);
      offset += size;
    }
    glFinish();
  }
  glDeleteTextures(1, &name);
}

void CompressDxt256(benchmark::State& state) {
  const std::vector<uint8_t> pixels = Picture();
  for (auto _ : state) {
    // Compression changes the image in place, so each iteration needs a fresh one, and creating it
    // is timed too.
    CImage image;
    image.CreateFromMemory(pixels.data(), kSide, kSide, 24);
    benchmark::DoNotOptimize(CompressImageDxt(image));
  }
}

void CountBindWithoutMeasuring(benchmark::State& state) {
  CRenderStatistics statistics;
  GLuint name = 1;
  for (auto _ : state) {
    statistics.CountBind(name);
    // Cycles through 1 to 7 (7 % 7 + 1 = 1), so no two successive binds have the same name.
    name = name % 7 + 1;
  }
  benchmark::DoNotOptimize(statistics.Binds);
}

BENCHMARK(UploadWithMipmaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareUploadWithMipmaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(UploadDxt1Chain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareUploadDxt1Chain)->Unit(benchmark::kMicrosecond);
BENCHMARK(CompressDxt256)->Unit(benchmark::kMillisecond);
BENCHMARK(CountBindWithoutMeasuring);

}  // namespace
