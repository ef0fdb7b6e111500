/*
 * Counts texture binds per frame and, while Measure is set, estimates the memory of the textures
 * bound. BeginFrame zeroes the counts and raises FrameNumber, which CountBind stores in
 * BoundTextures as a stamp, so the map needs no clearing between frames. CountBind must follow the
 * actual bind, because it asks GL about the texture bound at that moment.
 */
#include "render/RenderStatistics.h"

#include <GL/glext.h>

#include "render/GLTable.h"

CRenderStatistics gRenderStatistics;

int TextureFormatBits(GLint internalFormat) {
  switch (internalFormat) {
    case GL_RGBA:
    case GL_RGBA8:
      return 32;
    case GL_RGB:
    case GL_RGB8:
      return 24;
    case GL_RGB5:
    case GL_RGB5_A1:
      return 16;
    case GL_ALPHA:
    case GL_ALPHA8:
    case GL_INTENSITY8:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_RGB_ARB:
    case GL_COMPRESSED_RGBA_ARB:
      return 8;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
      return 4;
    default:
      return 0;
  }
}

void CRenderStatistics::BeginFrame() {
  LastBound = 0;
  Binds = 0;
  SameTextureBinds = 0;
  for (int32_t& counter : Counters) counter = 0;
  MeasuredBytes = 0;
  MeasuredTextures = 0;
  ++FrameNumber;
}

void CRenderStatistics::CountBind(GLuint name) {
  ++Binds;
  if (name == LastBound) ++SameTextureBinds;
  LastBound = name;
  if (!Measure) return;

  auto found = BoundTextures.find(name);
  if (found != BoundTextures.end() && found->second == FrameNumber) return;
  BoundTextures[name] = FrameNumber;
  ++MeasuredTextures;

  GLint width = 0, height = 0, format = 0;
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  // The mip levels below the first add a third.
  const int64_t bytes = int64_t(TextureFormatBits(format)) * width * height / 8 * 4 / 3;
  // A 256 by 256 DXT1 texture gives 4 * 65536 / 8 = 32768 bytes, and 43690 with its mip levels.
  MeasuredBytes += int(bytes);
}
