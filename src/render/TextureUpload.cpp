/*
 * Fills the currently bound 2D texture from plain or DXT pixels and sets the fixed-function state
 * that decides how it is combined and mapped. The upload functions bind nothing themselves, so
 * GLGenTexture or another bind must come first. Both upload paths set filter and wrap from the
 * same flags before sending texels. A compressed chain goes to the driver level by level, or
 * through the software decoder when the driver lacks the entry point.
 */
#include "render/TextureUpload.h"

#include <GL/glext.h>

#include "core/Console.h"
#include "properties/GlobalFeel.h"
#include "render/GLContext.h"
#include "render/GLStateRecord.h"
#include "render/GLTable.h"
#include "render/Image.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"

namespace {

// Filter and wrap of the bound texture, and byte-aligned rows.
void SetTextureParameters(int flags) {
  gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(TextureMinFilter(flags)));
  gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(TextureMagFilter(flags)));
  GLint wrap = GL_REPEAT;
  // GL_CLAMP lets linear filtering blend the border colour into the rim, so it serves only where
  // edge clamping is missing.
  if (flags & UPLOAD_CLAMP) wrap = gGLExtensions.textureEdgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
  gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // GL's default of 4 would misread tightly packed rows: five RGB pixels are 15 bytes, but GL
  // would step 16.
  gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

bool IsDxt1(GLenum format) {
  return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
}

}  // namespace

