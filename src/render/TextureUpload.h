// The GL operations through which every texture reaches the GL: plain and DXT uploads with the
// program's filter, wrap and mip-map choices, texture names, texture environments and sphere-map
// coordinates. Every bind is counted in gRenderStatistics. Main thread only.
#pragma once

#include <GL/gl.h>

class CImage;

// Upload flags.
enum : int {
  UPLOAD_CLAMP = 1,      // else repeat
  UPLOAD_MIPMAPS = 2,    // build every mip level
  UPLOAD_TRILINEAR = 4,  // the third filter column
  UPLOAD_LINEAR = 8,     // linear magnification and the second filter column
  // What GLGenTexture returns when the GL gave no name.
  INVALID_TEXTURE_NAME = 123456,
};

// The filters of the flags.
GLenum TextureMinFilter(int flags);
GLenum TextureMagFilter(int flags);

// Uploads to the bound GL_TEXTURE_2D; 1, or gluBuild2DMipmaps' result with UPLOAD_MIPMAPS.
int GLUploadTexture(GLenum format, GLint internalFormat, int width, int height,
                    const void* pixels, int flags);
// Uploads every level of a DXT mip chain from width x height down to 1 x 1; levels that the
// size does not hold are not uploaded (with an error line). Returns 1.
int GLUploadCompressedTexture(GLenum sourceFormat, GLenum compressedFormat, int width, int height,
                              int size, const void* data, int flags);
// Decodes one DXT level and uploads it as R G B A bytes, for a GL without the compressed upload.
void GLUploadDecompressedLevel(int level, GLenum compressedFormat, int width, int height,
                               int size, const void* data);

// A new texture name, bound; INVALID_TEXTURE_NAME when the GL gave none.
GLuint GLGenTexture();
void GLBindTexture(GLuint name);
// Deletes the name when the GL knows it as a texture.
void GLDeleteTexture(GLuint name);

// Texture environment kinds: 0 modulate; with the combine extension 1 add, 2 modulate,
// 3 interpolate by the texture's alpha, 4 replace, 5 modulate by the inverted previous colour;
// other kinds set the combine mode alone. Without the extension only kind 0 does anything.
void GLSetTextureEnv(int kind);
void GLTexEnvi(GLenum name, GLint value);
void GLTexEnvfv(GLenum name, const GLfloat* values);
void GLTexEnviv(GLenum name, const GLint* values);
// 0 switches texture-coordinate generation on S and T off; 1 sphere-maps both.
void GLSetSphereMapTexGen(int mode);
// Generates S from the object's x and T from its z, the scale times each, and switches both on
// (GLSetSphereMapTexGen(0) switches them off).
void GLSetGroundPlaneTexGen(float scale);

// With the Globals setting that forces it, the categories that show alpha gradients best ask
// for DXT5.
void SelectTextureCompression(CImage& image, int category);
