// Texture uploads, names, environments and the bind statistics on the offscreen driver, and
// textures drawn and read back.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/Image.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"

namespace {

// The arguments the tests check from one compressed upload call; size is the byte count sent for
// that level.
struct sCompressedLevel {
  GLint level;
  GLsizei width, height, size;
};
std::vector<sCompressedLevel> gCompressedLevels;

// Takes the place of the GL entry point for compressed uploads. It keeps the level, the sides and
// the byte count and drops the rest, and nothing reaches the driver, so the test can send any
// format with blank data.
void APIENTRY RecordCompressedLevel(GLenum, GLint level, GLenum, GLsizei width, GLsizei height,
                                    GLint, GLsizei size, const void*) {
  gCompressedLevels.push_back({level, width, height, size});
}

class TextureUploadTest : public test_support::GLWindowFixture {
 protected:
  // The extension flags and entry points are globals that tests overwrite to force a path, so they
  // are saved here and put back in TearDown. The statistics start fresh, as counts left by an
  // earlier test would spoil exact comparisons.
  void SetUp() override {
    GLWindowFixture::SetUp();
    savedExtensions = gGLExtensions;
    savedEntryPoints = gGLEntryPoints;
    gRenderStatistics = CRenderStatistics{};
  }
  void TearDown() override {
    gGLExtensions = savedExtensions;
    gGLEntryPoints = savedEntryPoints;
    gRenderStatistics = CRenderStatistics{};
    // Reads the GL's error flag before the base class tears down, so a test whose own expectations
    // all hold still fails if one of its calls raised an error.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLWindowFixture::TearDown();
  }

  // Asks about the texture bound at the moment. The tests upload without naming a texture, so they
  // count on GLGenTexture leaving its new name bound.
  static GLint TexParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
  }
  static GLint TexEnv(GLenum name) {
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
  }