GLenum TextureMinFilter(int flags) {
  static const GLenum kFilters[3][2] = {
      {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
      {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
      {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
  };
  // Trilinear wins over linear when both are set. Without UPLOAD_MIPMAPS the filter must not be a
  // mipmap one, since a texture lacking its smaller levels is incomplete and GL would not sample
  // it; trilinear then falls back to GL_LINEAR.
  const int column = (flags & UPLOAD_TRILINEAR) ? 2 : (flags & UPLOAD_LINEAR) ? 1 : 0;
  return kFilters[column][(flags & UPLOAD_MIPMAPS) ? 1 : 0];
}

GLenum TextureMagFilter(int flags) { return (flags & UPLOAD_LINEAR) ? GL_LINEAR : GL_NEAREST; }

int GLUploadTexture(GLenum format, GLint internalFormat, int width, int height,
                    const void* pixels, int flags) {
  SetTextureParameters(flags);
  // An alpha texture's colour is white. A texture that keeps alpha alone stores no colour, and
  // the bias would only send every level down the GL's slow per-pixel transfer path.
  const bool alphaOnly = internalFormat == GL_ALPHA || internalFormat == GL_ALPHA4 ||
                         internalFormat == GL_ALPHA8 || internalFormat == GL_ALPHA12 ||
                         internalFormat == GL_ALPHA16;
  const bool alpha = format == GL_ALPHA && !alphaOnly;
  // Pixels given as GL_ALPHA expand to colour 0, and the bias of 1 lifts that to white.
  if (alpha) {
    gGL.PixelTransferf(GL_RED_BIAS, 1.0f);
    gGL.PixelTransferf(GL_GREEN_BIAS, 1.0f);
    gGL.PixelTransferf(GL_BLUE_BIAS, 1.0f);
  }
  int result = 1;
  if (flags & UPLOAD_MIPMAPS) {
    result = gGL.Build2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format,
                                GL_UNSIGNED_BYTE, pixels);
  } else {
    gGL.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                   pixels);
  }
  // The bias is global pixel-transfer state; left on, it would whiten later uploads.
  if (alpha) {
    gGL.PixelTransferf(GL_RED_BIAS, 0.0f);
    gGL.PixelTransferf(GL_GREEN_BIAS, 0.0f);
    gGL.PixelTransferf(GL_BLUE_BIAS, 0.0f);
  }
  return result;
}

int GLUploadCompressedTexture(GLenum sourceFormat, GLenum compressedFormat, int width, int height,
                              int size, const void* data, int flags) {
  (void)sourceFormat;
  SetTextureParameters(flags);
  // DXT data comes in blocks of 4 by 4 texels: 8 bytes each for DXT1, 16 for the other formats.
  const int blockBytes = IsDxt1(compressedFormat) ? 8 : 16;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  int offset = 0;
  int w = width, h = height;
  // Runs until both sides have halved to 0, holding the shorter side at 1 meanwhile: 8x2 gives
  // 8x2, 4x1, 2x1 and 1x1. In DXT1 these take 16, 8, 8 and 8 bytes, because a partial block still
  // occupies a whole one.
  for (int level = 0; w > 0 || h > 0; ++level) {
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const int levelSize = ((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
    // Checked against the bytes left before anything is read, so short data ends the chain and the
    // levels already sent stay.
    if (levelSize > size - offset) {
      CConsole::print(1, "A compressed %dx%d texture holds %d bytes: level %d is missing", width,
                      height, size, level);
      break;
    }
    if (gGLEntryPoints.compressedTexImage2DARB) {
      gGLEntryPoints.compressedTexImage2DARB(GL_TEXTURE_2D, level, compressedFormat, w, h, 0,
                                             levelSize, bytes + offset);
    } else {
      GLUploadDecompressedLevel(level, compressedFormat, w, h, levelSize, bytes + offset);
    }
    offset += levelSize;
    w /= 2;
    h /= 2;
  }
  return 1;
}

void GLUploadDecompressedLevel(int level, GLenum compressedFormat, int width, int height,
                               int size, const void* data) {
  CDxtDecoder decoder;
  decoder.SetSource(width, height, size, static_cast<const uint8_t*>(data));
  // The decoder's kinds are 1, 3 and 5, unlike the 0, 2 and 3 of sLightmapPage::DxtKind. A format
  // that is neither DXT1 nor DXT3 is decoded as DXT5.
  const int kind = IsDxt1(compressedFormat)                               ? 1
                   : compressedFormat == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ? 3
                                                                          : 5;
  // When allocation or decoding fails, this level is simply not uploaded.
  if (decoder.AllocateOutput() && DecompressDxtImage(decoder, kind)) {
    gGL.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   decoder.GetOutput());
  }
  decoder.DetachSource();
}

GLuint GLGenTexture() {
  GLuint name = INVALID_TEXTURE_NAME;
  gGL.GenTextures(1, &name);
  // The new texture stays bound, ready for an upload. The bind also makes the name a texture
  // object; until then IsTexture would deny it and GLDeleteTexture would skip it.
  GLBindTexture(name);
  return name;
}

void GLDeleteTexture(GLuint name) {
  if (!gGL.IsTexture(name)) return;
  gGL.DeleteTextures(1, &name);
  // GL may hand the deleted name out again, so a stale record of it as bound could pass for the
  // new texture's binding.
  GLForgetBoundTexture(name);
}

// Kind 0 is plain modulation and needs no extension. The others combine the texture with the
// previous stage's colour, and without the extension they leave the environment as it was.
void GLSetTextureEnv(int kind) {
  if (kind == 0) {
    GLTexEnvi(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return;
  }
  // The combine modes are errors in a GL without the extension.
  if (!gGLExtensions.textureEnvCombine) return;
  GLTexEnvi(GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
  // Two sources: the texture and the previous stage's colour.
  auto twoSources = [](GLint operation, GLint secondOperand) {
    GLTexEnvi(GL_COMBINE_RGB_EXT, operation);
    GLTexEnvi(GL_SOURCE0_RGB_EXT, GL_TEXTURE);
    GLTexEnvi(GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
    GLTexEnvi(GL_SOURCE1_RGB_EXT, GL_PREVIOUS_EXT);
    GLTexEnvi(GL_OPERAND1_RGB_EXT, secondOperand);
  };
  switch (kind) {
    case 1:
      twoSources(GL_ADD, GL_SRC_COLOR);
      break;
    case 2:
      twoSources(GL_MODULATE, GL_SRC_COLOR);
      break;
    case 3:
      // The third source weighs the other two by the texture's alpha: at 0.25 the result is a
      // quarter texture and three quarters previous colour.
      twoSources(GL_INTERPOLATE_EXT, GL_SRC_COLOR);
      GLTexEnvi(GL_SOURCE2_RGB_EXT, GL_TEXTURE);
      GLTexEnvi(GL_OPERAND2_RGB_EXT, GL_SRC_ALPHA);
      break;
    case 4:
      GLTexEnvi(GL_COMBINE_RGB_EXT, GL_REPLACE);
      GLTexEnvi(GL_SOURCE0_RGB_EXT, GL_TEXTURE);
      GLTexEnvi(GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
      break;
    case 5:
      // The texture is multiplied by one minus the previous colour, so a bright previous stage
      // darkens it.
      twoSources(GL_MODULATE, GL_ONE_MINUS_SRC_COLOR);
      break;
    default:
      break;
  }
}

// Modes other than 0 and 1 change nothing.
void GLSetSphereMapTexGen(int mode) {
  if (mode == 0) {
    GLDisable(GL_TEXTURE_GEN_S);
    GLDisable(GL_TEXTURE_GEN_T);
  } else if (mode == 1) {
    gGL.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    gGL.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    GLEnable(GL_TEXTURE_GEN_S);
    GLEnable(GL_TEXTURE_GEN_T);
  }
}

// Generates s from object x and t from object z, ignoring height: with scale 0.1 the vertex (20,
// 5, 30) gets (2, 3). Generation stays on until it is disabled, for instance by
// GLSetSphereMapTexGen(0).
void GLSetGroundPlaneTexGen(float scale) {
  const float s[4] = {scale, 0, 0, 0};
  const float t[4] = {0, 0, scale, 0};
  gGL.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  gGL.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  gGL.TexGenfv(GL_S, GL_OBJECT_PLANE, s);
  gGL.TexGenfv(GL_T, GL_OBJECT_PLANE, t);
  GLEnable(GL_TEXTURE_GEN_S);
  GLEnable(GL_TEXTURE_GEN_T);
}

// Only records the wanted format in the image. The numbers are eTextureCategory values: system,
// the user interface categories and terrain lightmaps. Other categories keep the kind they had.
void SelectTextureCompression(CImage& image, int category) {
  if (!gGlobalFeel || !gGlobalFeel->Force_DXT5_compression_for_some_textures) return;
  switch (category) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 14:
      image.WantedKind = IMAGE_DXT5;
      break;
    default:
      break;
  }
}