  // Draws the bound texture over the whole viewport and reads the window back as R G B A rows,
  // bottom row first.
  static std::vector<uint8_t> DrawFullViewport() {
    // With both matrices at identity the vertices are already clip coordinates, so a square from
    // -1 to 1 covers the viewport whatever projection was set before.
    GLMatrixMode(GL_PROJECTION);
    GLLoadIdentity();
    GLMatrixMode(GL_MODELVIEW);
    GLLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    GLEnable(GL_TEXTURE_2D);
    // Environment 0 modulates the texel with the colour, and white leaves the texel as it is. Any
    // other colour or environment would make the exact comparison fail.
    GLSetTextureEnv(0);
    GLColor4(1, 1, 1, 1);
    GLBegin(GL_QUADS);
    GLTexCoord2(0, 0);
    GLVertex3(-1, -1, 0);
    GLTexCoord2(1, 0);
    GLVertex3(1, -1, 0);
    GLTexCoord2(1, 1);
    GLVertex3(1, 1, 0);
    GLTexCoord2(0, 1);
    GLVertex3(-1, 1, 0);
    GLEnd();
    GLDisable(GL_TEXTURE_2D);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  sGLExtensions savedExtensions{};
  sGLEntryPoints savedEntryPoints{};
};

TEST_F(TextureUploadTest, FlagsPickFiltersAndWrap) {
  // The minifying filter depends on all three flags, the magnifying one on UPLOAD_LINEAR alone.
  // UPLOAD_TRILINEAR without UPLOAD_MIPMAPS changes nothing, since there are no levels to blend
  // between.
  const struct {
    int flags;
    GLenum minFilter, magFilter;
  } cases[] = {
      {0, GL_NEAREST, GL_NEAREST},
      {UPLOAD_MIPMAPS, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
      {UPLOAD_LINEAR, GL_LINEAR, GL_LINEAR},
      {UPLOAD_LINEAR | UPLOAD_MIPMAPS, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
      {UPLOAD_LINEAR | UPLOAD_TRILINEAR, GL_LINEAR, GL_LINEAR},
      {UPLOAD_LINEAR | UPLOAD_TRILINEAR | UPLOAD_MIPMAPS, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
      {UPLOAD_TRILINEAR | UPLOAD_MIPMAPS, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST},
  };
  const uint8_t pixels[4 * 4 * 3] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const GLuint name = GLGenTexture();
    // gluBuild2DMipmaps answers 0 for success.
    const int expected = (c.flags & UPLOAD_MIPMAPS) ? 0 : 1;
    EXPECT_EQ(GLUploadTexture(GL_RGB, GL_RGB8, 4, 4, pixels, c.flags), expected);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GLint(c.minFilter));
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GLint(c.magFilter));
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    GLDeleteTexture(name);
  }
  GLGenTexture();
  // The same flag gives two wrap modes: clamping to the edge where the extension is reported,
  // plain GL_CLAMP where it is not. Setting the global by hand tests both on one driver.
  gGLExtensions.textureEdgeClamp = true;
  GLUploadTexture(GL_RGB, GL_RGB8, 4, 4, pixels, UPLOAD_CLAMP);
  EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  gGLExtensions.textureEdgeClamp = false;
  GLUploadTexture(GL_RGB, GL_RGB8, 4, 4, pixels, UPLOAD_CLAMP);
  EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
}

TEST_F(TextureUploadTest, CompressedUploadSendsEveryLevelTheDataHolds) {
  gCompressedLevels.clear();
  gGLEntryPoints.compressedTexImage2DARB = &RecordCompressedLevel;
  // 112 bytes is the whole DXT5 chain used further down; the first upload passes a size of 24 and
  // so uses just the start of it.
  const std::vector<uint8_t> data(112, 0);
  GLGenTexture();
  EXPECT_EQ(GLUploadCompressedTexture(GL_RGB, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 1, 24,
                                      data.data(), 0),
            1);
  ASSERT_EQ(gCompressedLevels.size(), 3u);
  // DXT1 stores a block of 4 by 4 texels in 8 bytes, and a side below 4 still takes a whole block.
  // A 4 by 1 picture therefore has three levels of one block, 3 * 8 = 24 bytes, with the height
  // held at 1 while the width halves.
  const int sides[3][2] = {{4, 1}, {2, 1}, {1, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gCompressedLevels[size_t(i)].level, i);
    EXPECT_EQ(gCompressedLevels[size_t(i)].width, sides[i][0]);
    EXPECT_EQ(gCompressedLevels[size_t(i)].height, sides[i][1]);
    EXPECT_EQ(gCompressedLevels[size_t(i)].size, 8);
  }

  // A DXT5 chain of 8 by 8 is 64 + 16 + 16 + 16 bytes; one short of it leaves the last level out.
  gCompressedLevels.clear();
  testing::internal::CaptureStderr();
  // Levels 0 to 2 take 64 + 16 + 16 = 96 of the 111 bytes. The 15 left are too few for the last
  // block of 16, so that level is reported on stderr and not sent.
  GLUploadCompressedTexture(GL_RGBA, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, 8, 111, data.data(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("level 3 is missing"), std::string::npos);
  EXPECT_EQ(gCompressedLevels.size(), 3u);
}

TEST_F(TextureUploadTest, BindsAreCountedAndMeasuredOncePerFrame) {
  const GLuint name = GLGenTexture();
  ASSERT_NE(name, GLuint(INVALID_TEXTURE_NAME));
  std::vector<uint8_t> pixels(256 * 256 * 4, 0);
  GLUploadTexture(GL_RGBA, GL_RGB5_A1, 256, 256, pixels.data(), 0);

  gRenderStatistics.BeginFrame();
  gRenderStatistics.Measure = 1;
  GLBindTexture(name);
  GLBindTexture(name);
  EXPECT_EQ(gRenderStatistics.Binds, 2);
  EXPECT_EQ(gRenderStatistics.SameTextureBinds, 1);
  EXPECT_EQ(gRenderStatistics.MeasuredTextures, 1);
  // GL_RGB5_A1 takes 16 bits a texel: 256 * 256 * 2 = 131072 bytes. A third more for the mipmaps
  // gives 174762.67, cut to 174762. The second bind adds nothing to it.
  EXPECT_EQ(gRenderStatistics.MeasuredBytes, 174762);

  // A new frame clears the counters but leaves Measure as it was, which is why the next bind is
  // measured again without setting it.
  gRenderStatistics.BeginFrame();
  EXPECT_EQ(gRenderStatistics.Binds, 0);
  EXPECT_EQ(gRenderStatistics.MeasuredBytes, 0);
  GLBindTexture(name);
  EXPECT_EQ(gRenderStatistics.SameTextureBinds, 0) << "the last bound name starts at 0";
  EXPECT_EQ(gRenderStatistics.MeasuredBytes, 174762) << "measured again in a new frame";

  gRenderStatistics.Measure = 0;
  gRenderStatistics.BeginFrame();
  GLBindTexture(name);
  EXPECT_EQ(gRenderStatistics.MeasuredBytes, 0);

  // Bits for one texel. DXT1 gives 4, from 64 bits shared by 16 texels; the unsized GL_LUMINANCE
  // gives 0.
  const struct {
    GLint format;
    int bits;
  } formats[] = {{GL_RGBA8, 32}, {GL_RGB, 24}, {GL_RGB5, 16}, {GL_INTENSITY8, 8},
                 {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4}, {GL_LUMINANCE, 0}};
  for (const auto& f : formats) EXPECT_EQ(TextureFormatBits(f.format), f.bits) << f.format;
}

TEST_F(TextureUploadTest, DeletingAsksTheGLFirst) {
  test_support::GLCallRecorder recorder;
  // A number that was not generated here, so the GL does not know it as a texture and no delete
  // call may be made for it.
  GLDeleteTexture(987654);
  EXPECT_EQ(recorder.Count("DeleteTextures"), 0);
  const GLuint name = GLGenTexture();
  GLDeleteTexture(name);
  EXPECT_EQ(recorder.Count("DeleteTextures"), 1);
  EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureUploadTest, EnvironmentKindsNeedTheCombineExtension) {
  // Starts from GL_MODULATE, so the check after kind 4 shows that without the extension no combine
  // mode was set.
  GLSetTextureEnv(0);
  gGLExtensions.textureEnvCombine = false;
  GLSetTextureEnv(4);
  EXPECT_EQ(TexEnv(GL_TEXTURE_ENV_MODE), GL_MODULATE);

  gGLExtensions.textureEnvCombine = true;
  const struct {
    int kind;
    GLenum operation, operand1;
  } cases[] = {{1, GL_ADD, GL_SRC_COLOR},
               {2, GL_MODULATE, GL_SRC_COLOR},
               {3, GL_INTERPOLATE_EXT, GL_SRC_COLOR},
               {4, GL_REPLACE, GL_SRC_COLOR},
               {5, GL_MODULATE, GL_ONE_MINUS_SRC_COLOR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    GLSetTextureEnv(c.kind);
    EXPECT_EQ(TexEnv(GL_TEXTURE_ENV_MODE), GL_COMBINE_EXT);
    EXPECT_EQ(TexEnv(GL_COMBINE_RGB_EXT), GLint(c.operation));
    EXPECT_EQ(TexEnv(GL_SOURCE0_RGB_EXT), GL_TEXTURE);
    // Kind 4 replaces, which uses the first argument alone, so the operand of the second has no
    // meaning there and is not compared.
    if (c.kind != 4) { EXPECT_EQ(TexEnv(GL_OPERAND1_RGB_EXT), GLint(c.operand1)); }
  }
  EXPECT_EQ(TexEnv(GL_SOURCE1_RGB_EXT), GL_PREVIOUS_EXT);
  // Interpolation weighs its first two arguments by the third, and here the weight is read from an
  // alpha value rather than a colour.
  GLSetTextureEnv(3);
  EXPECT_EQ(TexEnv(GL_OPERAND2_RGB_EXT), GL_SRC_ALPHA);
  GLSetTextureEnv(0);
  EXPECT_EQ(TexEnv(GL_TEXTURE_ENV_MODE), GL_MODULATE);

  GLSetSphereMapTexGen(1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
  GLSetSphereMapTexGen(0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
}

TEST_F(TextureUploadTest, AlphaTexturesUploadWhite) {
  GLGenTexture();
  // The rows are two bytes long with no padding. The upload has to read them with an unpack
  // alignment of 1; at the GL's default of 4 the second row would be read from beyond the array.
  const uint8_t alpha[4] = {0, 80, 160, 255};
  GLUploadTexture(GL_ALPHA, GL_RGBA8, 2, 2, alpha, 0);
  uint8_t texels[16] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  for (int i = 0; i < 4; ++i) {
    // The GL expands alpha data with black for red, green and blue, so getting 255 here needs a
    // colour bias during the upload.
    EXPECT_EQ(texels[i * 4], 255);
    EXPECT_EQ(texels[i * 4 + 3], alpha[i]);
  }
  // Starts at -1 so that a query which wrote nothing would show. The bias must be back at 0, or it
  // would brighten later uploads too.
  GLfloat bias = -1;
  glGetFloatv(GL_RED_BIAS, &bias);
  EXPECT_EQ(bias, 0.0f);
  // A texture that keeps alpha alone (a font page) keeps every level's alpha as given.
  GLGenTexture();
  GLUploadTexture(GL_ALPHA, GL_ALPHA8, 2, 2, alpha, UPLOAD_MIPMAPS);
  // Rows of two bytes, padded to four when read back.
  uint8_t alphas[8] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alphas);
  // The index steps over the padding: texel 3 lies in row 1, column 1, which is byte 5.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(alphas[(i / 2) * 4 + i % 2], alpha[i]);
  glGetTexImage(GL_TEXTURE_2D, 1, GL_ALPHA, GL_UNSIGNED_BYTE, alphas);
  // Level 1 is a single texel, the mean of the four: 495 / 4 = 123, give or take 2 for the
  // rounding of the mipmap builder.
  EXPECT_NEAR(alphas[0], (0 + 80 + 160 + 255) / 4, 2);
}

TEST_F(TextureUploadTest, DrawnTexturesReadBackTheirSource) {
  // A 64 by 64 picture of 8 by 8 flat squares, so DXT1 keeps it nearly whole.
  CImage source;
  source.CreateBlank(kWidth, kHeight, 24);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Cells are numbered 0 to 63 and the multipliers spread their colours apart, so a flipped or
      // shifted picture would not match. Cell 10 gets the channel values 114, 142 and 225.
      const int cell = (x / 8) + (y / 8) * 8;
      source.SetPixel(x, y, uint32_t((cell * 37) & 0xFF) | uint32_t(((cell * 91) & 0xFF) << 8) |
                                uint32_t(((255 - cell * 3) & 0xFF) << 16));
    }
  }
  // Through a TGA file and back, as a texture arrives.
  const std::string path = ::testing::TempDir() + "upload-source.tga";
  ASSERT_TRUE(source.SaveTGA(path.c_str()));
  CImage loaded;
  ASSERT_TRUE(loaded.LoadTGA(path.c_str()));
  std::remove(path.c_str());

  // Finds the largest difference in any colour channel. The drawn pixels take four bytes and the
  // loaded ones three, and alpha is left out. It works pixel by pixel because the picture is as
  // large as the window, so one texel falls on one pixel.
  auto compare = [&](const std::vector<uint8_t>& drawn, int tolerance) {
    int worst = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(drawn[size_t(i) * 4 + c] - loaded.Pixels[i * 3 + c]));
      }
    }
    EXPECT_LE(worst, tolerance);
  };

  const GLuint plain = GLGenTexture();
  GLUploadTexture(GL_RGB, GL_RGB8, loaded.Width, loaded.Height, loaded.Pixels, UPLOAD_CLAMP);
  // DrawFullViewport uses whatever texture is bound, so it must follow its upload directly.
  compare(DrawFullViewport(), 0);

  CImage compressed;
  // A copy, because CompressImageDxt replaces the pixels of the image it is given and the
  // comparison still needs the loaded ones.
  compressed.CreateFromMemory(loaded.Pixels, loaded.Width, loaded.Height, 24);
  ASSERT_TRUE(CompressImageDxt(compressed));
  const GLuint dxt = GLGenTexture();
  GLUploadCompressedTexture(GL_RGB, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, compressed.Width,
                            compressed.Height, compressed.DataSize, compressed.Pixels,
                            UPLOAD_CLAMP);
  // DXT1 keeps its block colours in 5, 6 and 5 bits, so even a flat square comes back slightly
  // off; 8 levels are allowed for that.
  compare(DrawFullViewport(), 8);

  // The same chain decoded in software when the GL has no compressed upload.
  gGLEntryPoints.compressedTexImage2DARB = nullptr;
  const GLuint decoded = GLGenTexture();
  GLUploadCompressedTexture(GL_RGB, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, compressed.Width,
                            compressed.Height, compressed.DataSize, compressed.Pixels,
                            UPLOAD_CLAMP);
  compare(DrawFullViewport(), 8);
  for (GLuint name : {plain, dxt, decoded}) GLDeleteTexture(name);
}

}  // namespace
